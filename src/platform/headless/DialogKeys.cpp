// The host's loop and the keyboard: what the dialog manager does with a dialog's key messages
// before their window sees them (as IsDialogMessage does, for the keys the plug-in relies on),
// and the translation of a key press into its character.

#include <algorithm>

#include "platform/headless/WindowTable.h"

namespace platform::headless::detail {

namespace {

// The character a key press makes, for the keys whose character is their key code; 0 for the
// others, which the model does not translate.
WParam CharacterOf(WParam key)
{
    switch (key) {
    case kKeyBack:
    case kKeyTab:
    case kKeyReturn:
    case kKeyEscape:
        return key;
    default:
        return 0;
    }
}

// The key press's character goes to the back of the queue, as the loop posts it before it
// dispatches the press.
void Translate(const QueuedMessage& press)
{
    if (press.Message == msg::KeyDown)
        if (const WParam character = CharacterOf(press.W))
            PostMessage(press.Window, msg::Char, character, press.L);
}

// The OK or cancel command, as from a button of that id (there need be none).
void SendCommand(Handle dialog, int id)
{
    SendMessage(dialog, msg::Command, MakeCommandWParam(id, notify::ButtonClicked), LParam(GetDlgItem(dialog, id)));
}

// The dialog's next enabled, visible tab stop after the focused control, coming round to the
// focused one last; from the start when the focus is not on one of its controls.
void FocusNextTabStop(Handle dialog)
{
    const Handle focus = GetFocus();
    Handle next = nullptr;
    {
        WindowTable& table = Table();
        std::lock_guard<std::mutex> hold(table.Lock);
        Window* window = table.Find(dialog);
        if (!window || window->Children.empty())
            return;
        const std::vector<Handle>& children = window->Children;
        const size_t count = children.size();
        const size_t at = size_t(std::find(children.begin(), children.end(), focus) - children.begin());
        const size_t before = at < count ? at : count - 1; // the first candidate is the one after
        for (size_t step = 1; step <= count && !next; ++step) {
            Window* control = table.Find(children[(before + step) % count]);
            if (control && (control->Style & style::TabStop) && control->Enabled && control->Visible)
                next = control->Self;
        }
    }
    if (!next)
        return;
    if (SendMessage(next, msg::GetDlgCode) & dlgc::HasSetSel)
        SendMessage(next, msg::EmSetSel, 0, -1);
    SetFocus(next);
}

// A key press the window does not want: true when it is the dialog's.
bool TakenByDialog(Handle dialog, const QueuedMessage& press, LResult code)
{
    switch (press.W) {
    case kKeyReturn:
        SendCommand(dialog, kIdOk);
        return true;
    case kKeyEscape:
        SendCommand(dialog, kIdCancel);
        return true;
    case kKeyTab:
        if (code & dlgc::WantTab)
            return false;
        FocusNextTabStop(dialog);
        return true;
    default:
        return false;
    }
}

} // namespace

Handle DialogHolding(WindowTable& table, Window* window)
{
    while (window && (window->Style & style::Child)) {
        Window* parent = table.Find(window->Parent);
        if (!parent)
            break;
        window = parent;
    }
    return window && window->Class == Kind::Dialog ? window->Self : nullptr;
}

// Every key message of a dialog's window is asked about, characters too, as the system asks.
void DispatchKeyMessage(Handle dialog, const QueuedMessage& message)
{
    if (dialog) {
        const LResult code = SendMessage(message.Window, msg::GetDlgCode, message.W, LParam(&message));
        if (message.Message == msg::KeyDown && !(code & dlgc::WantMessage) && TakenByDialog(dialog, message, code))
            return;
    }
    Translate(message);
    SendMessage(message.Window, message.Message, message.W, message.L);
}

} // namespace platform::headless::detail
