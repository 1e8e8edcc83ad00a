// Interrupts on Linux: the signal handlers.

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

#include "../Interrupt.h"
#include "../TemporaryRegistry.h"

namespace refhost::cli {

namespace {

std::atomic<int> Signalled{0};
std::atomic<bool> Installed{false};

static_assert(std::atomic<int>::is_always_lock_free, "the handler needs a lock-free flag");

void RemoveInHandler(const char* path) { (void)unlink(path); }

// Async-signal-safe throughout: atomics, unlink, signal and raise. errno is kept for the code
// the signal interrupted.
extern "C" void OnInterrupt(int number)
{
    const int savedErrno = errno;
    int expected = 0;
    if (!Signalled.compare_exchange_strong(expected, number)) {
        // The second interrupt: the default action, now.
        signal(number, SIG_DFL);
        raise(number);
        errno = savedErrno;
        return;
    }
    temporaries::RemoveAll(RemoveInHandler);
    errno = savedErrno;
}

} // namespace

void InstallInterruptHandlers()
{
    if (Installed.exchange(true))
        return;
    struct sigaction action = {};
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    // Interrupted reads and writes go on: the loop stops at the end of its block.
    action.sa_flags = SA_RESTART;
    for (int number : {SIGINT, SIGTERM, SIGHUP}) {
        // A signal ignored when the program started (nohup, a background job) stays ignored.
        struct sigaction previous = {};
        if (sigaction(number, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN)
            continue;
        sigaction(number, &action, nullptr);
    }
}

bool InterruptRequested() { return Signalled.load(std::memory_order_relaxed) != 0; }

int InterruptSignal() { return Signalled.load(std::memory_order_relaxed); }

} // namespace refhost::cli
