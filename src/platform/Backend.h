#pragma once

// What the framework's common code (Window.cpp, Clock.cpp, App parts) needs from the backend
// underneath: the Win32 user interface (src/platform/win32) or the bridge to the headless window
// system (src/platform/native). Internal to the platform layer.

#include <cstdint>

#include "platform/Window.h"

namespace platform {

// The framework's access to the protected parts of its windows, for the backends.
struct WndAccess {
    static void Attach(Wnd& wnd, WindowHandle window) { wnd.Window = window; }
    static void*& PreviousProc(Wnd& wnd) { return wnd.PreviousProc; }
    static bool& Subclassed(Wnd& wnd) { return wnd.Subclassed; }
    // Forgets the window after it was destroyed: nothing to give back any more.
    static void Forget(Wnd& wnd)
    {
        wnd.Window = nullptr;
        wnd.PreviousProc = nullptr;
        wnd.Subclassed = false;
    }
    // The two steps of a dialog's creation, in the order the framework runs them.
    static bool InitDialog(Dialog& dialog)
    {
        dialog.DoDataExchange();
        return dialog.OnInitDialog();
    }
};

namespace backend {

// Creates `dialog`'s window: from the module's resource of tpl.Id, or from the description when
// `fromDescription` is set. Attaches and subclasses the dialog before DoDataExchange and
// OnInitDialog run (WndAccess::InitDialog). Owner thread.
bool CreateDialog(Dialog& dialog, const DialogTemplate& tpl, WindowHandle parent, bool fromDescription);

// Routes the messages of the window `wnd` wraps through wnd.WindowProc; remembers the previous
// procedure for Default. Undone by Unsubclass, or by the window's destruction.
bool Subclass(Wnd& wnd);
void Unsubclass(Wnd& wnd);
LResult CallPrevious(Wnd& wnd, uint32_t message, WParam w, LParam l);

// The system's millisecond tick.
uint32_t SystemTickMs();

} // namespace backend
} // namespace platform
