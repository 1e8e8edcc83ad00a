#include "DialogDriver.h"

namespace refhost {

using namespace platform;

namespace {

// Ids from 1 up to the last before 0xFFFF, the id of a dialog's labels (-1), which nobody acts on.
constexpr int kLastId = 0xFFFE;
// A window that posts to itself as it handles a message would keep a pump going for ever.
constexpr int kPumpRounds = 1000;

DialogControl::Kind KindOf(WindowHandle window, int& items)
{
    items = 0;
    const LResult comboItems = SendMessage(window, msg::CbGetCount);
    if (comboItems > 0 && comboItems < 100000) {
        items = int(comboItems);
        return DialogControl::Kind::ComboBox;
    }
    const LResult listItems = SendMessage(window, msg::LbGetCount);
    if (listItems > 0 && listItems < 100000) {
        items = int(listItems);
        return DialogControl::Kind::ListBox;
    }
    if (SendMessage(window, msg::EmGetLimitText) > 0)
        return DialogControl::Kind::Edit;
    if (SendMessage(window, msg::GetDlgCode) & dlgc::Button)
        return DialogControl::Kind::Button;
    return DialogControl::Kind::Other;
}

LParam MiddleOf(WindowHandle window)
{
    const Rect area = GetClientRect(window);
    return MakePointLParam((area.Right - area.Left) / 2, (area.Bottom - area.Top) / 2);
}

} // namespace

std::vector<DialogControl> FindControls(WindowHandle dialog)
{
    std::vector<DialogControl> controls;
    if (!dialog)
        return controls;
    for (int id = 1; id <= kLastId; ++id) {
        WindowHandle window = GetDlgItem(dialog, id);
        if (!window || GetParent(window) != dialog)
            continue;
        DialogControl control;
        control.Id = id;
        control.Window = window;
        control.Type = KindOf(window, control.Items);
        control.Middle = MiddleOf(window);
        controls.push_back(control);
    }
    return controls;
}

std::string Describe(const DialogControl& control)
{
    static const char* const kinds[] = {"button", "drop-down list", "list box", "edit field", "control"};
    return std::string(kinds[int(control.Type)]) + " " + std::to_string(control.Id);
}

WindowHandle DialogDriver::Usable(int id) const
{
    // The headless system answers a window's own visible style, the real one also asks its
    // parents: both are asked, so that a hidden dialog takes no action on either backend.
    WindowHandle control = GetDlgItem(Dialog, id);
    if (!control || !IsWindowVisible(Dialog) || !IsWindowEnabled(control) || !IsWindowVisible(control))
        return nullptr;
    return control;
}

bool DialogDriver::Usable(const DialogControl& control) const
{
    return IsWindow(control.Window) && IsWindowVisible(Dialog) && IsWindowVisible(control.Window) &&
           IsWindowEnabled(control.Window);
}

int DialogDriver::Pump()
{
    int total = 0;
    for (int round = 0; round < kPumpRounds; ++round) {
        const int ran = PumpMessages();
        if (ran <= 0)
            break;
        total += ran;
    }
    return total;
}

bool DialogDriver::Click(int id)
{
    WindowHandle control = Usable(id);
    if (!control)
        return false;
    SendMessage(control, msg::BmClick);
    Pump();
    return true;
}

bool DialogDriver::ChooseItem(int id, int index)
{
    DialogControl list;
    list.Id = id;
    list.Window = GetDlgItem(Dialog, id);
    list.Type = DialogControl::Kind::ComboBox;
    return ChooseItem(list, index);
}

bool DialogDriver::ChooseItem(const DialogControl& list, int index)
{
    WindowHandle control = Usable(list.Id);
    if (!control)
        return false;
    const bool combo = list.Type != DialogControl::Kind::ListBox;
    SendMessage(control, combo ? msg::CbSetCurSel : msg::LbSetCurSel, WParam(index));
    SendMessage(Dialog, msg::Command, MakeCommandWParam(list.Id, notify::SelChange), LParam(control));
    Pump();
    return true;
}

void DialogDriver::LeaveField(WindowHandle field)
{
    for (int id : LeaveTo) {
        WindowHandle target = Usable(id);
        if (target && target != field) {
            SetFocus(target);
            return;
        }
    }
    SetFocus(Dialog);
}

void DialogDriver::PressKey(WindowHandle window, int key)
{
    PostMessage(window, msg::KeyDown, WParam(key), KeyPressLParam(key));
    Pump();
}

bool DialogDriver::TypeAndPress(int id, const char* text, int key)
{
    WindowHandle field = Usable(id);
    if (!field)
        return false;
    SetFocus(field);
    SetWindowText(field, text);
    PressKey(field, key);
    return true;
}

bool DialogDriver::TypeAndLeave(int id, const char* text)
{
    WindowHandle field = Usable(id);
    if (!field)
        return false;
    SetFocus(field);
    SetWindowText(field, text);
    Pump();
    LeaveField(field);
    Pump();
    return true;
}

bool DialogDriver::PressKeyIn(int id, int key)
{
    WindowHandle control = Usable(id);
    if (!control)
        return false;
    SetFocus(control);
    PressKey(control, key);
    return true;
}

bool DialogDriver::FocusAndLeave(int id)
{
    WindowHandle field = Usable(id);
    if (!field)
        return false;
    SetFocus(field);
    LeaveField(field);
    Pump();
    return true;
}

bool DialogDriver::PressMouse(int id, int downX, int upX)
{
    WindowHandle control = Usable(id);
    if (!control)
        return false;
    const Rect client = GetClientRect(control);
    const int y = (client.Bottom - client.Top) / 2;
    SendMessage(control, msg::LButtonDown, 1 /* MK_LBUTTON */, MakePointLParam(downX, y));
    SendMessage(control, msg::LButtonUp, 0, MakePointLParam(upX, y));
    Pump();
    return true;
}

void DialogDriver::CloseBox()
{
    SendMessage(Dialog, msg::Close);
    Pump();
}

void DialogDriver::Enter() { PressKey(Dialog, kKeyReturn); }

void DialogDriver::Escape() { PressKey(Dialog, kKeyEscape); }

std::string DialogDriver::Post(const DialogControl& control) const
{
    const std::string what = Describe(control);
    switch (control.Type) {
    case DialogControl::Kind::Button:
        PostMessage(Dialog, msg::Command, MakeCommandWParam(control.Id, notify::ButtonClicked), LParam(control.Window));
        return "a click on " + what;
    case DialogControl::Kind::ComboBox:
    case DialogControl::Kind::ListBox:
        PostMessage(Dialog, msg::Command, MakeCommandWParam(control.Id, notify::SelChange), LParam(control.Window));
        return "a choice in " + what;
    case DialogControl::Kind::Edit:
        PostMessage(control.Window, msg::KeyDown, WParam(kKeyReturn), KeyPressLParam(kKeyReturn));
        return "Enter in " + what;
    default:
        PostMessage(control.Window, msg::LButtonDown, 1, control.Middle);
        PostMessage(control.Window, msg::LButtonUp, 0, control.Middle);
        return "a press of the mouse on " + what;
    }
}

} // namespace refhost
