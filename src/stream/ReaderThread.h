#pragma once

// The module's one reader thread, shared by every open stream's read-ahead: it fills the emptiest
// ring first, one chunk at a time, and looks again every few milliseconds or when woken. It is
// started with the first ring and ends when the last has gone.
//
// Threads: Attach, Detach and Wake run on host or dialog threads, never on the processing thread
// (the lock they take is held by the reader only while it chooses a ring, never during a read).

#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

class ReadAheadRing;

class ReaderThread {
public:
    // The module's; never destroyed, so that the thread may outlive every other object.
    static ReaderThread& Shared();

    // Serves `ring` from now on, starting the thread when none runs. False when it cannot be
    // listed (no memory); a ring whose thread cannot be started stays listed and unfilled.
    bool Attach(const std::shared_ptr<ReadAheadRing>& ring);
    // Serves `ring` no more. Never waits for a read in progress: the thread holds the ring it
    // reads into until the read returns.
    void Detach(const ReadAheadRing* ring);
    // Looks at the rings now.
    void Wake();
    // Whether a thread serves rings (it ends soon after the last has gone).
    bool Serving();

private:
    ReaderThread() = default;
    static void Body(void* self);
    void Run();

    std::mutex Lock;                     // guards what follows
    std::condition_variable Looked;
    std::vector<std::shared_ptr<ReadAheadRing>> Rings;
    bool Running = false;                // a thread serves the rings (or is about to end)
};
