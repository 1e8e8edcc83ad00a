#pragma once

#include <cfloat>

#include "platform/Window.h"

// An edit control for one number. The typed text is taken over only on Enter or when the field
// loses the focus, and only when it changed; it is then clamped, written back normalised, and
// the parent hears of it through a posted WM_EDIT_COMMIT. It asks the dialog manager for the
// Enter key (WM_GETDLGCODE), so that Enter reaches it under a host's dialog loop; the key press
// and its character then end here. Runs on the window's thread.
class CEditExt : public platform::Edit {
public:
    static constexpr int kTextSize = 2048;

    // Any thread. Shows `text` and takes it as committed: the next Enter or focus loss takes
    // nothing over unless the user edits it. Posts nothing. The committed text belongs to the
    // window's thread, so the text is handed over with a message sent to the control itself.
    void SetText(const char* text);

    // The message SetText sends to the control: lParam is the text.
    static constexpr uint32_t kSetCommittedText = platform::msg::App + 2;
    void SetMaxValue(double value) { MaxValue = value; }
    void SetMinValue(double value) { MinValue = value; }

    // Reads, clamps and writes back the shown text when it changed; posts WM_EDIT_COMMIT.
    void CommitValue();

    platform::LResult WindowProc(uint32_t message, platform::WParam w, platform::LParam l) override;

    // The window's thread only.
    char   CommittedText[kTextSize] = {};
    double MaxValue = DBL_MAX;
    double MinValue = -DBL_MAX;
    bool   KeepDecimals = true;
};
