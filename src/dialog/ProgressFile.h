#pragma once

#include "platform/Window.h"

// The dialog's position bar: a progress bar that turns a press of the left button into a seek
// request (WM_SEEK_PERCENT to the parent). Keeps no state of its own; runs on the window's thread.
class ProgressFile : public platform::ProgressBar {
public:
    platform::LResult WindowProc(uint32_t message, platform::WParam w, platform::LParam l) override;
};
