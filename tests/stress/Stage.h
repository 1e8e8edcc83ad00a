#pragma once

// What every thread of the stress run shares: the hosted effect, its files, the counts, the
// engine, and the host's desks that keep its own unguarded state to one thread at a time.

#include <atomic>
#include <mutex>
#include <random>

#include "Engine.h"
#include "ReferenceHost.h"
#include "Samples.h"
#include "Tally.h"
#include "Watchdog.h"

namespace stress {

struct Stage {
    Stage(refhost::Instance& host, const Samples& files, Counts& tallies, Engine& processing, int32_t blockLength)
        : Host(host), Files(files), Tallies(tallies), Processing(processing), BlockLength(blockLength)
    {
    }

    refhost::Instance& Host;
    const Samples& Files;
    Counts& Tallies;
    Engine& Processing;
    const int32_t BlockLength; // the host's, as the pins it makes take it
    // Restores go through Instance::RestoreProject, which also writes the host's block length
    // and sample format while other threads read them; otherwise the same steps without those.
    bool RestoreThroughHost = false;

    // The reference host keeps its project chunks (saved, to load) unguarded: one save or
    // restore at a time, as a host loads or saves one project at a time. Guards LastSaved too.
    std::mutex ProjectDesk;
    refhost::Project LastSaved;
    bool HaveSaved = false;

    // Set once the run is over: every thread finishes what it does and returns.
    std::atomic<bool> Ending{false};
};

// A thread's own random numbers.
using Random = std::mt19937;

inline int Pick(Random& random, int count) { return std::uniform_int_distribution<int>(0, count - 1)(random); }
template <class T, size_t N> const T& PickOf(Random& random, const T (&items)[N]) { return items[Pick(random, int(N))]; }
template <class T> const T& PickOf(Random& random, const std::vector<T>& items) { return items[size_t(Pick(random, int(items.size())))]; }
inline bool Chance(Random& random, int percent) { return Pick(random, 100) < percent; }

} // namespace stress
