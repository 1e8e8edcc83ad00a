// The framework's window functions on the headless window system: a thin bridge, shaped like the
// Win32 backend, so that the framework's code above it is the same on both targets.

#include <ctime>
#include <thread>

#include "platform/Backend.h"
#include "platform/CommonDialogs.h"
#include "platform/Routing.h"
#include "platform/headless/HeadlessWindows.h"

namespace platform {

namespace hl = headless;

// ---- Primitive window operations ----

LResult SendMessage(WindowHandle window, uint32_t message, WParam w, LParam l) { return hl::SendMessage(window, message, w, l); }
bool    PostMessage(WindowHandle window, uint32_t message, WParam w, LParam l) { return hl::PostMessage(window, message, w, l); }
void    EnableWindow(WindowHandle window, bool enable) { hl::EnableWindow(window, enable); }
bool    IsWindowEnabled(WindowHandle window) { return hl::IsWindowEnabled(window); }
bool    IsWindowVisible(WindowHandle window) { return hl::IsWindowVisible(window); }
bool    IsWindow(WindowHandle window) { return hl::IsWindow(window); }
void    ShowWindow(WindowHandle window, bool show) { hl::ShowWindow(window, show); }
void    SetWindowText(WindowHandle window, const char* text) { hl::SetWindowText(window, text); }
int     GetWindowText(WindowHandle window, char* buffer, int size) { return hl::GetWindowText(window, buffer, size); }
WindowHandle GetDlgItem(WindowHandle dialog, int id) { return hl::GetDlgItem(dialog, id); }
WindowHandle GetParent(WindowHandle window) { return hl::GetParent(window); }
int     GetDlgCtrlID(WindowHandle window) { return hl::GetDlgCtrlID(window); }
Rect    GetClientRect(WindowHandle window) { return hl::GetClientRect(window); }
bool    DestroyWindow(WindowHandle window) { return hl::DestroyWindow(window); }
WindowHandle SetFocus(WindowHandle window) { return hl::SetFocus(window); }
WindowHandle GetFocus() { return hl::GetFocus(); }
int     PumpMessages() { return hl::PumpMessages(); }

// The headless dialog manager's query points to the queued message it is about to handle.
bool DialogCodeQueryIsFor(LParam query, int key)
{
    const auto* message = reinterpret_cast<const hl::QueuedMessage*>(query);
    return message && (message->Message == msg::KeyDown || message->Message == msg::Char) && message->W == WParam(key);
}

// ---- Common dialogs ----

OpenFileResult GetOpenFileName(const OpenFileRequest& request) { return hl::GetOpenFileName(request); }
int  GetFileTitle(const char* path, char* buffer, size_t size) { return hl::GetFileTitle(path, buffer, size); }
void MessageBox(WindowHandle owner, const char* text, const char* caption) { hl::MessageBox(owner, text, caption); }

namespace backend {

namespace {

// The procedure of every subclassed window.
LResult RoutingProc(WindowHandle window, uint32_t message, WParam w, LParam l)
{
    return RouteMessage(window, message, w, l);
}

// The dialog's own procedure: WM_INITDIALOG goes to the framework; everything else is left to
// the dialog manager.
LResult DialogProcBridge(WindowHandle window, uint32_t message, WParam /*w*/, LParam l)
{
    if (message != msg::InitDialog)
        return 0;
    Dialog* dialog = reinterpret_cast<Dialog*>(l);
    return dialog ? BeginDialog(*dialog, window) : 1;
}

} // namespace

bool CreateDialog(Dialog& dialog, const DialogTemplate& tpl, WindowHandle parent, bool /*fromDescription*/)
{
    WindowHandle window = hl::CreateDialogWindow(tpl, parent, &DialogProcBridge, LParam(&dialog));
    if (!window) {
        WndAccess::Forget(dialog);
        return false;
    }
    return true;
}

bool  SetProperty(WindowHandle window, const char* name, void* value) { return hl::SetWindowProperty(window, name, value); }
void* GetProperty(WindowHandle window, const char* name) { return hl::GetWindowProperty(window, name); }
void* RemoveProperty(WindowHandle window, const char* name) { return hl::RemoveWindowProperty(window, name); }

void* RoutingProcedure() { return reinterpret_cast<void*>(&RoutingProc); }
void* GetProcedure(WindowHandle window) { return reinterpret_cast<void*>(hl::GetWindowProc(window)); }
void* SetProcedure(WindowHandle window, void* proc)
{
    return reinterpret_cast<void*>(hl::SetWindowProc(window, reinterpret_cast<hl::WindowProc>(proc)));
}
LResult CallProcedure(void* proc, WindowHandle window, uint32_t message, WParam w, LParam l)
{
    return hl::CallWindowProc(reinterpret_cast<hl::WindowProc>(proc), window, message, w, l);
}
LResult DefaultProcedure(WindowHandle window, uint32_t message, WParam w, LParam l)
{
    return hl::CallClassProc(window, message, w, l);
}

bool IsWindowOfCallingThread(WindowHandle window)
{
    return hl::IsWindow(window) && hl::GetWindowThread(window) == std::this_thread::get_id();
}

// The coarse clock is the kernel's tick, read from memory without asking the time hardware (a
// few nanoseconds instead of tens, read by every block while a changed position waits to be
// posted); its resolution of a few milliseconds is what a millisecond tick count has anyway.
uint32_t SystemTickMs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
    return uint32_t(uint64_t(now.tv_sec) * 1000u + uint64_t(now.tv_nsec) / 1000000u);
}

// The coarse clock moves once per kernel tick; a count in whole milliseconds adds one more.
uint32_t SystemTickStepMs()
{
    timespec resolution{};
    if (clock_getres(CLOCK_MONOTONIC_COARSE, &resolution) != 0)
        return 16;
    const uint64_t nanoseconds = uint64_t(resolution.tv_sec) * 1000000000u + uint64_t(resolution.tv_nsec);
    return uint32_t((nanoseconds + 999999u) / 1000000u) + 1;
}

} // namespace backend
} // namespace platform
