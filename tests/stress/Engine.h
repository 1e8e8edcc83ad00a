#pragma once

// The host's engine: processing at full speed on the host's processing thread, blocks back to
// back, each under the host's lock, as the reference host runs them. A host stops its engine
// before it calls Stop and starts it again after Start, so no block runs on a stopped effect.

#include <atomic>
#include <condition_variable>
#include <mutex>

#include "ReferenceHost.h"
#include "Tally.h"
#include "Watchdog.h"

namespace stress {

class Engine {
public:
    // `beat` stands for the processing thread: marked after every block.
    Engine(refhost::Instance& host, Heartbeat& beat, Counts& counts) : Host(host), Beat(beat), Tallies(counts) {}

    // The engine's own thread: runs blocks whenever it is not held, until Finish.
    void Run();

    // Any host thread: ends the run after the block in progress and returns once no block runs;
    // no run begins until Release.
    void Hold();
    void Release();
    // Ends the run and Run.
    void Finish();

private:
    refhost::Instance& Host;
    Heartbeat& Beat;
    Counts& Tallies;

    // Guarded by Lock: the engine's state, as the transport and the engine's thread see it.
    std::mutex Lock;
    std::condition_variable Changed;
    bool Held = false;
    bool Finished = false;
    bool RunActive = false;

    // Read by the processing thread after each block: end the run there.
    std::atomic<bool> EndRun{false};
};

} // namespace stress
