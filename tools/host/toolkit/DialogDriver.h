#pragma once

// A dialog as a user meets it, reached the two ways a host's threads reach it. Through the host's
// loop: what a user does, sent as the window system's own messages (BM_CLICK, CB_SETCURSEL or
// LB_SETCURSEL with CBN_SELCHANGE to the parent, text to an edit field, focus changes,
// WM_LBUTTONDOWN, WM_CLOSE), with keys as the keyboard brings them: a WM_KEYDOWN posted to the
// window with the focus and run by the loop (platform::PumpMessages), whose dialog manager decides
// whether the key is the control's or the dialog's (Enter the OK command, Escape the cancel
// command, Tab the next control). Posted from any thread: the same actions as the dialog's thread
// finds them in its queue while a host thread holds the lock, each handled when that thread pumps.
// One implementation over the platform's message functions, so the same actions reach the
// headless controls natively and the real ones under Windows.
//
// The driver needs to know nothing of the dialog: FindControls tells its controls apart by what
// they answer (a list with items, an edit field, a button, anything else).
//
// A user can only act on a control that is visible and enabled: an action on any other does
// nothing and answers false. Every action through the loop ends the way the window's message
// loop would go on, by running the messages it posted, so its consequences are visible when it
// returns. Those are called on the thread that owns the dialog.

#include <string>
#include <vector>

#include "platform/Window.h"

namespace refhost {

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

struct DialogControl {
    enum class Kind { Button, ComboBox, ListBox, Edit, Other };
    int Id = 0;
    platform::WindowHandle Window = nullptr;
    Kind Type = Kind::Other;
    int Items = 0; // a list's entries
    platform::LParam Middle = 0; // the middle of its client area, where a posted press goes
};

// Every control of `dialog`, in the order of their ids. UI thread.
std::vector<DialogControl> FindControls(platform::WindowHandle dialog);
// "button 1004", "drop-down list 1010", ...
std::string Describe(const DialogControl& control);

class DialogDriver {
public:
    // `leaveTo`: where the focus goes when the user leaves a field, as Tab would move it: the
    // first of these controls that is usable and is not the field; the dialog itself when none is.
    explicit DialogDriver(platform::WindowHandle dialog, std::vector<int> leaveTo = {})
        : Dialog(dialog), LeaveTo(std::move(leaveTo))
    {
    }

    // ---- What a user does, through the host's loop. UI thread. ----

    // Presses a push button or check box.
    bool Click(int id);
    // Picks item `index` of a drop-down list; of a found control, of its kind of list.
    bool ChooseItem(int id, int index);
    bool ChooseItem(const DialogControl& control, int index);
    // Replaces the text of an edit field, as typing over a selection does, then presses Enter,
    // or another key, there.
    bool TypeAndEnter(int id, const char* text) { return TypeAndPress(id, text, platform::kKeyReturn); }
    bool TypeAndPress(int id, const char* text, int key);
    // Replaces the text of an edit field, lets the loop run, then moves the focus away.
    bool TypeAndLeave(int id, const char* text);
    // Puts the focus into a control and presses Enter, or another key, there without typing.
    bool PressEnterIn(int id) { return PressKeyIn(id, platform::kKeyReturn); }
    bool PressKeyIn(int id, int key);
    // Puts the focus into a field and moves it away again without typing.
    bool FocusAndLeave(int id);
    // Presses the left mouse button in a control at x pixels from its left edge, halfway down,
    // and lets it go there, or at `upX`.
    bool PressMouse(int id, int x) { return PressMouse(id, x, x); }
    bool PressMouse(int id, int downX, int upX);
    // The window's close box.
    void CloseBox();
    // Enter and Escape on the dialog window itself, as when it has the focus (the focus stays
    // where it is): the dialog manager makes them the OK and cancel commands.
    void Enter();
    void Escape();

    // Runs the posted messages of the calling thread's windows through the host's loop, until
    // none is left or for a bounded number of rounds (a window that posts to itself for ever does
    // not hold the caller). Says how many ran.
    static int Pump();

    // ---- The same actions, posted to the dialog's queue. Any thread. ----

    // A click, a choice, an Enter, a press of the mouse on `control`. Says what it posted.
    std::string Post(const DialogControl& control) const;

    // ---- What a user sees ----

    platform::WindowHandle Window() const { return Dialog; }
    platform::WindowHandle Control(int id) const { return platform::GetDlgItem(Dialog, id); }
    // Whether a user can act on `control` now: it and the dialog are shown, and it is enabled.
    bool Usable(const DialogControl& control) const;

private:
    // The control `id` when a user can act on it, else null.
    platform::WindowHandle Usable(int id) const;
    void LeaveField(platform::WindowHandle field);
    // Posts the key press to `window` and runs the loop.
    static void PressKey(platform::WindowHandle window, int key);

    platform::WindowHandle Dialog;
    std::vector<int> LeaveTo;
};

} // namespace refhost
