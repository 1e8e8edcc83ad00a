// Interrupts on Windows: the console's control handler, which the system runs on a thread of its
// own.

#include <windows.h>

#include <atomic>

#include "../Interrupt.h"
#include "../OutputTestHooks.h"
#include "../TemporaryRegistry.h"

namespace refhost::cli {

namespace {

constexpr int kSignalInterrupt = 2;  // as SIGINT
constexpr int kSignalTerminate = 15; // as SIGTERM

std::atomic<int> Signalled{0};
std::atomic<bool> Installed{false};

// The files are open, shared for deletion: their names go now, the files with the last handle,
// at the latest when the process ends.
void RemoveInHandler(const char* path) { DeleteFileA(path); }

BOOL WINAPI OnConsoleEvent(DWORD event)
{
    const bool keyboard = event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT;
    int expected = 0;
    if (!Signalled.compare_exchange_strong(expected, keyboard ? kSignalInterrupt : kSignalTerminate)) {
        // The second interrupt: the system's handler ends the process.
        return FALSE;
    }
    temporaries::RemoveAll(RemoveInHandler);
    // Handled: after Ctrl-C the loop stops at the end of its block; after a closed console or an
    // ended session the system ends the process once this returns.
    return TRUE;
}

} // namespace

void InstallInterruptHandlers()
{
    if (Installed.exchange(true))
        return;
    SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}

bool InterruptRequested() { return Signalled.load(std::memory_order_relaxed) != 0; }

int InterruptSignal() { return Signalled.load(std::memory_order_relaxed); }

bool testhooks::RunConsoleHandler(unsigned long event) { return OnConsoleEvent(DWORD(event)) != FALSE; }

} // namespace refhost::cli
