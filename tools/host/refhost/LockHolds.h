#pragma once

// How long the plug-in holds HOST_LOCK, kept by the host for each instance: per thread and per host
// operation, the number of holds, the longest and the time in all. The table is fixed in size and
// written only where a hold begins and ends, under the mutex of the instance's lock depths that
// those moments take anyway, so keeping it neither allocates nor takes a lock of its own: a
// processing thread that locks between its blocks pays nothing more than before.
//
// Only one thread holds HOST_LOCK at a time, so one hold is in progress at most.

#include <cstdint>
#include <mutex>
#include <thread>

#include "ReferenceHost.h"

namespace refhost::detail {

// The clock holds are measured by (steady), in nanoseconds. Any thread.
int64_t LockClockNs();

class LockHoldTable {
public:
    // `guard` is the mutex every call but the constructor and destructor is made under.
    explicit LockHoldTable(std::mutex& guard);
    // Its figures join those of the instances gone (ProcessLockHolds).
    ~LockHoldTable();
    LockHoldTable(const LockHoldTable&) = delete;
    LockHoldTable& operator=(const LockHoldTable&) = delete;

    // The calling thread has the lock at its outermost HOST_LOCK since `sinceNs`, in the host's
    // operation `during` (with the parameter id `id` for SetParameter and GetParameter).
    void Began(ThreadRole role, const char* during, int32_t id, int64_t sinceNs);
    // The hold in progress counts from `nowNs` on (the host kept the lock for a while of its own).
    void Restart(int64_t nowNs)
    {
        if (Holding)
            SinceNs = nowNs;
    }
    // The hold in progress ends at `nowNs`: its length, or -1 when none was in progress.
    int64_t Ended(int64_t nowNs);
    LockHoldReport Report() const;
    void Clear();

    std::mutex& Guard() const { return Mutex; }

private:
    static constexpr int kThreads = 32;    // beyond this, threads share the last row
    static constexpr int kOperations = 48; // beyond this, operations share the last row
    static constexpr int kNameBytes = 64;

    struct Figures {
        uint64_t Holds = 0;
        int64_t LongestNs = 0;
        int64_t TotalNs = 0;
        void Add(int64_t ns);
    };
    struct ThreadRow {
        std::thread::id Thread;
        char Name[kNameBytes] = {};
        char LongestDuring[kNameBytes] = {};
        Figures Held;
    };
    struct OperationRow {
        char Name[kNameBytes] = {};
        Figures Held;
    };

    int ThreadRowOf(ThreadRole role);
    int OperationRowOf(const char* name);

    std::mutex& Mutex;

    ThreadRow Threads[kThreads];
    int ThreadRows = 0;
    int HostThreadsNamed = 0; // "host thread N", numbered in the order they first held the lock
    OperationRow Operations[kOperations];
    int OperationRows = 0;

    // The hold in progress.
    bool Holding = false;
    int64_t SinceNs = 0;
    int HolderRow = 0;
    char HeldDuring[kNameBytes] = {};
};

} // namespace refhost::detail
