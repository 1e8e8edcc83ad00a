/*
 * Sorts a dialog's child windows into kinds by the answers they give to probing messages, then
 * plays a user's actions on them. FindControls takes a snapshot of handles, kinds and middles, and
 * Act and PostAction work from it. Act sends or posts messages and pumps the queue before it
 * returns, so it belongs on the UI thread, while PostAction only queues them for that thread to
 * handle later.
 */
#include "DialogControls.h"

namespace refhost::validate {

namespace {

using namespace platform;

// Ids from 1 up to the last before 0xFFFF, the id of a dialog's labels (-1), which nobody acts on.
constexpr int kLastId = 0xFFFE;

// What a user types into a field: numbers of every size, and what a field must refuse.
const char* const kTexts[] = {"1", "2", "7", "16", "64", "256", "1000", "4096", "65536", "0", "-5", "999999999", "abc", ""};

// The first probe that fits decides. A count must lie between 1 and 99999 to make a list, so an
// empty list, or an error answer of -1, falls through to the later probes and `items` stays 0.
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

} // namespace

bool Usable(WindowHandle dialog, const DialogControl& control)
{
    // The handle comes from an earlier snapshot, and the module may have destroyed, hidden or
    // disabled the window since, so its state is asked afresh.
    return IsWindow(control.Window) && IsWindowVisible(dialog) && IsWindowVisible(control.Window) &&
           IsWindowEnabled(control.Window);
}

namespace {

// With dice only x is drawn and y stays in the middle. A client area of 80 by 20 gives (40, 10)
// without dice, and a draw of 205 gives (45, 10). Without a positive width nothing is drawn, which
// also avoids a remainder by zero.
LParam MiddleOf(WindowHandle window, Random* dice)
{
    const Rect area = GetClientRect(window);
    const int width = area.Right - area.Left, height = area.Bottom - area.Top;
    const int x = dice && width > 0 ? int((*dice)() % uint64_t(width)) : width / 2;
    return MakePointLParam(x, height / 2);
}

void PressKey(WindowHandle window, int key)
{
    // The low word is the repeat count and the scan code starts at bit 16, so Enter gives
    // 0x1C0001.
    const int scanCode = key == kKeyReturn ? 0x1C : key == kKeyEscape ? 0x01 : 0;
    PostMessage(window, msg::KeyDown, WParam(key), LParam(1 | (scanCode << 16)));
}

} // namespace

std::vector<DialogControl> FindControls(WindowHandle dialog)
{
    std::vector<DialogControl> controls;
    if (!dialog)
        return controls;
    for (int id = 1; id <= kLastId; ++id) {
        WindowHandle window = GetDlgItem(dialog, id);
        // Keeps only direct children of the dialog.
        if (!window || GetParent(window) != dialog)
            continue;
        DialogControl control;
        control.Id = id;
        control.Window = window;
        control.Type = KindOf(window, control.Items);
        control.Middle = MiddleOf(window, nullptr);
        controls.push_back(control);
    }
    return controls;
}

std::string Describe(const DialogControl& control)
{
    // Indexed by Kind, so the order must follow the enum: an Edit with id 1004 reads "edit field
    // 1004".
    static const char* const kinds[] = {"button", "drop-down list", "list box", "edit field", "control"};
    return std::string(kinds[int(control.Type)]) + " " + std::to_string(control.Id);
}

void PumpDialog()
{
    // Stops at the first empty round; the limit ends it even when handling a message keeps posting
    // another.
    for (int round = 0; round < 1000 && PumpMessages() > 0; ++round) {
    }
}

std::string Act(WindowHandle dialog, const DialogControl* control, Random& dice)
{
    std::string done;
    if (!control) {
        switch (dice() % 3) {
        case 0:
            SendMessage(dialog, msg::Close);
            PumpDialog();
            ShowWindow(dialog, true);
            done = "the dialog's close box, and the host shows it again";
            break;
        case 1:
            PressKey(dialog, kKeyReturn);
            done = "Enter on the dialog";
            break;
        default:
            PressKey(dialog, kKeyEscape);
            done = "Escape on the dialog";
            break;
        }
        // The keys were only posted, so they take effect here.
        PumpDialog();
        if (!IsWindowVisible(dialog))
            ShowWindow(dialog, true);
        return done;
    }
    if (!Usable(dialog, *control))
        return "";
    const std::string what = Describe(*control);
    switch (control->Type) {
    case DialogControl::Kind::Button:
        SendMessage(control->Window, msg::BmClick);
        done = "a click on " + what;
        break;
    case DialogControl::Kind::ComboBox:
    case DialogControl::Kind::ListBox: {
        const bool combo = control->Type == DialogControl::Kind::ComboBox;
        // Counted again, as the list may have changed since FindControls.
        const int items = int(SendMessage(control->Window, combo ? msg::CbGetCount : msg::LbGetCount));
        if (items <= 0)
            return "";
        const int item = int(dice() % uint64_t(items));
        SendMessage(control->Window, combo ? msg::CbSetCurSel : msg::LbSetCurSel, WParam(item));
        // Setting a selection by message does not notify the dialog, so the notification a user's
        // choice would cause is sent by hand.
        SendMessage(dialog, msg::Command, MakeCommandWParam(control->Id, notify::SelChange), LParam(control->Window));
        done = "item " + std::to_string(item) + " chosen in " + what;
        break;
    }
    case DialogControl::Kind::Edit: {
        const char* text = kTexts[dice() % std::size(kTexts)];
        SetFocus(control->Window);
        SetWindowText(control->Window, text);
        if (dice() % 2) {
            PressKey(control->Window, kKeyReturn);
            done = "\"" + std::string(text) + "\" and Enter in " + what;
        } else {
            // What the new text posted is handled while the field still has the focus.
            PumpDialog();
            SetFocus(dialog);
            done = "\"" + std::string(text) + "\" in " + what + ", and the focus away";
        }
        break;
    }
    default:
        // Press and release draw their own x, so the two can differ, like a short drag.
        SendMessage(control->Window, msg::LButtonDown, 1, MiddleOf(control->Window, &dice));
        SendMessage(control->Window, msg::LButtonUp, 0, MiddleOf(control->Window, &dice));
        done = "a press of the mouse on " + what;
        break;
    }
    // An action may hide the dialog, and Usable would then refuse its controls on later calls.
    PumpDialog();
    if (!IsWindowVisible(dialog))
        ShowWindow(dialog, true);
    return done;
}

std::string PostAction(WindowHandle dialog, const DialogControl& control)
{
    const std::string what = Describe(control);
    switch (control.Type) {
    case DialogControl::Kind::Button:
        PostMessage(dialog, msg::Command, MakeCommandWParam(control.Id, notify::ButtonClicked), LParam(control.Window));
        return "a click on " + what;
    case DialogControl::Kind::ComboBox:
    case DialogControl::Kind::ListBox:
        // The selection itself is left as it is; only the notification is queued.
        PostMessage(dialog, msg::Command, MakeCommandWParam(control.Id, notify::SelChange), LParam(control.Window));
        return "a choice in " + what;
    case DialogControl::Kind::Edit:
        PressKey(control.Window, kKeyReturn);
        return "Enter in " + what;
    default:
        PostMessage(control.Window, msg::LButtonDown, 1, control.Middle);
        PostMessage(control.Window, msg::LButtonUp, 0, control.Middle);
        return "a press of the mouse on " + what;
    }
}

} // namespace refhost::validate
