#include "ProcedureSpy.h"

#include <map>

#if defined(_WIN32)
#include <windows.h>
#else
#include "platform/headless/HeadlessWindows.h"
#endif

namespace dialogtest {

namespace {

using namespace platform;

// The spied windows, for the one procedure they share: the spy (null once it is gone) and the
// procedure the window had before it, kept until the window's last message.
struct Spied {
    ProcedureSpy* Spy = nullptr;
    void*         Previous = nullptr;
};
std::map<WindowHandle, Spied>& Spies()
{
    static std::map<WindowHandle, Spied> spies;
    return spies;
}

// Answers the procedure to pass the message on to; forgets the window at its last message.
void* Record(WindowHandle window, uint32_t message, WParam w)
{
    const auto found = Spies().find(window);
    if (found == Spies().end())
        return nullptr;
    const Spied spied = found->second;
    if (spied.Spy && (message == msg::KeyDown || message == msg::Char))
        spied.Spy->Keys.emplace_back(message, w);
    if (message == msg::NcDestroy)
        Spies().erase(found);
    return spied.Previous;
}

#if defined(_WIN32)
LRESULT CALLBACK SpyProc(HWND window, UINT message, WPARAM w, LPARAM l)
{
    void* previous = Record(window, message, w);
    return previous ? ::CallWindowProcA(reinterpret_cast<WNDPROC>(previous), window, message, w, l)
                    : ::DefWindowProcA(window, message, w, l);
}
#else
LResult SpyProc(WindowHandle window, uint32_t message, WParam w, LParam l)
{
    namespace hl = platform::headless;
    void* previous = Record(window, message, w);
    return previous ? hl::CallWindowProc(reinterpret_cast<hl::WindowProc>(previous), window, message, w, l)
                    : hl::CallClassProc(window, message, w, l);
}
#endif

} // namespace

bool ProcedureSpy::Install(WindowHandle window)
{
    if (!window || Spies().count(window))
        return false;
#if defined(_WIN32)
    void* previous = reinterpret_cast<void*>(
        ::SetWindowLongPtrA(HWND(window), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&SpyProc)));
#else
    void* previous = reinterpret_cast<void*>(platform::headless::SetWindowProc(window, &SpyProc));
#endif
    if (!previous)
        return false;
    Spies()[window] = {this, previous};
    return true;
}

// A window that outlives its spy goes on passing its messages to its previous procedure.
ProcedureSpy::~ProcedureSpy()
{
    for (auto& entry : Spies())
        if (entry.second.Spy == this)
            entry.second.Spy = nullptr;
}

} // namespace dialogtest
