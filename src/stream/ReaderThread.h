#pragma once

// The module's readers, shared by every open stream's read-ahead: a few threads (one per ring, up
// to a small limit), so that one slow read holds up no other ring. Each fills the emptiest ring
// that no other thread is reading, one chunk at a time, and looks again every few milliseconds or
// when woken. They start with the rings and end when the last has gone.
//
// Threads: Attach, Detach and Wake run on host or dialog threads, never on the processing thread
// (the lock they take is held by the reader only while it chooses a ring, never during a read).

#include <memory>

class ReadAheadRing;

class ReaderThread {
public:
    // The module's. Its state lives on while its thread runs: going at the module's unloading, it
    // tells the thread to end at its next look and never waits for it.
    static ReaderThread& Shared();
    ~ReaderThread();
    ReaderThread(const ReaderThread&) = delete;
    ReaderThread& operator=(const ReaderThread&) = delete;

    // Serves `ring` from now on, starting the thread when none runs. False when it cannot be
    // listed (no memory); a ring whose thread cannot be started stays listed and unfilled.
    bool Attach(const std::shared_ptr<ReadAheadRing>& ring);
    // Serves `ring` no more. Never waits for a read in progress: the thread holds the ring it
    // reads into until the read returns.
    void Detach(const ReadAheadRing* ring);
    // Looks at the rings now.
    void Wake();
    // Whether a thread serves rings (they end soon after the last has gone).
    bool Serving();
    // Looks of the threads that found no ring to fill, since the module loaded: how many looks a
    // refill waited for, as tests see it. Any thread.
    uint64_t IdleLooks() const;
    // Tests and measurements: at most `most` threads from the next ring attached on (0: the
    // module's own limit). Threads already running stay.
    static void SetMostReadersForTests(unsigned most);

    struct State;

private:
    ReaderThread();
    std::shared_ptr<State> Held; // shared with the running thread
};
