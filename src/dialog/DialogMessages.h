#pragma once

#include <cstdint>

#include "platform/Messages.h"

// Private window messages of the control dialog; all posted, never sent.
constexpr uint32_t WM_EDIT_COMMIT   = platform::msg::App + 1;   // wParam: the edit control's id
constexpr uint32_t WM_SET_PROGRESS  = platform::msg::App + 100; // wParam: position in percent
constexpr uint32_t WM_SEEK_PERCENT  = platform::msg::App + 101; // wParam: percent to seek to
