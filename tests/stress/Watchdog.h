#pragma once

// Turns a deadlock or a stuck thread into a failure. Every thread of the stress run owns one
// Heartbeat: it names what the thread is doing while it does it, and marks progress. A thread
// that is busy (names an operation) and makes no progress for the limit is stuck; the watchdog
// then prints every stuck thread with its operation, lets the caller print its summary, and
// ends the process, since a deadlocked thread can never be joined.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace stress {

class Heartbeat {
public:
    explicit Heartbeat(std::string name) : Name(std::move(name)) {}
    Heartbeat(const Heartbeat&) = delete;
    Heartbeat& operator=(const Heartbeat&) = delete;

    // The owning thread: it starts `operation` (a text that lives for the whole run).
    void Begin(const char* operation)
    {
        Finish();
        Started = NowMs();
        LastProgress.store(Started, std::memory_order_release);
        Operation.store(operation, std::memory_order_release);
    }
    // The owning thread: progress within a long operation (a block of a run).
    void Mark()
    {
        const int64_t now = NowMs();
        LongestGap = std::max(LongestGap, now - LastProgress.load(std::memory_order_relaxed));
        LastProgress.store(now, std::memory_order_release);
    }
    // The owning thread: idle until its next operation; an idle thread is never stuck.
    void End()
    {
        Finish();
        Operation.store(nullptr, std::memory_order_release);
    }
    // The owning thread, once it is idle for good: its longest operation and how long it took.
    const char* Longest() const { return LongestOperation; }
    int64_t LongestMs() const { return LongestDuration; }
    // ... and the longest time between two marks of one operation.
    int64_t LongestGapMs() const { return LongestGap; }

    // Any thread.
    const std::string& ThreadName() const { return Name; }
    const char* Doing() const { return Operation.load(std::memory_order_acquire); }
    int64_t MillisecondsSinceProgress() const { return NowMs() - LastProgress.load(std::memory_order_acquire); }

    static int64_t NowMs()
    {
        using namespace std::chrono;
        return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
    }

private:
    // The owning thread: the operation in progress ends.
    void Finish()
    {
        const char* operation = Operation.load(std::memory_order_relaxed);
        const int64_t duration = NowMs() - Started;
        if (operation && duration > LongestDuration) {
            LongestDuration = duration;
            LongestOperation = operation;
        }
    }

    const std::string Name;
    // Read by the watchdog.
    std::atomic<const char*> Operation{nullptr};
    std::atomic<int64_t> LastProgress{NowMs()};
    // The owning thread's own.
    int64_t Started = 0;
    const char* LongestOperation = nullptr;
    int64_t LongestDuration = 0;
    int64_t LongestGap = 0;
};

class Watchdog {
public:
    // `onStuck` runs on the watchdog's thread once stuck threads were printed (the summary);
    // the process then ends with `exitStatus`. `stacksFile`, when not empty: gdb writes every
    // thread's stack there first (natively, and only when it may attach).
    Watchdog(std::vector<Heartbeat*> beats, int64_t limitMs, std::function<void()> onStuck, int exitStatus,
             std::string stacksFile);
    ~Watchdog(); // stops watching
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

private:
    void Watch();
    void Fire(const std::vector<const Heartbeat*>& stuck);

    const std::vector<Heartbeat*> Beats;
    const int64_t LimitMs;
    const std::function<void()> OnStuck;
    const int ExitStatus;
    const std::string StacksFile;
    std::atomic<bool> Stopping{false};
    std::thread Thread;
};

} // namespace stress
