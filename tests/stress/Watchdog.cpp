/*
 * Polls the heartbeats from a thread of its own and ends the process once one has been busy too
 * long. Watch collects the stuck ones and hands them to Fire, which reports and does not return.
 * The heartbeats are held by pointer and must outlive the watchdog.
 */
#include "Watchdog.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#if !defined(_WIN32)
#include <unistd.h>
#endif

namespace stress {

// Thread is the last member declared, so all that Watch reads is initialized before it starts.
Watchdog::Watchdog(std::vector<Heartbeat*> beats, int64_t limitMs, std::function<void()> onStuck, int exitStatus,
                   std::string stacksFile)
    : Beats(std::move(beats)), LimitMs(limitMs), OnStuck(std::move(onStuck)), ExitStatus(exitStatus),
      StacksFile(std::move(stacksFile)), Thread([this] { Watch(); })
{
}

Watchdog::~Watchdog()
{
    // Set before the join, which would otherwise wait forever. Watch may first finish its sleep of
    // 100 ms.
    Stopping = true;
    Thread.join();
}

// The watchdog's thread.
void Watchdog::Watch()
{
    while (!Stopping.load()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        std::vector<const Heartbeat*> stuck;
        // With a limit of 5000, a gap of 5000 ms still passes and 5001 is stuck. Begin stores the
        // time before the name, so a new operation seen here is not measured from an older one's
        // progress.
        for (const Heartbeat* beat : Beats)
            if (beat->Doing() && beat->MillisecondsSinceProgress() > LimitMs)
                stuck.push_back(beat);
        if (!stuck.empty())
            Fire(stuck);
    }
}

void Watchdog::Fire(const std::vector<const Heartbeat*>& stuck)
{
    std::fprintf(stdout, "\nDEADLOCK: %zu thread(s) made no progress for %.1f s:\n", stuck.size(), LimitMs / 1000.0);
    for (const Heartbeat* beat : stuck) {
        // Read anew, as the thread may have gone idle since Watch looked.
        const char* doing = beat->Doing();
        std::fprintf(stdout, "  %-12s in %s for %.1f s\n", beat->ThreadName().c_str(), doing ? doing : "(done now)",
                     beat->MillisecondsSinceProgress() / 1000.0);
    }
    // The others, with how long their calls have gone without progress: a deadlock that has
    // just begun shows there too.
    std::fprintf(stdout, "the others:\n");
    for (const Heartbeat* beat : Beats) {
        bool isStuck = false;
        for (const Heartbeat* s : stuck)
            isStuck = isStuck || s == beat;
        if (isStuck)
            continue;
        const char* doing = beat->Doing();
        if (doing)
            std::fprintf(stdout, "  %-12s in %s for %.1f s\n", beat->ThreadName().c_str(), doing,
                         beat->MillisecondsSinceProgress() / 1000.0);
        else
            std::fprintf(stdout, "  %-12s idle\n", beat->ThreadName().c_str());
    }
    // Gets the report out before gdb and the callback run, which may take long.
    std::fflush(stdout);
#if !defined(_WIN32)
    if (!StacksFile.empty()) {
        // Where each thread waits, for the report.
        const std::string command = "gdb -p " + std::to_string(::getpid()) +
                                    " -batch -nx -ex 'set pagination off' -ex 'thread apply all bt' >'" +
                                    StacksFile + "' 2>&1";
        if (std::system(command.c_str()) == 0)
            std::fprintf(stdout, "stacks of all threads: %s\n", StacksFile.c_str());
    }
#endif
    if (OnStuck)
        OnStuck();
    // _Exit runs no destructors or exit handlers and need not flush, so the streams are flushed by
    // hand.
    std::fflush(stdout);
    std::fflush(stderr);
    // The stuck threads hold locks that no destructor could take: leave at once.
    std::_Exit(ExitStatus);
}

} // namespace stress
