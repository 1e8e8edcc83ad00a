// The headless window system's windows: creation from a template, destruction, messages (sent
// ones carried to the window's thread), procedures, state and focus.

#include <algorithm>
#include <chrono>
#include <cstring>
#include <exception>

#include "platform/headless/HeadlessTesting.h"
#include "platform/headless/WindowTable.h"

namespace platform::headless {

using namespace detail;

namespace detail {

WindowTable& Table()
{
    static WindowTable* table = new WindowTable;
    return *table;
}

namespace {

// A thread's end, as the system handles it: the sends waiting for the thread are answered 0, and
// its windows go without another message (no procedure of theirs can run any more). A send to
// one of them afterwards finds no window and answers 0 at once.
void EndThread()
{
    WindowTable& table = Table();
    const std::thread::id self = std::this_thread::get_id();
    std::lock_guard<std::mutex> hold(table.Lock);
    if (ThreadRecord* record = table.FindThread(self)) {
        while (SentMessage* sent = record->Pop()) {
            sent->Result = 0;
            sent->Answered = true;
            sent->Sender->Wake.notify_all();
        }
    }
    std::vector<uintptr_t> gone;
    for (auto& entry : table.Windows)
        if (entry.second->Owner == self)
            gone.push_back(entry.first);
    for (uintptr_t id : gone) {
        Window* window = table.Windows[id].get();
        table.FreeBox(*window);
        if (Window* parent = table.Find(window->Parent)) {
            auto& siblings = parent->Children;
            siblings.erase(std::remove(siblings.begin(), siblings.end(), window->Self), siblings.end());
        }
    }
    for (uintptr_t id : gone)
        table.Windows.erase(id);
    table.Focus.erase(self);
    table.Threads.erase(self);
}

// Runs EndThread when a thread that the window system knows ends.
struct ThreadEnd {
    bool Armed = false;
    ~ThreadEnd()
    {
        if (Armed)
            EndThread();
    }
};
thread_local ThreadEnd TheThreadEnd;

} // namespace

ThreadRecord& WindowTable::ThisThread()
{
    std::unique_ptr<ThreadRecord>& record = Threads[std::this_thread::get_id()];
    if (!record) {
        record = std::make_unique<ThreadRecord>();
        TheThreadEnd.Armed = true;
    }
    return *record;
}

Kind KindOf(ControlKind kind)
{
    switch (kind) {
    case ControlKind::PushButton:   return Kind::PushButton;
    case ControlKind::AutoCheckBox: return Kind::CheckBox;
    case ControlKind::ProgressBar:  return Kind::ProgressBar;
    case ControlKind::StaticText:   return Kind::StaticText;
    case ControlKind::ListBox:      return Kind::ListBox;
    case ControlKind::DropDownList: return Kind::ComboBox;
    case ControlKind::Edit:         return Kind::Edit;
    }
    return Kind::Plain;
}

} // namespace detail

namespace {

// Top-level windows get room for a burst of posts; controls are rarely posted to.
constexpr size_t kControlQueueCapacity = 32;

int ToPixelsX(int units) { return units * kBaseUnitX / 4; }
int ToPixelsY(int units) { return units * kBaseUnitY / 8; }

// Under the table's lock. The calling thread owns the window. Null when no box is free for it
// (as many windows as the system allows are alive).
Handle AddWindow(WindowTable& table, std::unique_ptr<Window> window, size_t queueCapacity)
{
    uintptr_t id = 0;
    window->Box = table.TakeBox(queueCapacity, window->BoxNumber, id);
    if (!window->Box)
        return nullptr;
    table.ThisThread();
    window->Self = reinterpret_cast<Handle>(id);
    window->Owner = std::this_thread::get_id();
    window->Proc = &ClassProc;
    if (Window* parent = table.Find(window->Parent))
        parent->Children.push_back(window->Self);
    Handle handle = window->Self;
    table.Windows.emplace(id, std::move(window));
    return handle;
}

// Calls a procedure; an exception of its own never unwinds through the window system.
LResult Run(WindowProc proc, Handle window, uint32_t message, WParam w, LParam l)
{
    if (!proc)
        return 0;
    try {
        return proc(window, message, w, l);
    } catch (...) {
        return 0;
    }
}

// Under the table's lock: the parent that holds a child window; a top-level window's parent
// is its owner, which its own state does not depend on.
Window* HoldingParent(WindowTable& table, Window* window)
{
    return (window->Style & style::Child) ? table.Find(window->Parent) : nullptr;
}

// Under the table's lock: whether `window` and the parents that hold it are enabled.
bool EnabledChain(WindowTable& table, Window* window)
{
    for (; window; window = HoldingParent(table, window))
        if (!window->Enabled)
            return false;
    return true;
}

// Under the table's lock: the first enabled, visible tab stop of a dialog, as the dialog manager
// gives the focus after WM_INITDIALOG.
Handle FirstTabStop(WindowTable& table, Window* dialog)
{
    for (Handle child : dialog->Children) {
        Window* control = table.Find(child);
        if (control && (control->Style & style::TabStop) && control->Enabled && control->Visible)
            return child;
    }
    return nullptr;
}

// The owner thread: runs a message another thread sent to one of its windows, then hands the
// answer back and wakes the sender. A window destroyed meanwhile answers 0.
void Answer(SentMessage& sent)
{
    WindowTable& table = Table();
    WindowProc proc = nullptr;
    {
        std::lock_guard<std::mutex> hold(table.Lock);
        Window* window = table.Find(sent.Target);
        if (window && window->Owner == std::this_thread::get_id())
            proc = window->Proc;
    }
    const LResult result = Run(proc, sent.Target, sent.Message, sent.W, sent.L);
    std::lock_guard<std::mutex> hold(table.Lock);
    sent.Result = result;
    sent.Answered = true;
    sent.Sender->Wake.notify_all(); // under the lock: the sender's frame lives until it sees this
}

// Under the table's lock (held by `hold`): the next message another thread sent to the calling
// thread's windows, or null.
SentMessage* NextIncoming(WindowTable& table)
{
    ThreadRecord* self = table.FindThread(std::this_thread::get_id());
    return self ? self->Pop() : nullptr;
}

void CollectPreOrder(WindowTable& table, Handle handle, std::vector<Handle>& out)
{
    Window* window = table.Find(handle);
    if (!window)
        return;
    out.push_back(handle);
    for (Handle child : window->Children)
        CollectPreOrder(table, child, out);
}

} // namespace

// ---- Windows ----

Handle CreateDialogWindow(const DialogTemplate& tpl, Handle parent, DialogProc proc, LParam initParam)
{
    if (tpl.ControlCount > 0 && !tpl.Controls)
        return nullptr;
    WindowTable& table = Table();
    Handle dialog;
    {
        std::lock_guard<std::mutex> hold(table.Lock);
        if (parent && !table.Find(parent))
            return nullptr;
        auto window = std::make_unique<Window>();
        window->Class = Kind::Dialog;
        window->Style = tpl.Style;
        window->Parent = parent;
        window->Visible = (tpl.Style & style::Visible) != 0;
        window->Enabled = (tpl.Style & style::Disabled) == 0;
        window->Text = tpl.Caption ? tpl.Caption : "";
        window->Bounds = {0, 0, ToPixelsX(tpl.Width), ToPixelsY(tpl.Height)};
        window->DlgProc = proc;
        dialog = AddWindow(table, std::move(window), kPostQueueCapacity);
        if (!dialog)
            return nullptr;

        for (int i = 0; i < tpl.ControlCount; ++i) {
            const ControlTemplate& line = tpl.Controls[i];
            auto control = std::make_unique<Window>();
            control->Class = KindOf(line.Kind);
            control->Id = line.Id;
            control->Style = line.Style;
            control->Parent = dialog;
            control->Visible = (line.Style & style::Visible) != 0;
            control->Enabled = (line.Style & style::Disabled) == 0;
            // A list control's text is not an item; a drop-down list shows its selection instead.
            if (control->Class != Kind::ComboBox && control->Class != Kind::ListBox)
                control->Text = line.Text ? line.Text : "";
            const int left = ToPixelsX(line.X), top = ToPixelsY(line.Y);
            control->Bounds = {left, top, left + ToPixelsX(line.Width), top + ToPixelsY(line.Height)};
            AddWindow(table, std::move(control), kControlQueueCapacity);
        }
    }

    const LResult focusDefault = SendMessage(dialog, msg::InitDialog, 0, initParam);
    if (focusDefault && IsWindow(dialog)) {
        Handle first;
        {
            std::lock_guard<std::mutex> hold(table.Lock);
            Window* window = table.Find(dialog);
            first = window ? FirstTabStop(table, window) : nullptr;
        }
        if (first)
            SetFocus(first);
    }
    return IsWindow(dialog) ? dialog : nullptr;
}

Handle CreatePlainWindow(const char* text, Handle parent)
{
    WindowTable& table = Table();
    std::lock_guard<std::mutex> hold(table.Lock);
    if (parent && !table.Find(parent))
        return nullptr;
    auto window = std::make_unique<Window>();
    window->Class = Kind::Plain;
    window->Style = style::Popup;
    window->Parent = parent;
    window->Text = text ? text : "";
    window->Bounds = {0, 0, 640, 480};
    return AddWindow(table, std::move(window), kPostQueueCapacity);
}

// WM_DESTROY goes to the window and then to its children, WM_NCDESTROY to the children first
// and the window last, as the system sends them; each window leaves the table after its last
// message, so handles stay valid while the messages run. Only the owner thread may destroy.
bool DestroyWindow(Handle handle)
{
    WindowTable& table = Table();
    std::vector<Handle> tree;
    {
        std::lock_guard<std::mutex> hold(table.Lock);
        Window* window = table.Find(handle);
        if (!window || window->Owner != std::this_thread::get_id())
            return false;
        CollectPreOrder(table, handle, tree);
    }

    for (Handle window : tree)
        SendMessage(window, msg::Destroy);

    for (auto it = tree.rbegin(); it != tree.rend(); ++it) {
        SendMessage(*it, msg::NcDestroy);
        std::lock_guard<std::mutex> hold(table.Lock);
        Window* window = table.Find(*it);
        if (!window)
            continue;
        if (Window* parent = table.Find(window->Parent)) {
            auto& siblings = parent->Children;
            siblings.erase(std::remove(siblings.begin(), siblings.end(), *it), siblings.end());
        }
        for (auto& focus : table.Focus)
            if (focus.second == *it)
                focus.second = nullptr;
        table.FreeBox(*window);
        table.Windows.erase(reinterpret_cast<uintptr_t>(*it));
    }
    return true;
}

bool IsWindow(Handle window)
{
    WindowTable& table = Table();
    std::lock_guard<std::mutex> hold(table.Lock);
    return table.Find(window) != nullptr;
}

size_t WindowCount()
{
    WindowTable& table = Table();
    std::lock_guard<std::mutex> hold(table.Lock);
    return table.Windows.size();
}

// ---- Messages ----

// On the owner thread the procedure runs at once. From another thread the message waits in the
// owner's queue of sent messages until the owner pumps or itself waits in a send, and the sender
// waits for the answer, meanwhile running what other threads send to its own windows.
LResult SendMessage(Handle handle, uint32_t message, WParam w, LParam l)
{
    WindowTable& table = Table();
    std::unique_lock<std::mutex> hold(table.Lock);
    Window* window = table.Find(handle);
    if (!window)
        return 0;
    if (window->Owner == std::this_thread::get_id()) {
        WindowProc proc = window->Proc;
        hold.unlock();
        return Run(proc, handle, message, w, l);
    }
    ThreadRecord* owner = table.FindThread(window->Owner);
    if (!owner)
        return 0;
    ThreadRecord& self = table.ThisThread();
    SentMessage sent;
    sent.Target = handle;
    sent.Message = message;
    sent.W = w;
    sent.L = l;
    sent.Sender = &self;
    owner->Push(&sent);
    owner->Wake.notify_all();
    while (!sent.Answered) {
        if (SentMessage* incoming = self.Pop()) {
            hold.unlock();
            Answer(*incoming);
            hold.lock();
        } else {
            self.Wake.wait(hold);
        }
    }
    return sent.Result;
}

// No lock: the box is found from the handle (PostBox). The order of posting is one counter for
// all windows, so that a thread's loop runs its windows' posts in the order they came.
bool PostMessage(Handle handle, uint32_t message, WParam w, LParam l)
{
    static std::atomic<uint64_t> nextSequence{1};
    const uintptr_t id = reinterpret_cast<uintptr_t>(handle);
    PostBox* box = BoxOf(Table(), id);
    if (!box)
        return false;
    return box->Post({id, nextSequence.fetch_add(1, std::memory_order_relaxed), message, w, l});
}

// Sent messages go first, as the system gives them precedence; only posted ones are counted.
// Key messages take the dialog manager's way (DialogKeys.cpp).
int PumpMessages()
{
    WindowTable& table = Table();
    const std::thread::id self = std::this_thread::get_id();
    int ran = 0;
    for (;;) {
        Handle target = nullptr;
        PostedMessage next;
        WindowProc proc = nullptr;
        Handle dialog = nullptr;
        bool key = false;
        SentMessage* incoming = nullptr;
        {
            std::lock_guard<std::mutex> hold(table.Lock);
            incoming = NextIncoming(table);
        }
        if (incoming) {
            Answer(*incoming);
            continue;
        }
        {
            std::lock_guard<std::mutex> hold(table.Lock);
            Window* oldest = nullptr;
            const PostedMessage* first = nullptr;
            for (auto& entry : table.Windows) {
                Window* window = entry.second.get();
                if (window->Owner != self || !window->Box)
                    continue;
                const PostedMessage* front = window->Box->Front(entry.first);
                if (front && (!first || front->Sequence < first->Sequence)) {
                    oldest = window;
                    first = front;
                }
            }
            if (!oldest)
                return ran;
            next = *first;
            oldest->Box->Pop();
            target = oldest->Self;
            proc = oldest->Proc;
            key = next.Message == msg::KeyDown || next.Message == msg::Char;
            if (key)
                dialog = DialogHolding(table, oldest);
        }
        if (key)
            DispatchKeyMessage(dialog, {target, next.Message, next.W, next.L});
        else
            Run(proc, target, next.Message, next.W, next.L);
        ++ran;
    }
}

size_t PendingMessages(Handle handle)
{
    PostBox* box = BoxOf(Table(), reinterpret_cast<uintptr_t>(handle));
    return box ? box->Count() : 0;
}

void WhileWindowSystemLocked(const std::function<void()>& action)
{
    WindowTable& table = Table();
    std::lock_guard<std::mutex> hold(table.Lock);
    if (action)
        action();
}

bool WaitForSentMessage(int timeoutMs)
{
    WindowTable& table = Table();
    std::unique_lock<std::mutex> hold(table.Lock);
    ThreadRecord& self = table.ThisThread();
    return self.Wake.wait_for(hold, std::chrono::milliseconds(timeoutMs), [&self] { return self.First != nullptr; });
}

// ---- Procedures ----

WindowProc SetWindowProc(Handle handle, WindowProc proc)
{
    WindowTable& table = Table();
    std::lock_guard<std::mutex> hold(table.Lock);
    Window* window = table.Find(handle);
    if (!window || !proc)
        return nullptr;
    WindowProc previous = window->Proc;
    window->Proc = proc;
    return previous;
}

WindowProc GetWindowProc(Handle handle)
{
    WindowTable& table = Table();
    std::lock_guard<std::mutex> hold(table.Lock);
    Window* window = table.Find(handle);
    return window ? window->Proc : nullptr;
}

LResult CallWindowProc(WindowProc proc, Handle window, uint32_t message, WParam w, LParam l)
{
    return Run(proc, window, message, w, l);
}

LResult CallClassProc(Handle window, uint32_t message, WParam w, LParam l)
{
    return Run(&ClassProc, window, message, w, l);
}

void SetWindowData(Handle handle, void* data)
{
    WindowTable& table = Table();
    std::lock_guard<std::mutex> hold(table.Lock);
    if (Window* window = table.Find(handle))
        window->Data = data;
}

void* GetWindowData(Handle handle)
{
    WindowTable& table = Table();
    std::lock_guard<std::mutex> hold(table.Lock);
    Window* window = table.Find(handle);
    return window ? window->Data : nullptr;
}

namespace {

// Under the table's lock: the window's property of that name, or the end of its properties.
using Property = std::vector<std::pair<std::string, void*>>::iterator;
Property FindProperty(Window& window, const char* name)
{
    return std::find_if(window.Properties.begin(), window.Properties.end(),
                        [name](const auto& property) { return property.first == name; });
}

} // namespace

bool SetWindowProperty(Handle handle, const char* name, void* value)
{
    WindowTable& table = Table();
    std::lock_guard<std::mutex> hold(table.Lock);
    Window* window = table.Find(handle);
    if (!window || !name)
        return false;
    const Property found = FindProperty(*window, name);
    if (found != window->Properties.end())
        found->second = value;
    else
        window->Properties.emplace_back(name, value);
    return true;
}

// Get answers the value; Remove also takes it away.
void* GetWindowProperty(Handle handle, const char* name)
{
    WindowTable& table = Table();
    std::lock_guard<std::mutex> hold(table.Lock);
    Window* window = table.Find(handle);
    if (!window || !name)
        return nullptr;
    const Property found = FindProperty(*window, name);
    return found == window->Properties.end() ? nullptr : found->second;
}

void* RemoveWindowProperty(Handle handle, const char* name)
{
    WindowTable& table = Table();
    std::lock_guard<std::mutex> hold(table.Lock);
    Window* window = table.Find(handle);
    if (!window || !name)
        return nullptr;
    const Property found = FindProperty(*window, name);
    if (found == window->Properties.end())
        return nullptr;
    void* value = found->second;
    window->Properties.erase(found);
    return value;
}

std::thread::id GetWindowThread(Handle handle)
{
    WindowTable& table = Table();
    std::lock_guard<std::mutex> hold(table.Lock);
    Window* window = table.Find(handle);
    return window ? window->Owner : std::thread::id();
}

// ---- State ----

// Disabling the window that has the focus, or one of its parents, takes the focus away first:
// a disabled window cannot keep it.
void EnableWindow(Handle handle, bool enable)
{
    WindowTable& table = Table();
    bool changed = false;
    bool loseFocus = false;
    {
        std::lock_guard<std::mutex> hold(table.Lock);
        Window* window = table.Find(handle);
        if (!window || window->Enabled == enable)
            return;
        window->Enabled = enable;
        changed = true;
        // Only the thread's own focus is at stake, as GetFocus is the calling thread's.
        if (!enable && window->Owner == std::this_thread::get_id()) {
            auto focus = table.Focus.find(window->Owner);
            if (focus != table.Focus.end() && focus->second) {
                for (Window* w = table.Find(focus->second); w; w = HoldingParent(table, w))
                    if (w->Self == handle) {
                        loseFocus = true;
                        break;
                    }
            }
        }
    }
    if (loseFocus)
        SetFocus(nullptr);
    if (changed)
        SendMessage(handle, msg::Enable, enable ? 1 : 0);
}

bool IsWindowEnabled(Handle handle)
{
    WindowTable& table = Table();
    std::lock_guard<std::mutex> hold(table.Lock);
    Window* window = table.Find(handle);
    return window && window->Enabled;
}

// A change of the shown state is announced to the window first (WM_SHOWWINDOW, sent, so from
// another thread it waits for the owner). Hiding the window that has the focus gives it to its
// parent; hiding a window that holds it in a child takes it from the thread (a hidden dialog is
// no longer active).
void ShowWindow(Handle handle, bool show)
{
    WindowTable& table = Table();
    bool changes;
    {
        std::lock_guard<std::mutex> hold(table.Lock);
        Window* window = table.Find(handle);
        if (!window)
            return;
        changes = window->Visible != show;
    }
    if (changes)
        SendMessage(handle, msg::ShowWindow, show ? 1 : 0, 0);
    bool moveFocus = false;
    Handle focusTarget = nullptr;
    {
        std::lock_guard<std::mutex> hold(table.Lock);
        Window* window = table.Find(handle);
        if (!window)
            return;
        window->Visible = show;
        if (!show && window->Owner == std::this_thread::get_id()) {
            auto focus = table.Focus.find(window->Owner);
            if (focus != table.Focus.end() && focus->second) {
                if (focus->second == handle) {
                    moveFocus = true;
                    focusTarget = window->Parent;
                } else {
                    for (Window* w = table.Find(focus->second); w; w = HoldingParent(table, w))
                        if (w->Self == handle) {
                            moveFocus = true;
                            focusTarget = (window->Style & style::Child) ? window->Parent : nullptr;
                            break;
                        }
                }
            }
        }
    }
    if (moveFocus)
        SetFocus(focusTarget);
}

// As the system answers it: the window and every parent that holds it have the visible style.
bool IsWindowVisible(Handle handle)
{
    WindowTable& table = Table();
    std::lock_guard<std::mutex> hold(table.Lock);
    Window* window = table.Find(handle);
    if (!window)
        return false;
    for (; window; window = HoldingParent(table, window))
        if (!window->Visible)
            return false;
    return true;
}

void SetWindowText(Handle window, const char* text)
{
    SendMessage(window, msg::SetText, 0, LParam(text ? text : ""));
}

int GetWindowText(Handle window, char* buffer, int size)
{
    if (!buffer || size <= 0)
        return 0;
    buffer[0] = '\0';
    return int(SendMessage(window, msg::GetText, WParam(size), LParam(buffer)));
}

Handle GetDlgItem(Handle dialog, int id)
{
    WindowTable& table = Table();
    std::lock_guard<std::mutex> hold(table.Lock);
    Window* window = table.Find(dialog);
    if (!window)
        return nullptr;
    for (Handle child : window->Children) {
        Window* control = table.Find(child);
        if (control && control->Id == id)
            return child;
    }
    return nullptr;
}

Handle GetParent(Handle handle)
{
    WindowTable& table = Table();
    std::lock_guard<std::mutex> hold(table.Lock);
    Window* window = table.Find(handle);
    return window ? window->Parent : nullptr;
}

int GetDlgCtrlID(Handle handle)
{
    WindowTable& table = Table();
    std::lock_guard<std::mutex> hold(table.Lock);
    Window* window = table.Find(handle);
    return window ? window->Id : 0;
}

uint32_t GetWindowStyle(Handle handle)
{
    WindowTable& table = Table();
    std::lock_guard<std::mutex> hold(table.Lock);
    Window* window = table.Find(handle);
    if (!window)
        return 0;
    uint32_t value = window->Style & ~(style::Visible | style::Disabled);
    if (window->Visible)
        value |= style::Visible;
    if (!window->Enabled)
        value |= style::Disabled;
    return value;
}

// A border takes one pixel on each side, as does the progress bar's own edge.
Rect GetClientRect(Handle handle)
{
    WindowTable& table = Table();
    std::lock_guard<std::mutex> hold(table.Lock);
    Window* window = table.Find(handle);
    if (!window)
        return {};
    int width = window->Bounds.Right - window->Bounds.Left;
    int height = window->Bounds.Bottom - window->Bounds.Top;
    if (window->Class != Kind::Dialog && ((window->Style & style::Border) || window->Class == Kind::ProgressBar)) {
        width = std::max(0, width - 2);
        height = std::max(0, height - 2);
    }
    return {0, 0, width, height};
}

Rect GetWindowBounds(Handle handle)
{
    WindowTable& table = Table();
    std::lock_guard<std::mutex> hold(table.Lock);
    Window* window = table.Find(handle);
    return window ? window->Bounds : Rect{};
}

bool UserSelect(Handle handle, int index)
{
    Kind kind;
    int id;
    Handle parent;
    {
        WindowTable& table = Table();
        std::lock_guard<std::mutex> hold(table.Lock);
        Window* window = table.Find(handle);
        if (!window || !EnabledChain(table, window))
            return false;
        kind = window->Class;
        id = window->Id;
        parent = window->Parent;
    }
    if (kind != Kind::ComboBox && kind != Kind::ListBox)
        return false;
    SendMessage(handle, kind == Kind::ComboBox ? msg::CbSetCurSel : msg::LbSetCurSel, WParam(index));
    const bool notifies = kind == Kind::ComboBox || (GetWindowStyle(handle) & style::LbsNotify);
    if (notifies && parent)
        SendMessage(parent, msg::Command, MakeCommandWParam(id, notify::SelChange), LParam(handle));
    return true;
}

// ---- Focus ----

Handle SetFocus(Handle handle)
{
    WindowTable& table = Table();
    const std::thread::id self = std::this_thread::get_id();
    Handle previous;
    {
        std::lock_guard<std::mutex> hold(table.Lock);
        auto found = table.Focus.find(self);
        previous = found == table.Focus.end() ? nullptr : found->second;
        if (handle) {
            Window* window = table.Find(handle);
            if (!window || window->Owner != self || !EnabledChain(table, window))
                return nullptr;
        }
        if (previous == handle)
            return previous;
        table.Focus[self] = handle;
    }
    if (previous)
        SendMessage(previous, msg::KillFocus, WParam(handle));
    if (handle)
        SendMessage(handle, msg::SetFocus, WParam(previous));
    return previous;
}

Handle GetFocus()
{
    WindowTable& table = Table();
    std::lock_guard<std::mutex> hold(table.Lock);
    auto found = table.Focus.find(std::this_thread::get_id());
    return found == table.Focus.end() ? nullptr : found->second;
}

} // namespace platform::headless
