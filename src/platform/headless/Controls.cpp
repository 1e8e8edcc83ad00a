// The headless controls' own behaviour: what each kind of control does with the messages the
// plug-in and its tests send, as the system's controls do. Every handler takes the table's lock
// to read or change the control's state and lets it go before it notifies anyone.

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

#include "platform/headless/WindowTable.h"

namespace platform::headless::detail {

namespace {

constexpr LResult kError = -1; // CB_ERR, LB_ERR
constexpr WParam  kNoIndex = WParam(-1);

// The list controls' sort order: letters without regard to case, and, as in the system's own
// collation, blanks before punctuation, punctuation before digits, digits before letters.
int CollationRank(unsigned char c)
{
    if (c == ' ')
        return 0;
    if (std::isdigit(c))
        return 2;
    if (std::isalpha(c))
        return 3;
    return 1;
}

int CompareItems(const std::string& a, const std::string& b)
{
    const size_t common = std::min(a.size(), b.size());
    for (size_t i = 0; i < common; ++i) {
        const unsigned char x = static_cast<unsigned char>(a[i]);
        const unsigned char y = static_cast<unsigned char>(b[i]);
        const int rankX = CollationRank(x), rankY = CollationRank(y);
        if (rankX != rankY)
            return rankX < rankY ? -1 : 1;
        const int lowX = std::tolower(x), lowY = std::tolower(y);
        if (lowX != lowY)
            return lowX < lowY ? -1 : 1;
    }
    if (a.size() == b.size())
        return 0;
    return a.size() < b.size() ? -1 : 1;
}

const char* TextOf(LParam l)
{
    const char* text = reinterpret_cast<const char*>(l);
    return text ? text : "";
}

// Copies `text` to a caller's buffer of `size` characters; returns the characters copied.
LResult CopyOut(const std::string& text, WParam size, LParam l)
{
    char* buffer = reinterpret_cast<char*>(l);
    if (!buffer || size == 0)
        return 0;
    const size_t count = std::min(text.size(), size_t(size) - 1);
    std::memcpy(buffer, text.data(), count);
    buffer[count] = '\0';
    return LResult(count);
}

void Notify(Handle parent, int id, int code, Handle from)
{
    if (parent)
        SendMessage(parent, msg::Command, MakeCommandWParam(id, code), LParam(from));
}

struct Identity {
    bool     Exists = false;
    Kind     Class = Kind::Plain;
    int      Id = 0;
    uint32_t Style = 0;
    Handle   Parent = nullptr;
};

Identity IdentityOf(Handle handle)
{
    WindowTable& table = Table();
    std::lock_guard<std::mutex> hold(table.Lock);
    Window* window = table.Find(handle);
    if (!window)
        return {};
    return {true, window->Class, window->Id, window->Style, window->Parent};
}

// ---- Every window ----

LResult DefaultProc(Handle handle, uint32_t message, WParam w, LParam l)
{
    WindowTable& table = Table();
    switch (message) {
    case msg::SetText: {
        std::lock_guard<std::mutex> hold(table.Lock);
        if (Window* window = table.Find(handle))
            window->Text = TextOf(l);
        return 1;
    }
    case msg::GetText: {
        std::lock_guard<std::mutex> hold(table.Lock);
        Window* window = table.Find(handle);
        return window ? CopyOut(window->Text, w, l) : 0;
    }
    case msg::GetTextLength: {
        std::lock_guard<std::mutex> hold(table.Lock);
        Window* window = table.Find(handle);
        return window ? LResult(window->Text.size()) : 0;
    }
    default:
        return 0;
    }
}

// ---- The dialog manager ----

// The close box of a dialog is its cancel command, posted as the system's dialog manager does.
LResult DialogDefault(Handle handle, uint32_t message, WParam w, LParam l)
{
    switch (message) {
    case msg::Close:
        PostMessage(handle, msg::Command, MakeCommandWParam(kIdCancel, notify::ButtonClicked),
                    LParam(GetDlgItem(handle, kIdCancel)));
        return 0;
    default:
        return DefaultProc(handle, message, w, l);
    }
}

LResult DialogManager(Handle handle, uint32_t message, WParam w, LParam l)
{
    DialogProc proc = nullptr;
    {
        WindowTable& table = Table();
        std::lock_guard<std::mutex> hold(table.Lock);
        if (Window* window = table.Find(handle))
            proc = window->DlgProc;
    }
    // WM_INITDIALOG's answer says whether the dialog manager gives the focus itself.
    if (proc) {
        const LResult handled = proc(handle, message, w, l);
        if (handled || message == msg::InitDialog)
            return handled;
    } else if (message == msg::InitDialog) {
        return 1;
    }
    return DialogDefault(handle, message, w, l);
}

// ---- Buttons ----

// A press and release, as BM_CLICK makes them: the press takes the focus, the release of an
// automatic check box flips its mark, then the parent hears BN_CLICKED.
LResult ButtonProc(Handle handle, uint32_t message, WParam w, LParam l)
{
    WindowTable& table = Table();
    switch (message) {
    case msg::BmGetCheck: {
        std::lock_guard<std::mutex> hold(table.Lock);
        Window* window = table.Find(handle);
        return window && window->Class == Kind::CheckBox ? window->Check : 0;
    }
    case msg::BmSetCheck: {
        std::lock_guard<std::mutex> hold(table.Lock);
        Window* window = table.Find(handle);
        if (window && window->Class == Kind::CheckBox)
            window->Check = w ? 1 : 0; // a two-state box knows no third state
        return 0;
    }
    case msg::BmClick: {
        if (!IsWindowEnabled(handle))
            return 0;
        SendMessage(handle, msg::LButtonDown, 1, 0);
        SendMessage(handle, msg::LButtonUp, 0, 0);
        return 0;
    }
    case msg::LButtonDown: {
        SetFocus(handle);
        std::lock_guard<std::mutex> hold(table.Lock);
        if (Window* window = table.Find(handle))
            window->Pressed = true;
        return 0;
    }
    case msg::LButtonUp: {
        bool wasPressed = false;
        bool isCheckBox = false;
        int check = 0;
        {
            std::lock_guard<std::mutex> hold(table.Lock);
            Window* window = table.Find(handle);
            if (!window)
                return 0;
            wasPressed = window->Pressed;
            window->Pressed = false;
            isCheckBox = window->Class == Kind::CheckBox;
            check = window->Check;
        }
        if (!wasPressed)
            return 0;
        if (isCheckBox)
            SendMessage(handle, msg::BmSetCheck, check ? 0 : 1);
        const Identity self = IdentityOf(handle);
        if (self.Exists)
            Notify(self.Parent, self.Id, notify::ButtonClicked, handle);
        return 0;
    }
    default:
        return DefaultProc(handle, message, w, l);
    }
}

// ---- List box and drop-down list ----

// The messages of the two list controls, by role, so that one implementation serves both.
struct ListMessages {
    uint32_t AddString, InsertString, DeleteString, ResetContent, GetCount, GetCurSel, SetCurSel;
    uint32_t GetText, GetTextLen, GetItemData, SetItemData, FindString;
    uint32_t SortStyle;
    int      SetFocusCode, KillFocusCode;
    bool     FocusNeedsNotifyStyle;
};

constexpr ListMessages kComboMessages = {
    msg::CbAddString, msg::CbInsertString, msg::CbDeleteString, msg::CbResetContent, msg::CbGetCount,
    msg::CbGetCurSel, msg::CbSetCurSel, msg::CbGetLbText, msg::CbGetLbTextLen, msg::CbGetItemData,
    msg::CbSetItemData, msg::CbFindString, style::CbsSort, notify::ComboSetFocus, notify::ComboKillFocus, false};

constexpr ListMessages kListMessages = {
    msg::LbAddString, msg::LbInsertString, msg::LbDeleteString, msg::LbResetContent, msg::LbGetCount,
    msg::LbGetCurSel, msg::LbSetCurSel, msg::LbGetText, msg::LbGetTextLen, msg::LbGetItemData,
    msg::LbSetItemData, 0x018F /* LB_FINDSTRING */, style::LbsSort, notify::ListSetFocus, notify::ListKillFocus, true};

// Under the table's lock: one list message, or false when `message` is none of them.
bool ListMessage(Window& list, const ListMessages& m, uint32_t message, WParam w, LParam l, LResult& result)
{
    auto& items = list.Items;
    const size_t count = items.size();
    const auto valid = [count](WParam index) { return index < count; };

    if (message == m.AddString) {
        std::string text = TextOf(l);
        size_t at = count;
        if (list.Style & m.SortStyle) {
            // The system's binary search, which trusts the list to be sorted: an item inserted
            // at an index out of order moves later insertions the way it moves the real ones'.
            size_t low = 0, high = count;
            while (low != high) {
                const size_t middle = (low + high) / 2;
                const int order = CompareItems(items[middle].Text, text);
                if (order == 0) {
                    low = high = middle;
                    break;
                }
                if (order > 0)
                    high = middle;
                else
                    low = middle + 1;
            }
            at = low;
        }
        items.insert(items.begin() + std::ptrdiff_t(at), ListItem{std::move(text), 0});
        if (list.Selection >= int(at))
            ++list.Selection;
        result = LResult(at);
    } else if (message == m.InsertString) {
        // At the index given, whatever the sorting; -1 appends.
        size_t at = w == kNoIndex ? count : size_t(w);
        if (at > count) {
            result = kError;
            return true;
        }
        items.insert(items.begin() + std::ptrdiff_t(at), ListItem{TextOf(l), 0});
        if (list.Selection >= int(at))
            ++list.Selection;
        result = LResult(at);
    } else if (message == m.DeleteString) {
        if (!valid(w)) {
            result = kError;
            return true;
        }
        items.erase(items.begin() + std::ptrdiff_t(w));
        if (list.Selection == int(w))
            list.Selection = -1;
        else if (list.Selection > int(w))
            --list.Selection;
        result = LResult(items.size());
    } else if (message == m.ResetContent) {
        items.clear();
        list.Selection = -1;
        result = 0;
    } else if (message == m.GetCount) {
        result = LResult(count);
    } else if (message == m.GetCurSel) {
        result = list.Selection;
    } else if (message == m.SetCurSel) {
        // From code: no notification. -1, or an index past the end, clears the selection of a
        // drop-down list; a list box keeps its selection for an index past the end.
        if (w == kNoIndex) {
            list.Selection = -1;
            result = kError;
        } else if (!valid(w)) {
            if (list.Class == Kind::ComboBox)
                list.Selection = -1;
            result = kError;
        } else {
            list.Selection = int(w);
            result = list.Selection;
        }
    } else if (message == m.GetText) {
        if (!valid(w)) {
            result = kError;
            return true;
        }
        char* buffer = reinterpret_cast<char*>(l);
        const std::string& text = items[w].Text;
        if (buffer) {
            std::memcpy(buffer, text.c_str(), text.size() + 1);
        }
        result = LResult(text.size());
    } else if (message == m.GetTextLen) {
        result = valid(w) ? LResult(items[w].Text.size()) : kError;
    } else if (message == m.GetItemData) {
        result = valid(w) ? LResult(items[w].Data) : kError;
    } else if (message == m.SetItemData) {
        if (!valid(w)) {
            result = kError;
            return true;
        }
        items[w].Data = intptr_t(l);
        result = 1;
    } else if (message == m.FindString) {
        // The first item from index w + 1 on (wrapping) that starts with the text, any case.
        const std::string prefix = TextOf(l);
        result = kError;
        if (count == 0)
            return true;
        const size_t start = w == kNoIndex || w >= count ? 0 : size_t(w) + 1;
        for (size_t step = 0; step < count; ++step) {
            const size_t i = (start + step) % count;
            const std::string& text = items[i].Text;
            if (text.size() >= prefix.size() && CompareItems(text.substr(0, prefix.size()), prefix) == 0) {
                result = LResult(i);
                break;
            }
        }
    } else {
        return false;
    }
    return true;
}

LResult ListProc(Handle handle, uint32_t message, WParam w, LParam l)
{
    WindowTable& table = Table();
    Kind kind;
    uint32_t styleBits;
    {
        std::lock_guard<std::mutex> hold(table.Lock);
        Window* window = table.Find(handle);
        if (!window)
            return 0;
        kind = window->Class;
        styleBits = window->Style;
        const ListMessages& m = kind == Kind::ComboBox ? kComboMessages : kListMessages;
        LResult result = 0;
        if (ListMessage(*window, m, message, w, l, result))
            return result;

        if (kind == Kind::ComboBox) {
            // A drop-down list shows its selected item as its text and takes no other.
            if (message == msg::GetText)
                return window->Selection >= 0 ? CopyOut(window->Items[size_t(window->Selection)].Text, w, l) : CopyOut("", w, l);
            if (message == msg::GetTextLength)
                return window->Selection >= 0 ? LResult(window->Items[size_t(window->Selection)].Text.size()) : 0;
            if (message == msg::SetText)
                return kError;
        }
    }

    const ListMessages& m = kind == Kind::ComboBox ? kComboMessages : kListMessages;
    if (message == msg::SetFocus || message == msg::KillFocus) {
        if (!m.FocusNeedsNotifyStyle || (styleBits & style::LbsNotify)) {
            const Identity self = IdentityOf(handle);
            Notify(self.Parent, self.Id, message == msg::SetFocus ? m.SetFocusCode : m.KillFocusCode, handle);
        }
        return 0;
    }
    return DefaultProc(handle, message, w, l);
}

// ---- Edit ----

constexpr size_t kLargestLimit = 0x7FFFFFFE; // EM_LIMITTEXT 0: as much as a single line takes

// Text from code replaces everything, whatever the limit (the limit is on what the user types),
// puts the caret at the start, and tells the parent the text changed.
LResult EditProc(Handle handle, uint32_t message, WParam w, LParam l)
{
    WindowTable& table = Table();
    switch (message) {
    case msg::SetText: {
        {
            std::lock_guard<std::mutex> hold(table.Lock);
            Window* window = table.Find(handle);
            if (!window)
                return 0;
            window->Text = TextOf(l);
            window->SelStart = window->SelEnd = 0;
        }
        const Identity self = IdentityOf(handle);
        Notify(self.Parent, self.Id, notify::EditUpdate, handle);
        Notify(self.Parent, self.Id, notify::EditChange, handle);
        return 1;
    }
    case msg::EmLimitText: {
        std::lock_guard<std::mutex> hold(table.Lock);
        if (Window* window = table.Find(handle))
            window->Limit = w == 0 ? kLargestLimit : size_t(w);
        return 0;
    }
    case msg::EmGetLimitText: {
        std::lock_guard<std::mutex> hold(table.Lock);
        Window* window = table.Find(handle);
        return window ? LResult(window->Limit) : 0;
    }
    case msg::EmSetSel: {
        std::lock_guard<std::mutex> hold(table.Lock);
        Window* window = table.Find(handle);
        if (!window)
            return 0;
        const size_t length = window->Text.size();
        const intptr_t start = intptr_t(w), end = intptr_t(l);
        if (start == -1) {
            window->SelStart = window->SelEnd; // no selection, caret stays
            return 0;
        }
        size_t s = std::min(size_t(start < 0 ? 0 : start), length);
        size_t e = end < 0 ? length : std::min(size_t(end), length);
        if (s > e)
            std::swap(s, e);
        window->SelStart = s;
        window->SelEnd = e;
        return 0;
    }
    case msg::EmGetSel: {
        std::lock_guard<std::mutex> hold(table.Lock);
        Window* window = table.Find(handle);
        if (!window)
            return 0;
        if (w)
            *reinterpret_cast<uint32_t*>(w) = uint32_t(window->SelStart);
        if (l)
            *reinterpret_cast<uint32_t*>(l) = uint32_t(window->SelEnd);
        return LResult((uint32_t(uint16_t(window->SelEnd)) << 16) | uint16_t(window->SelStart));
    }
    case msg::Char: {
        const unsigned char c = static_cast<unsigned char>(w & 0xFF);
        int outcome = 0; // 0 nothing, 1 changed, 2 full
        {
            std::lock_guard<std::mutex> hold(table.Lock);
            Window* window = table.Find(handle);
            if (!window)
                return 0;
            std::string& text = window->Text;
            const size_t selected = window->SelEnd - window->SelStart;
            if (c == 8) { // backspace
                if (selected > 0) {
                    text.erase(window->SelStart, selected);
                    window->SelEnd = window->SelStart;
                    outcome = 1;
                } else if (window->SelStart > 0) {
                    text.erase(window->SelStart - 1, 1);
                    window->SelStart = window->SelEnd = window->SelStart - 1;
                    outcome = 1;
                }
            } else if (c >= 0x20 && c != 0x7F) {
                if ((window->Style & style::EsNumber) && !std::isdigit(c))
                    return 0;
                if (text.size() - selected + 1 > window->Limit) {
                    outcome = 2;
                } else {
                    text.replace(window->SelStart, selected, 1, char(c));
                    window->SelStart = window->SelEnd = window->SelStart + 1;
                    outcome = 1;
                }
            }
        }
        const Identity self = IdentityOf(handle);
        if (outcome == 1) {
            Notify(self.Parent, self.Id, notify::EditUpdate, handle);
            Notify(self.Parent, self.Id, notify::EditChange, handle);
        } else if (outcome == 2) {
            Notify(self.Parent, self.Id, notify::EditMaxText, handle);
        }
        return 0;
    }
    case msg::SetFocus:
    case msg::KillFocus: {
        const Identity self = IdentityOf(handle);
        Notify(self.Parent, self.Id, message == msg::SetFocus ? notify::EditSetFocus : notify::EditKillFocus, handle);
        return 0;
    }
    default:
        return DefaultProc(handle, message, w, l);
    }
}

// ---- Progress bar ----

// The position always lies in the range: a new range or position is brought into it.
LResult ProgressProc(Handle handle, uint32_t message, WParam w, LParam l)
{
    WindowTable& table = Table();
    std::lock_guard<std::mutex> hold(table.Lock);
    Window* window = table.Find(handle);
    if (!window)
        return 0;
    const auto clampPosition = [window] {
        if (window->Position < window->Low)
            window->Position = window->Low;
        if (window->Position > window->High)
            window->Position = window->High;
    };
    switch (message) {
    case msg::PbmSetRange: {
        const LResult previous = LResult((uint32_t(uint16_t(window->High)) << 16) | uint16_t(window->Low));
        window->Low = LowWord(uintptr_t(l));
        window->High = HighWord(uintptr_t(l));
        clampPosition();
        return previous;
    }
    case msg::PbmSetRange32: {
        const LResult previous = LResult((uint32_t(uint16_t(window->High)) << 16) | uint16_t(window->Low));
        window->Low = int(w);
        window->High = int(l);
        clampPosition();
        return previous;
    }
    case msg::PbmGetRange: {
        struct Range { int Low, High; };
        if (Range* range = reinterpret_cast<Range*>(l))
            *range = {window->Low, window->High};
        return w ? window->Low : window->High;
    }
    case msg::PbmSetPos: {
        const int previous = window->Position;
        window->Position = int(w);
        clampPosition();
        return previous;
    }
    case msg::PbmGetPos:
        return window->Position;
    default:
        return 0; // only the range and position messages come here
    }
}

// ---- What each kind is to the dialog manager ----

// The controls' own answers to WM_GETDLGCODE, whatever the key: the edit field and the lists
// take characters and arrows, buttons are buttons (a push button not the default one).
LResult DialogCodeOf(Kind kind, uint32_t styleBits)
{
    constexpr uint32_t kButtonTypeMask = 0x0F; // BS_TYPEMASK
    constexpr uint32_t kDefPushButton = 0x01;  // BS_DEFPUSHBUTTON
    switch (kind) {
    case Kind::Edit:
        return dlgc::HasSetSel | dlgc::WantChars | dlgc::WantArrows;
    case Kind::ListBox:
    case Kind::ComboBox:
        return dlgc::WantChars | dlgc::WantArrows;
    case Kind::PushButton:
        return dlgc::Button | ((styleBits & kButtonTypeMask) == kDefPushButton ? dlgc::DefPushButton : dlgc::UndefPushButton);
    case Kind::CheckBox:
        return dlgc::Button;
    case Kind::StaticText:
        return dlgc::Static;
    case Kind::Plain:
    case Kind::Dialog:
    case Kind::ProgressBar:
        break;
    }
    return 0;
}

} // namespace

LResult ClassProc(Handle handle, uint32_t message, WParam w, LParam l)
{
    Kind kind;
    uint32_t styleBits;
    {
        WindowTable& table = Table();
        std::lock_guard<std::mutex> hold(table.Lock);
        Window* window = table.Find(handle);
        if (!window)
            return 0;
        kind = window->Class;
        styleBits = window->Style;
    }
    // A dialog's own procedure may answer for the dialog; the controls answer by their kind.
    if (message == msg::GetDlgCode && kind != Kind::Dialog)
        return DialogCodeOf(kind, styleBits);
    switch (kind) {
    case Kind::Dialog:
        return DialogManager(handle, message, w, l);
    case Kind::PushButton:
    case Kind::CheckBox:
        return ButtonProc(handle, message, w, l);
    case Kind::ListBox:
    case Kind::ComboBox:
        return ListProc(handle, message, w, l);
    case Kind::Edit:
        return EditProc(handle, message, w, l);
    case Kind::ProgressBar:
        switch (message) {
        case msg::PbmSetRange:
        case msg::PbmSetRange32:
        case msg::PbmGetRange:
        case msg::PbmSetPos:
        case msg::PbmGetPos:
            return ProgressProc(handle, message, w, l);
        default:
            return DefaultProc(handle, message, w, l);
        }
    case Kind::StaticText:
    case Kind::Plain:
        break;
    }
    return DefaultProc(handle, message, w, l);
}

} // namespace platform::headless::detail
