// The framework's classes over the target's backend: the headless system natively, the real
// Win32 controls on Windows.

#include <string>

#include "Desk.h"

namespace platformtest {

namespace {

using namespace platform;

void RecordMessage(std::vector<std::string>& log, uint32_t message, WParam w)
{
    if (message == msg::Command) {
        const int id = int(int16_t(w & 0xFFFF));
        const int code = int(w >> 16);
        if (code != notify::EditUpdate)
            log.push_back("command " + std::to_string(id) + " " + std::to_string(code));
    } else if (message == msg::Close) {
        log.push_back("close");
    } else if (message >= msg::App && message < msg::App + 0x4000) {
        log.push_back("app " + std::to_string(message - msg::App) + " " + std::to_string(w));
    }
}

class RecordingDialog : public platform::Dialog {
public:
    explicit RecordingDialog(std::vector<std::string>& log) : Log(log) {}

    LResult WindowProc(uint32_t message, WParam w, LParam l) override
    {
        RecordMessage(Log, message, w);
        if (message >= msg::App)
            return 1;
        return platform::Dialog::WindowProc(message, w, l);
    }

protected:
    // Recorded as commands already; the test keeps the dialog open.
    void OnOK() override {}
    void OnCancel() override {}

private:
    std::vector<std::string>& Log;
};

class RecordingControl : public platform::Wnd {
public:
    explicit RecordingControl(std::vector<std::string>& log) : Log(log) {}

    LResult WindowProc(uint32_t message, WParam w, LParam l) override
    {
        const std::string id = std::to_string(ControlId());
        if (message == kProbeMessage) {
            Log.push_back(id + " probe");
            return kProbeAnswer;
        }
        if (message == msg::SetFocus)
            Log.push_back(id + " setfocus");
        if (message == msg::KillFocus)
            Log.push_back(id + " killfocus");
        return Default(message, w, l);
    }

private:
    std::vector<std::string>& Log;
};

class FrameworkDesk : public Desk {
public:
    FrameworkDesk() : Window(Log) {}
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

    bool Create(const DialogTemplate& tpl) override { return Window.CreateModelessFromDescription(tpl, nullptr); }
    void Destroy() override
    {
        Controls.clear();
        Window.Destroy();
    }
    WindowHandle Dialog() const override { return Window.Handle(); }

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
        Controls.push_back(std::make_unique<RecordingControl>(Log));
        return Controls.back()->SubclassDlgItem(id, Window);
    }

private:
    RecordingDialog Window;
    std::vector<std::unique_ptr<RecordingControl>> Controls;
};

} // namespace

std::unique_ptr<Desk> MakeFrameworkDesk()
{
    return std::make_unique<FrameworkDesk>();
}

} // namespace platformtest
