// The backend-independent part of the window framework: wrapping, subclassing and the dialog's
// default dispatch of commands.

#include "platform/Window.h"

#include "platform/Backend.h"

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
    if (!backend::Subclass(*this)) {
        Window = nullptr;
        return false;
    }
    return true;
}

void Wnd::Detach()
{
    if (Subclassed)
        backend::Unsubclass(*this);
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
        return backend::CallPrevious(*this, message, w, l);
    return Window ? SendMessage(Window, message, w, l) : 0;
}

// ---- Dialog ----

// A derived dialog has already been taken apart here, so only the framework's handling sees the
// window's last messages; the owner destroys the window earlier when it wants its own to run.
Dialog::~Dialog()
{
    Destroy();
}

bool Dialog::CreateModeless(const DialogTemplate& tpl, WindowHandle parent)
{
    if (Window)
        return false;
    return backend::CreateDialog(*this, tpl, parent, false);
}

bool Dialog::CreateModelessFromDescription(const DialogTemplate& tpl, WindowHandle parent)
{
    if (Window)
        return false;
    return backend::CreateDialog(*this, tpl, parent, true);
}

void Dialog::Destroy()
{
    WindowHandle window = Window;
    if (!window)
        return;
    DestroyWindow(window);
    // The window's last message let go of us already; this covers a window destroyed elsewhere.
    Detach();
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
