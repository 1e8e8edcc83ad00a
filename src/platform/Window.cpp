// The backend-independent part of the window framework: wrapping, subclassing, the dialog's
// creation and destruction, and its default dispatch of commands.

#include "platform/Window.h"

#include "platform/Backend.h"
#include "platform/Routing.h"
#include "platform/TestHooks.h"

namespace platform {

// ---- Wnd ----

Wnd::~Wnd()
{
    Detach();
}

bool Wnd::AttachDlgItem(int id, const Wnd& parent)
{
    Detach();
    Window = GetDlgItem(parent.Window, id);
    return Window != nullptr;
}

bool Wnd::SubclassDlgItem(int id, Wnd& parent)
{
    Detach();
    WindowHandle control = GetDlgItem(parent.Window, id);
    if (!control)
        return false;
    Window = control;
    if (!routing::Subclass(*this, routing::GateOf(parent.Window))) {
        Window = nullptr;
        return false;
    }
    return true;
}

void Wnd::Detach()
{
    if (Subclassed)
        routing::Unsubclass(*this);
    WndAccess::Forget(*this);
}

LResult Wnd::WindowProc(uint32_t message, WParam w, LParam l)
{
    return Default(message, w, l);
}

// A window we only wrap has no procedure of ours in front of its own, so its own handles it.
LResult Wnd::Default(uint32_t message, WParam w, LParam l)
{
    if (Subclassed)
        return PreviousProc ? backend::CallProcedure(PreviousProc, Window, message, w, l) : 0;
    return Window ? SendMessage(Window, message, w, l) : 0;
}

// ---- Dialog ----

// A derived dialog has already been taken apart here, so only the framework's handling sees the
// window's last messages; the owner destroys the window earlier when it wants its own to run.
Dialog::~Dialog()
{
    DestroyFromAnyThread();
}

bool Dialog::CreateModeless(const DialogTemplate& tpl, WindowHandle parent)
{
    return Create(tpl, parent, false);
}

bool Dialog::CreateModelessFromDescription(const DialogTemplate& tpl, WindowHandle parent)
{
    return Create(tpl, parent, true);
}

bool Dialog::Create(const DialogTemplate& tpl, WindowHandle parent, bool fromDescription)
{
    if (Window || testhooks::TakeDialogCreationFailure())
        return false;
    ReleaseGate(); // of a window destroyed earlier
    Gate = routing::NewGate();
    if (backend::CreateDialog(*this, tpl, parent, fromDescription))
        return true;
    ReleaseGate();
    return false;
}

// The window's last message lets go of us; Detach covers a window that went without it.
bool Dialog::Destroy()
{
    WindowHandle window = Window;
    if (window && !DestroyWindow(window)) {
        if (IsWindow(window))
            return false; // another thread's window: nothing changes
        if (Gate)
            routing::Detach(*Gate); // gone with its thread: what its windows held is ours to free
    }
    Detach();
    ReleaseGate();
    return true;
}

// The window is read from the gate, under its lock: the owner thread may be destroying it this
// moment, and writes this object only inside the calls the gate counts.
void Dialog::DestroyFromAnyThread()
{
    WindowHandle window = Window;
    if (Gate) {
        std::lock_guard<std::mutex> hold(Gate->Lock);
        window = Gate->Dialog;
    }
    if (!window || backend::IsWindowOfCallingThread(window)) {
        Destroy();
        return;
    }
    if (Gate)
        routing::Detach(*Gate); // forgets this object and the controls subclassed through it
    WndAccess::Forget(*this);
    ReleaseGate();
}

void Dialog::ReleaseGate()
{
    routing::Release(Gate);
    Gate = nullptr;
}

void Dialog::EndDialog(int /*result*/)
{
    if (Window)
        ShowWindow(Window, false);
}

LResult Dialog::WindowProc(uint32_t message, WParam w, LParam l)
{
    switch (message) {
    case msg::Command: {
        const int id = int(uint16_t(w & 0xFFFF));
        const int code = int(uint16_t((w >> 16) & 0xFFFF));
        if (id == kIdOk)
            OnOK();
        else if (id == kIdCancel)
            OnCancel();
        else
            OnCommand(id, code);
        return 0;
    }
    case msg::Close:
        OnClose();
        return 0;
    default:
        return Default(message, w, l);
    }
}

void Dialog::OnCommand(int id, int /*code*/)
{
    if (id == kIdOk)
        OnOK();
    else if (id == kIdCancel)
        OnCancel();
}

} // namespace platform
