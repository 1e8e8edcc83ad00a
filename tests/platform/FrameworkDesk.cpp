// The framework's classes over the target's backend: the headless system natively, the real
// Win32 controls on Windows.

#include <functional>
#include <string>

#include "Desk.h"

namespace platformtest {

namespace {

using namespace platform;

// Records and answers through its desk.
class RecordingDialog : public platform::Dialog {
public:
    using Recorder = std::function<void(uint32_t, WParam)>;
    using Answerer = std::function<LResult(uint32_t, WParam)>;
    // Both callbacks are kept for the dialog's whole life and run inside its message handling, so
    // whatever they capture must outlive the dialog.
    RecordingDialog(Recorder record, Answerer answer) : Record(std::move(record)), Answer(std::move(answer)) {}

    LResult WindowProc(uint32_t message, WParam w, LParam l) override
    {
        // Recording comes before any handling, so messages that the handling itself sends are
        // recorded after the one that caused them.
        Record(message, w);
        // Messages from WM_APP upwards are answered by the desk alone and never reach the
        // framework's dispatch.
        if (message >= msg::App)
            return Answer(message, w);
        return platform::Dialog::WindowProc(message, w, l);
    }

protected:
    // Recorded as commands already; the test keeps the dialog open.
    void OnOK() override {}
    void OnCancel() override {}

private:
    Recorder Record;
    Answerer Answer;
};

// A subclassed control that writes what it receives to the desk's log as "<id> <event>", in the
// same form as the headless desk's HookProc, so that the two logs can be compared.
class RecordingControl : public platform::Wnd {
public:
    // Keeps a reference, not a copy: the log lives in the Desk base, which is destroyed after the
    // derived desk's controls.
    explicit RecordingControl(std::vector<std::string>& log) : Log(log) {}

    LResult WindowProc(uint32_t message, WParam w, LParam l) override
    {
        const std::string id = std::to_string(ControlId());
        // The probe returns without Default, so the control's own procedure never sees it.
        if (message == kProbeMessage) {
            Log.push_back(id + " probe");
            return kProbeAnswer;
        }
        if (message == msg::SetFocus)
            Log.push_back(id + " setfocus");
        if (message == msg::KillFocus)
            Log.push_back(id + " killfocus");
        if (message == msg::KeyDown)
            Log.push_back(id + " keydown " + std::to_string(w));
        if (message == msg::Char)
            Log.push_back(id + " char " + std::to_string(w));
        const LResult result = Default(message, w, l);
        // The control's own dialog code is kept and one flag added. With WantedKey 13, a query
        // about key 13 gains WantMessage, while one about key 9 gets the control's plain answer.
        if (message == msg::GetDlgCode && WantedKey != 0 && DialogCodeQueryIsFor(l, WantedKey))
            return result | dlgc::WantMessage;
        return result;
    }

    int WantedKey = 0; // the key the control asks the dialog manager for; 0 for none

private:
    std::vector<std::string>& Log;
};

class FrameworkDesk : public Desk {
public:
    // The lambdas capture this, so the desk must stay at the address where it was built.
    FrameworkDesk()
        : Window([this](uint32_t message, WParam w) { Record(message, w); },
                 [this](uint32_t message, WParam w) { return Answer(message, w); })
    {
    }
    // Destroying here, while the members and the Desk base still exist, lets the window's last
    // messages go through the lambdas to Record.
    ~FrameworkDesk() override { Destroy(); }

    const char* Name() const override
    {
#if defined(_WIN32)
        return "framework over Win32";
#else
        return "framework over the headless system";
#endif
    }

#if defined(_WIN32)
    bool UnderWine() const override { return RunningUnderWine(); }
#endif

    bool Create(const DialogTemplate& tpl) override
    {
        // Set before the creation, which can already send messages to the dialog on this thread.
        Home = std::this_thread::get_id();
        return Window.CreateModelessFromDescription(tpl, nullptr);
    }
    void Destroy() override
    {
        // The controls let go first, so the window's destruction adds nothing from them to the
        // log. A second call finds an empty list and no window.
        Controls.clear();
        Window.Destroy();
    }
    WindowHandle Dialog() const override { return Window.Handle(); }
    // The qualification matters here and below: the bare name would find this member and call
    // itself.
    bool DestroyWindow(WindowHandle window) override { return platform::DestroyWindow(window); }
    bool AwaitSentMessage(int timeoutMs) override { return SystemAwaitsSentMessage(timeoutMs); }

    LResult Send(WindowHandle window, uint32_t message, WParam w, LParam l) override { return platform::SendMessage(window, message, w, l); }
    bool Post(WindowHandle window, uint32_t message, WParam w, LParam l) override { return platform::PostMessage(window, message, w, l); }
    int  Pump() override { return platform::PumpMessages(); }
    WindowHandle Item(int id) override { return Window.DlgItem(id); }
    WindowHandle SetFocus(WindowHandle window) override { return platform::SetFocus(window); }
    WindowHandle GetFocus() override { return platform::GetFocus(); }
    void Enable(WindowHandle window, bool enable) override { platform::EnableWindow(window, enable); }
    bool IsEnabled(WindowHandle window) override { return platform::IsWindowEnabled(window); }
    void Show(WindowHandle window, bool show) override { platform::ShowWindow(window, show); }
    bool IsVisible(WindowHandle window) override { return platform::IsWindowVisible(window); }
    bool Exists(WindowHandle window) override { return platform::IsWindow(window); }

    bool Subclass(int id) override
    {
        // The wrapper joins the list before it is attached. If the id does not exist the result is
        // false and an unattached wrapper stays until Destroy.
        Controls.push_back(std::make_unique<RecordingControl>(Log));
        return Controls.back()->SubclassDlgItem(id, Window);
    }
    void WantKey(int id, int key) override
    {
        // Reaches only controls that Subclass has wrapped; for other ids nothing changes. A key of
        // 0 withdraws the wish.
        for (auto& control : Controls)
            if (control->ControlId() == id)
                control->WantedKey = key;
    }

private:
    RecordingDialog Window;
    // Held by pointer because a subclassed window routes its messages to the object, which must
    // not move when the vector grows.
    std::vector<std::unique_ptr<RecordingControl>> Controls;
};

} // namespace

// The desk comes without a window; Create makes it, on the thread that is to own and pump it.
std::unique_ptr<Desk> MakeFrameworkDesk()
{
    return std::make_unique<FrameworkDesk>();
}

} // namespace platformtest
