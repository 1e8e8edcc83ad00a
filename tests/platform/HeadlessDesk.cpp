// The headless model, driven through its own raw API.

#include <map>
#include <string>

#include "Desk.h"
#include "platform/headless/HeadlessTesting.h"

namespace platformtest {

namespace {

namespace hl = platform::headless;
using namespace platform;

// Drives the raw API with plain static procedures instead of framework classes. Each procedure
// finds its desk through the window's data pointer, and what belongs to a single control is kept
// in maps keyed by its handle.
class HeadlessDesk : public Desk {
public:
    // Destroys the window while the maps and the log still exist, because hooked controls use them
    // for the messages they get on the way out.
    ~HeadlessDesk() override { Destroy(); }

    const char* Name() const override { return "headless model"; }

    bool Create(const DialogTemplate& tpl) override
    {
        Home = std::this_thread::get_id();
        // The desk travels as the creation parameter and comes back as the lParam of
        // WM_INITDIALOG. Window stays null until this call returns, so Item finds nothing during
        // the creation.
        Window = hl::CreateDialogWindow(tpl, nullptr, &DialogProc, LParam(this));
        return Window != nullptr;
    }
    void Destroy() override
    {
        if (Window)
            hl::DestroyWindow(Window);
        Window = nullptr;
    }
    WindowHandle Dialog() const override { return Window; }
    bool DestroyWindow(WindowHandle window) override { return hl::DestroyWindow(window); }
    bool AwaitSentMessage(int timeoutMs) override { return hl::WaitForSentMessage(timeoutMs); }

    LResult Send(WindowHandle window, uint32_t message, WParam w, LParam l) override { return hl::SendMessage(window, message, w, l); }
    bool Post(WindowHandle window, uint32_t message, WParam w, LParam l) override { return hl::PostMessage(window, message, w, l); }
    int  Pump() override { return hl::PumpMessages(); }
    WindowHandle Item(int id) override { return hl::GetDlgItem(Window, id); }
    WindowHandle SetFocus(WindowHandle window) override { return hl::SetFocus(window); }
    WindowHandle GetFocus() override { return hl::GetFocus(); }
    void Enable(WindowHandle window, bool enable) override { hl::EnableWindow(window, enable); }
    bool IsEnabled(WindowHandle window) override { return hl::IsWindowEnabled(window); }
    void Show(WindowHandle window, bool show) override { hl::ShowWindow(window, show); }
    bool IsVisible(WindowHandle window) override { return hl::IsWindowVisible(window); }
    bool Exists(WindowHandle window) override { return hl::IsWindow(window); }

    bool Subclass(int id) override
    {
        WindowHandle control = Item(id);
        if (!control)
            return false;
        // The data pointer must be in place before the procedure is exchanged, since HookProc uses
        // it unchecked. Subclass a control once at most: Previous holds one procedure per handle,
        // and a second call would replace the control's own with HookProc.
        hl::SetWindowData(control, this);
        Previous[control] = hl::SetWindowProc(control, &HookProc);
        return Previous[control] != nullptr;
    }
    // Takes effect only through HookProc, so the control must be subclassed too, before or after
    // this call.
    void WantKey(int id, int key) override { Wanted[Item(id)] = key; }

private:
    // Handles commands and WM_APP messages; WM_CLOSE and the rest go to the dialog manager.
    static LResult DialogProc(WindowHandle dialog, uint32_t message, WParam w, LParam l)
    {
        if (message == msg::InitDialog) {
            // From here on the dialog's messages can be recorded; this one is not. Returning 1
            // lets the dialog manager focus the first usable tab stop.
            hl::SetWindowData(dialog, reinterpret_cast<void*>(l));
            return 1;
        }
        auto* desk = static_cast<HeadlessDesk*>(hl::GetWindowData(dialog));
        // Messages that arrive before WM_INITDIALOG have no desk yet and are left to the dialog
        // manager.
        if (!desk)
            return 0;
        desk->Record(message, w);
        if (message >= msg::App)
            return desk->Answer(message, w);
        // Commands count as handled, which keeps OK and cancel from having a default effect.
        // WM_CLOSE gets 0, so the manager's default posts the cancel command, which is then
        // recorded here as well.
        return message == msg::Command ? 1 : 0;
    }

    static LResult HookProc(WindowHandle control, uint32_t message, WParam w, LParam l)
    {
        auto* desk = static_cast<HeadlessDesk*>(hl::GetWindowData(control));
        const std::string id = std::to_string(hl::GetDlgCtrlID(control));
        if (message == kProbeMessage) {
            desk->Log.push_back(id + " probe");
            return kProbeAnswer;
        }
        if (message == msg::SetFocus)
            desk->Log.push_back(id + " setfocus");
        if (message == msg::KillFocus)
            desk->Log.push_back(id + " killfocus");
        if (message == msg::KeyDown)
            desk->Log.push_back(id + " keydown " + std::to_string(w));
        if (message == msg::Char)
            desk->Log.push_back(id + " char " + std::to_string(w));
        // The control's own procedure runs after the log entry, so anything it triggers is logged
        // later.
        const LResult result = hl::CallWindowProc(desk->Previous[control], control, message, w, l);
        // The query may come without a message, and then there is nothing to compare.
        if (message == msg::GetDlgCode && l) {
            // The model's query carries the queued message it asks about.
            const auto& asked = *reinterpret_cast<const hl::QueuedMessage*>(l);
            // Looked up with find, so that a control without a wish does not gain an entry for key
            // 0.
            const auto wanted = desk->Wanted.find(control);
            // Only the message's W is compared. With 13 wanted, a queued message whose W is 13
            // adds the flag; one with 9 leaves the control's answer as it is.
            if (wanted != desk->Wanted.end() && asked.W == WParam(wanted->second))
                return result | dlgc::WantMessage;
        }
        return result;
    }

    WindowHandle Window = nullptr;
    std::map<WindowHandle, hl::WindowProc> Previous;
    std::map<WindowHandle, int> Wanted; // the key each control asks for
};

} // namespace

std::unique_ptr<Desk> MakeHeadlessDesk()
{
    return std::make_unique<HeadlessDesk>();
}

} // namespace platformtest
