#pragma once

// What a user does to a dialog, as the window system delivers it: one implementation over the
// platform's message functions, so the same actions reach the headless controls natively and
// the real controls under Wine (BM_CLICK, CB_SETCURSEL with CBN_SELCHANGE to the parent, text
// and the Enter key to an edit field, focus changes, WM_LBUTTONDOWN, WM_CLOSE).
//
// A user can only act on a control that is visible and enabled: an action on any other does
// nothing and answers false. Every action ends the way the window's message loop would go on,
// by running the messages it posted, so its consequences are visible when it returns.
// Call from the thread that owns the dialog.

#include "platform/Window.h"

namespace testsupport {

class UserActions {
public:
    explicit UserActions(platform::WindowHandle dialog) : Dialog(dialog) {}

    // Presses a push button or check box.
    bool Click(int id);
    // Picks item `index` of a drop-down list.
    bool ChooseItem(int id, int index);
    // Replaces the text of an edit field, as typing over a selection does, then presses Enter.
    bool TypeAndEnter(int id, const char* text);
    // Replaces the text of an edit field, then moves the focus to another control.
    bool TypeAndLeave(int id, const char* text);
    // Puts the focus into an edit field and presses Enter there without typing.
    bool PressEnterIn(int id);
    // Puts the focus into a field and moves it away again without typing.
    bool FocusAndLeave(int id);
    // Presses the left mouse button on the position bar at x pixels from its left edge.
    bool PressBar(int x);
    // The window's close box.
    void CloseBox();
    // Enter and Escape on the dialog itself, which the dialog manager turns into the OK and
    // cancel commands.
    void Enter();
    void Escape();

    // Runs the posted messages of the calling thread's windows.
    static int Pump();

    platform::WindowHandle Control(int id) const { return platform::GetDlgItem(Dialog, id); }

private:
    platform::WindowHandle Usable(int id) const;
    void LeaveField(platform::WindowHandle field);

    platform::WindowHandle Dialog;
};

} // namespace testsupport
