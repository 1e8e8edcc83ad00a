// The framework's window functions on the headless window system: a thin bridge, shaped like the
// Win32 backend, so that the framework's code above it is the same on both targets.

#include <ctime>

#include "platform/Backend.h"
#include "platform/CommonDialogs.h"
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
void    DestroyWindow(WindowHandle window) { hl::DestroyWindow(window); }
WindowHandle SetFocus(WindowHandle window) { return hl::SetFocus(window); }
WindowHandle GetFocus() { return hl::GetFocus(); }
int     PumpMessages() { return hl::PumpMessages(); }

// ---- Common dialogs ----

OpenFileResult GetOpenFileName(const OpenFileRequest& request) { return hl::GetOpenFileName(request); }
int  GetFileTitle(const char* path, char* buffer, size_t size) { return hl::GetFileTitle(path, buffer, size); }
void MessageBox(WindowHandle owner, const char* text, const char* caption) { hl::MessageBox(owner, text, caption); }

namespace backend {

namespace {

// The procedure of every subclassed window: its object, kept as the window's data, sees the
// message first. After the window's last message the object lets go of it.
LResult RoutingProc(WindowHandle window, uint32_t message, WParam w, LParam l)
{
    Wnd* wnd = static_cast<Wnd*>(hl::GetWindowData(window));
    if (!wnd)
        return hl::CallClassProc(window, message, w, l);
    LResult result = 0;
    try {
        result = wnd->WindowProc(message, w, l);
    } catch (...) {
        result = 0;
    }
    if (message == msg::NcDestroy) {
        hl::SetWindowProc(window, reinterpret_cast<hl::WindowProc>(WndAccess::PreviousProc(*wnd)));
        hl::SetWindowData(window, nullptr);
        WndAccess::Forget(*wnd);
    }
    return result;
}

// The dialog's own procedure: at WM_INITDIALOG the dialog object takes over the window, then
// binds its controls and initialises; everything else is left to the dialog manager.
LResult DialogProcBridge(WindowHandle window, uint32_t message, WParam /*w*/, LParam l)
{
    if (message != msg::InitDialog)
        return 0;
    Dialog* dialog = reinterpret_cast<Dialog*>(l);
    if (!dialog)
        return 1;
    WndAccess::Attach(*dialog, window);
    if (!Subclass(*dialog))
        return 1;
    try {
        return WndAccess::InitDialog(*dialog) ? 1 : 0;
    } catch (...) {
        return 1;
    }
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

bool Subclass(Wnd& wnd)
{
    WindowHandle window = wnd.Handle();
    if (!hl::IsWindow(window) || hl::GetWindowData(window))
        return false; // one object per window
    hl::SetWindowData(window, &wnd);
    hl::WindowProc previous = hl::SetWindowProc(window, &RoutingProc);
    if (!previous) {
        hl::SetWindowData(window, nullptr);
        return false;
    }
    WndAccess::PreviousProc(wnd) = reinterpret_cast<void*>(previous);
    WndAccess::Subclassed(wnd) = true;
    return true;
}

// Gives the window its previous procedure back, unless something took it over after us.
void Unsubclass(Wnd& wnd)
{
    WindowHandle window = wnd.Handle();
    if (hl::IsWindow(window) && hl::GetWindowData(window) == &wnd) {
        if (hl::GetWindowProc(window) == &RoutingProc)
            hl::SetWindowProc(window, reinterpret_cast<hl::WindowProc>(WndAccess::PreviousProc(wnd)));
        hl::SetWindowData(window, nullptr);
    }
    WndAccess::PreviousProc(wnd) = nullptr;
    WndAccess::Subclassed(wnd) = false;
}

LResult CallPrevious(Wnd& wnd, uint32_t message, WParam w, LParam l)
{
    auto previous = reinterpret_cast<hl::WindowProc>(WndAccess::PreviousProc(wnd));
    return previous ? hl::CallWindowProc(previous, wnd.Handle(), message, w, l) : 0;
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

} // namespace backend
} // namespace platform
