#pragma once

// One window system under test, driven at the message level: the headless model through its raw
// API, or the framework's classes over whatever the target's backend is (the headless system
// natively, the real Win32 controls under Wine). Both record the same events in the same words,
// so one table of operations and expectations runs against each.

#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/DialogTemplate.h"
#include "platform/Messages.h"
#include "platform/Window.h"

namespace platformtest {

// A message the recording hook of a subclassed control answers itself, without passing it on.
constexpr uint32_t kProbeMessage = platform::msg::App + 50;
constexpr platform::LResult kProbeAnswer = 77;

class Desk {
public:
    virtual ~Desk() = default;

    virtual const char* Name() const = 0;
    // Real controls of Wine's making, whose few known departures from the documented system
    // the sequence does not ask of them.
    virtual bool UnderWine() const { return false; }
    // Creates the dialog from the template's description, hidden, owned by the calling thread.
    // The dialog records
    //   "command <id> <code>" for WM_COMMAND (EN_UPDATE left out: its timing is the edit's own
    //   business), "close" for WM_CLOSE (then the system's default handling runs),
    //   "app <n> <wParam>" for WM_APP + n, answered by AnswerApp;
    // each with " elsewhere" when it runs on a thread other than the creating one;
    // a subclassed control records "<id> setfocus", "<id> killfocus", "<id> probe",
    // "<id> keydown <key>" and "<id> char <character>".
    virtual bool Create(const platform::DialogTemplate& tpl) = 0;
    virtual void Destroy() = 0;
    virtual platform::WindowHandle Dialog() const = 0;
    // The window system's own destruction of one window, from the calling thread.
    virtual bool DestroyWindow(platform::WindowHandle window) = 0;

    virtual platform::LResult Send(platform::WindowHandle window, uint32_t message, platform::WParam w, platform::LParam l) = 0;
    virtual bool Post(platform::WindowHandle window, uint32_t message, platform::WParam w, platform::LParam l) = 0;
    virtual int  Pump() = 0;
    virtual platform::WindowHandle Item(int id) = 0;
    virtual platform::WindowHandle SetFocus(platform::WindowHandle window) = 0;
    virtual platform::WindowHandle GetFocus() = 0;
    virtual void Enable(platform::WindowHandle window, bool enable) = 0;
    virtual bool IsEnabled(platform::WindowHandle window) = 0;
    virtual void Show(platform::WindowHandle window, bool show) = 0;
    virtual bool IsVisible(platform::WindowHandle window) = 0;
    virtual bool Exists(platform::WindowHandle window) = 0;
    // Puts a recording hook in front of the control's procedure.
    virtual bool Subclass(int id) = 0;
    // The hook of subclassed control `id` asks the dialog manager for `key` from now on: it adds
    // DLGC_WANTMESSAGE to the control's answer when WM_GETDLGCODE asks about that key.
    virtual void WantKey(int id, int key) = 0;
    // Waits until another thread has sent a message to the calling thread's windows that it
    // has not handled yet, without handling it; false when none came in time.
    virtual bool AwaitSentMessage(int timeoutMs) = 0;

    // The dialog's answer to WM_APP + n; 1 unless a test says otherwise. Runs in the handler.
    std::function<platform::LResult(int n, platform::WParam w)> AnswerApp;
    std::vector<std::string> Log;

protected:
    // The dialog's record of a message (see Create); its answer for WM_APP + n.
    void Record(uint32_t message, platform::WParam w);
    platform::LResult Answer(uint32_t message, platform::WParam w);

    std::thread::id Home; // the thread that created the dialog
};

std::unique_ptr<Desk> MakeHeadlessDesk();
std::unique_ptr<Desk> MakeFrameworkDesk();

// The target's system, for the desks: whether the Windows process runs under Wine (always false
// natively), and the wait for a message sent to the calling thread (polled on Windows; natively
// the headless system's own).
bool RunningUnderWine();
bool SystemAwaitsSentMessage(int timeoutMs);

} // namespace platformtest
