#pragma once

// What a user does to a dialog, as the window system delivers it: one implementation over the
// platform's message functions, so the same actions reach the headless controls natively and
// the real controls under Wine (BM_CLICK, CB_SETCURSEL with CBN_SELCHANGE to the parent, text
// to an edit field, focus changes, WM_LBUTTONDOWN, WM_CLOSE). Keys come as the keyboard brings
// them: a WM_KEYDOWN posted to the window with the focus, run by the host's loop
// (platform::PumpMessages), whose dialog manager decides whether the key is the control's (the
// loop then makes its WM_CHAR) or the dialog's (Enter the OK command, Escape the cancel command,
// Tab the next control).
//
// A user can only act on a control that is visible and enabled: an action on any other does
// nothing and answers false. Every action ends the way the window's message loop would go on,
// by running the messages it posted, so its consequences are visible when it returns.
// Call from the thread that owns the dialog.

#include "platform/Window.h"

namespace testsupport {

// The lParam of a key press as the keyboard makes it: a repeat count of 1 and the key's scan
// code, from which the loop's translation finds the character.
constexpr platform::LParam KeyPressLParam(int key)
{
    const int scanCode = key == platform::kKeyReturn ? 0x1C
                       : key == platform::kKeyEscape ? 0x01
                       : key == platform::kKeyTab    ? 0x0F
                       : key == platform::kKeyBack   ? 0x0E
                                                     : 0;
    return platform::LParam(1 | (scanCode << 16));
}

class UserActions {
public:
    explicit UserActions(platform::WindowHandle dialog) : Dialog(dialog) {}

    // Presses a push button or check box.
    bool Click(int id);
    // Picks item `index` of a drop-down list.
    bool ChooseItem(int id, int index);
    // Replaces the text of an edit field, as typing over a selection does, then presses Enter,
    // or another key, there.
    bool TypeAndEnter(int id, const char* text) { return TypeAndPress(id, text, platform::kKeyReturn); }
    bool TypeAndPress(int id, const char* text, int key);
    // Replaces the text of an edit field, then moves the focus to another control.
    bool TypeAndLeave(int id, const char* text);
    // Puts the focus into a control and presses Enter, or another key, there without typing.
    bool PressEnterIn(int id) { return PressKeyIn(id, platform::kKeyReturn); }
    bool PressKeyIn(int id, int key);
    // Puts the focus into a field and moves it away again without typing.
    bool FocusAndLeave(int id);
    // Presses the left mouse button on the position bar at x pixels from its left edge.
    bool PressBar(int x);
    // The window's close box.
    void CloseBox();
    // Enter and Escape on the dialog window itself, as when it has the focus (the focus stays
    // where it is): the dialog manager makes them the OK and cancel commands.
    void Enter();
    void Escape();

    // Runs the posted messages of the calling thread's windows through the host's loop.
    static int Pump();

    platform::WindowHandle Control(int id) const { return platform::GetDlgItem(Dialog, id); }

private:
    platform::WindowHandle Usable(int id) const;
    void LeaveField(platform::WindowHandle field);
    // Posts the key press to `window` and runs the loop.
    static void PressKey(platform::WindowHandle window, int key);

    platform::WindowHandle Dialog;
};

} // namespace testsupport
