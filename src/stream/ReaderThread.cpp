// The module's readers: a few threads sharing the rings, each choosing the emptiest ring that no
// other is reading, reading without the lock, the last ending with the last ring.

#include "stream/ReaderThread.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <limits>
#include <mutex>
#include <new>
#include <vector>

#include "platform/ModuleThread.h"
#include "stream/ReadAhead.h"
#include "stream/ReadAheadRing.h"

namespace {

// How many reads may be in progress at once. One slow read (a network share's hiccup, a busy
// disk's seek) holds up only the thread that makes it, while the others keep the other rings
// full. Measured with 128 streams paced at real time (stereo, 16-bit, 48 kHz, 40 s) on a disk
// where every 8th read stalls 30 ms (tests/stream/ReadersSideBySide.cpp): one thread served about
// two thirds of what the streams took, so they read the file themselves 8230 times, the longest
// block 30 ms; two, four and eight threads made no such read, the longest block under 1 ms. Two
// leave a margin of a third at that rate, four of almost three (or room for twice the channels);
// more buy nothing from one disk and cost a stack and an idle look each, so four it is.
constexpr unsigned kMostReaders = 4;

std::atomic<unsigned> MostReaders{kMostReaders};

} // namespace

// What the threads and the streams share. Each thread holds a reference of its own, so that it
// can finish a read and leave after the module's object has gone.
struct ReaderThread::State {
    struct Served {
        std::shared_ptr<ReadAheadRing> Ring;
        bool BeingRead = false; // by one of the threads: a ring has one reader at a time
    };

    std::mutex Lock;                     // guards the rings and Readers
    std::condition_variable Looked;
    std::vector<Served> Rings;
    unsigned Readers = 0;                // threads serving the rings (or about to end)
    std::atomic<bool> Closing{false};    // the module's object has gone: end at the next look
    std::atomic<uint64_t> IdleLooks{0};  // looks that found nothing to read

    void Run();
    // Under Lock: a thread more, while fewer serve than the rings and the limit allow.
    void StartReaders(const std::shared_ptr<State>& self);
};

namespace {

void RunThread(void* context)
{
    // The thread's reference goes last, after the lock is released: it may be the state's last.
    std::unique_ptr<std::shared_ptr<ReaderThread::State>> held(static_cast<std::shared_ptr<ReaderThread::State>*>(context));
    (*held)->Run();
}

} // namespace

ReaderThread& ReaderThread::Shared()
{
    static ReaderThread shared;
    return shared;
}

ReaderThread::ReaderThread() : Held(std::make_shared<State>()) {}

// No lock: a thread ended by the process's exit may have died holding it.
ReaderThread::~ReaderThread()
{
    Held->Closing.store(true, std::memory_order_release);
    Held->Looked.notify_all();
}

void ReaderThread::State::StartReaders(const std::shared_ptr<State>& self)
{
    const size_t wanted = std::min<size_t>(MostReaders.load(std::memory_order_relaxed), Rings.size());
    while (Readers < wanted) {
        auto* reference = new (std::nothrow) std::shared_ptr<State>(self);
        if (!reference || !platform::StartModuleThread(&RunThread, reference)) {
            delete reference;
            return; // those that run serve every ring, more slowly
        }
        ++Readers;
    }
}

bool ReaderThread::Attach(const std::shared_ptr<ReadAheadRing>& ring)
{
    State& state = *Held;
    std::lock_guard<std::mutex> hold(state.Lock);
    try {
        state.Rings.push_back({ring, false});
    } catch (const std::bad_alloc&) {
        return false;
    }
    state.StartReaders(Held);
    state.Looked.notify_one();
    return true;
}

void ReaderThread::Detach(const ReadAheadRing* ring)
{
    State& state = *Held;
    std::shared_ptr<ReadAheadRing> leaving;
    {
        std::lock_guard<std::mutex> hold(state.Lock);
        auto found = std::find_if(state.Rings.begin(), state.Rings.end(),
                                  [ring](const State::Served& s) { return s.Ring.get() == ring; });
        if (found == state.Rings.end())
            return;
        leaving = std::move(found->Ring);
        state.Rings.erase(found);
        state.Looked.notify_all();
    }
    // The ring's memory goes here, outside the lock, unless a thread is reading into it.
}

void ReaderThread::Wake()
{
    Held->Looked.notify_one();
}

bool ReaderThread::Serving()
{
    std::lock_guard<std::mutex> hold(Held->Lock);
    return Held->Readers > 0;
}

uint64_t ReaderThread::IdleLooks() const
{
    return Held->IdleLooks.load(std::memory_order_relaxed);
}

void ReaderThread::SetMostReadersForTests(unsigned most)
{
    MostReaders.store(most > 0 ? most : kMostReaders, std::memory_order_relaxed);
}

void ReaderThread::State::Run()
{
    std::unique_lock<std::mutex> hold(Lock);
    for (;;) {
        if (Rings.empty() || Closing.load(std::memory_order_acquire) || platform::ModuleThreadsStopping()) {
            --Readers;
            return;
        }
        Served* emptiest = nullptr;
        int64_t least = std::numeric_limits<int64_t>::max();
        for (Served& served : Rings) {
            if (served.BeingRead)
                continue;
            const int64_t ahead = served.Ring->WantsFill();
            if (ahead >= 0 && ahead < least) {
                least = ahead;
                emptiest = &served;
            }
        }
        if (!emptiest) {
            IdleLooks.fetch_add(1, std::memory_order_relaxed);
            Looked.wait_for(hold, std::chrono::milliseconds(kReadAheadLookMs));
            continue;
        }
        emptiest->BeingRead = true;
        std::shared_ptr<ReadAheadRing> ring = emptiest->Ring;
        hold.unlock();
        ring->FillOnce();
        hold.lock();
        // Found again: the list may have changed meanwhile, and the ring may have left it.
        for (Served& served : Rings)
            if (served.Ring == ring)
                served.BeingRead = false;
        // A ring detached during the read is freed here, on this thread, outside the lock.
        if (ring.use_count() == 1) {
            hold.unlock();
            ring.reset();
            hold.lock();
        }
    }
}
