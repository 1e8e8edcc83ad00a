/*
 * On Windows, this creates an invisible window, makes it the dialog's owner and undoes both on
 * destruction, while elsewhere it creates nothing and Enabled is false.
 */
#include "HostOwnerWindow.h"

#if defined(_WIN32)
#include <windows.h>
#endif

namespace paramtest {

#if defined(_WIN32)

HostOwnerWindow::HostOwnerWindow(void* dialog) : Dialog(dialog)
{
    HWND host = CreateWindowExA(0, "STATIC", "Host", WS_OVERLAPPED, 0, 0, 100, 100, nullptr, nullptr,
                                GetModuleHandleA(nullptr), nullptr);
    // Without a window the dialog keeps its owner, and the destructor has nothing to undo.
    if (!host)
        return;
    // The owner of a pop-up window is what GetParent reports for it.
    SetWindowLongPtrA(static_cast<HWND>(Dialog), GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(host));
    Window = host;
}

HostOwnerWindow::~HostOwnerWindow()
{
    if (!Window)
        return;
    // Detached first, because destroying an owner also destroys the windows it owns, the dialog
    // included.
    SetWindowLongPtrA(static_cast<HWND>(Dialog), GWLP_HWNDPARENT, 0);
    DestroyWindow(static_cast<HWND>(Window));
}

bool HostOwnerWindow::Enabled() const { return Window && IsWindowEnabled(static_cast<HWND>(Window)); }

#else

HostOwnerWindow::HostOwnerWindow(void* dialog) : Dialog(dialog) {}
HostOwnerWindow::~HostOwnerWindow() = default;
bool HostOwnerWindow::Enabled() const { return false; }

#endif

} // namespace paramtest
