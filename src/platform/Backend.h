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
    static DialogGate* Gate(Dialog& dialog) { return dialog.Gate; }
};

namespace backend {

// Creates `dialog`'s window: from the module's resource of tpl.Id, or from the description when
// `fromDescription` is set. The dialog procedure hands WM_INITDIALOG to BeginDialog (Routing.h).
// Owner thread.
bool CreateDialog(Dialog& dialog, const DialogTemplate& tpl, WindowHandle parent, bool fromDescription);

// Pointers kept with a window by name (the system's window properties).
bool  SetProperty(WindowHandle window, const char* name, void* value);
void* GetProperty(WindowHandle window, const char* name);
void* RemoveProperty(WindowHandle window, const char* name); // answers the value it took away

// Window procedures, as opaque pointers. The routing procedure hands every message to
// RouteMessage (Routing.h).
void*   RoutingProcedure();
void*   GetProcedure(WindowHandle window);
void*   SetProcedure(WindowHandle window, void* proc); // answers the previous one, null on failure
LResult CallProcedure(void* proc, WindowHandle window, uint32_t message, WParam w, LParam l);
// The system's default handling, for a window whose previous procedure is unknown.
LResult DefaultProcedure(WindowHandle window, uint32_t message, WParam w, LParam l);

// Whether the calling thread owns the window (false when there is no window).
bool IsWindowOfCallingThread(WindowHandle window);

// The system's millisecond tick, and the most it moves in one step.
uint32_t SystemTickMs();
uint32_t SystemTickStepMs();

} // namespace backend
} // namespace platform
