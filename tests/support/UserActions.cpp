/*
 * Plays user input into one dialog as window messages. Actions on a control look it up through
 * Usable first and send nothing when that yields null; the others go to the dialog itself. Clicks,
 * selections and mouse presses are sent and so handled at once, while keys are posted for the loop
 * to fetch. Pump then runs whatever either kind left in the queue.
 */
#include "support/UserActions.h"

#include "resource.h"

namespace testsupport {

using namespace platform;

platform::WindowHandle UserActions::Usable(int id) const
{
    // The headless system answers a window's own visible style, the real one also asks its
    // parents: both are asked, so that a hidden dialog takes no action on either backend.
    WindowHandle control = GetDlgItem(Dialog, id);
    if (!control || !IsWindowVisible(Dialog) || !IsWindowEnabled(control) || !IsWindowVisible(control))
        return nullptr;
    return control;
}

int UserActions::Pump()
{
    int total = 0;
    // Handling a message may post more, so passes repeat until one runs none: passes of 3, 1 and 0
    // give 4.
    for (int ran = PumpMessages(); ran > 0; ran = PumpMessages())
        total += ran;
    return total;
}

bool UserActions::Click(int id)
{
    WindowHandle control = Usable(id);
    if (!control)
        return false;
    SendMessage(control, msg::BmClick);
    Pump();
    return true;
}

bool UserActions::ChooseItem(int id, int index)
{
    WindowHandle control = Usable(id);
    if (!control)
        return false;
    SendMessage(control, msg::CbSetCurSel, WParam(index));
    // Setting the selection by message does not notify the parent, so the notification a user's
    // pick would cause is sent by hand.
    SendMessage(Dialog, msg::Command, MakeCommandWParam(id, notify::SelChange), LParam(control));
    Pump();
    return true;
}

// The focus goes to the first other usable control that takes the focus, as Tab would move it.
void UserActions::LeaveField(WindowHandle field)
{
    static const int kFocusTargets[] = {IDC_LOAD_FILE, IDC_LOOP, IDC_REWIND};
    for (int id : kFocusTargets) {
        WindowHandle target = Usable(id);
        // Skipping the field itself ensures it really loses the focus: leaving IDC_LOAD_FILE tries
        // IDC_LOOP next.
        if (target && target != field) {
            SetFocus(target);
            return;
        }
    }
    SetFocus(Dialog);
}

void UserActions::PressKey(WindowHandle window, int key)
{
    // For Enter the lParam is 0x001C0001: scan code 0x1C above a repeat count of 1.
    PostMessage(window, msg::KeyDown, WParam(key), KeyPressLParam(key));
    Pump();
}

bool UserActions::TypeAndPress(int id, const char* text, int key)
{
    WindowHandle field = Usable(id);
    if (!field)
        return false;
    SetFocus(field);
    SetWindowText(field, text);
    PressKey(field, key);
    return true;
}

bool UserActions::TypeAndLeave(int id, const char* text)
{
    WindowHandle field = Usable(id);
    if (!field)
        return false;
    SetFocus(field);
    SetWindowText(field, text);
    LeaveField(field);
    Pump();
    return true;
}

bool UserActions::PressKeyIn(int id, int key)
{
    WindowHandle control = Usable(id);
    if (!control)
        return false;
    SetFocus(control);
    PressKey(control, key);
    return true;
}

bool UserActions::FocusAndLeave(int id)
{
    WindowHandle field = Usable(id);
    if (!field)
        return false;
    SetFocus(field);
    LeaveField(field);
    Pump();
    return true;
}

bool UserActions::PressBar(int x)
{
    WindowHandle bar = Usable(IDC_POSITION_BAR);
    if (!bar)
        return false;
    const Rect client = GetClientRect(bar);
    // Half the client height: 10 for a bar 20 pixels high.
    const int y = (client.Bottom - client.Top) / 2;
    SendMessage(bar, msg::LButtonDown, 1 /* MK_LBUTTON */, MakePointLParam(x, y));
    SendMessage(bar, msg::LButtonUp, 0, MakePointLParam(x, y));
    Pump();
    return true;
}

// Unlike the control actions, this one, Enter and Escape make no Usable check, so a hidden dialog
// gets them too.
void UserActions::CloseBox()
{
    SendMessage(Dialog, msg::Close);
    Pump();
}

void UserActions::Enter()
{
    PressKey(Dialog, kKeyReturn);
}

void UserActions::Escape()
{
    PressKey(Dialog, kKeyEscape);
}

} // namespace testsupport
