// The shared reader thread: choosing the emptiest ring, reading without the lock, ending with the
// last ring.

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

// What the thread and the streams share. The thread holds a reference of its own, so that it can
// finish a read and leave after the module's object has gone.
struct ReaderThread::State {
    std::mutex Lock;                     // guards the rings and Running
    std::condition_variable Looked;
    std::vector<std::shared_ptr<ReadAheadRing>> Rings;
    bool Running = false;                // a thread serves the rings (or is about to end)
    std::atomic<bool> Closing{false};    // the module's object has gone: end at the next look

    void Run();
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
    Held->Looked.notify_one();
}

bool ReaderThread::Attach(const std::shared_ptr<ReadAheadRing>& ring)
{
    State& state = *Held;
    std::lock_guard<std::mutex> hold(state.Lock);
    try {
        state.Rings.push_back(ring);
    } catch (const std::bad_alloc&) {
        return false;
    }
    if (!state.Running) {
        auto* reference = new (std::nothrow) std::shared_ptr<State>(Held);
        state.Running = reference && platform::StartModuleThread(&RunThread, reference);
        if (!state.Running)
            delete reference;
    }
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
                                  [ring](const std::shared_ptr<ReadAheadRing>& r) { return r.get() == ring; });
        if (found == state.Rings.end())
            return;
        leaving = std::move(*found);
        state.Rings.erase(found);
        state.Looked.notify_one();
    }
    // The ring's memory goes here, outside the lock, unless the thread is reading into it.
}

void ReaderThread::Wake()
{
    Held->Looked.notify_one();
}

bool ReaderThread::Serving()
{
    std::lock_guard<std::mutex> hold(Held->Lock);
    return Held->Running;
}

void ReaderThread::State::Run()
{
    std::unique_lock<std::mutex> hold(Lock);
    for (;;) {
        if (Rings.empty() || Closing.load(std::memory_order_acquire) || platform::ModuleThreadsStopping()) {
            Running = false;
            return;
        }
        std::shared_ptr<ReadAheadRing> emptiest;
        int64_t least = std::numeric_limits<int64_t>::max();
        for (const std::shared_ptr<ReadAheadRing>& ring : Rings) {
            const int64_t ahead = ring->WantsFill();
            if (ahead >= 0 && ahead < least) {
                least = ahead;
                emptiest = ring;
            }
        }
        if (!emptiest) {
            Looked.wait_for(hold, std::chrono::milliseconds(kReadAheadLookMs));
            continue;
        }
        hold.unlock();
        emptiest->FillOnce();
        // A ring detached during the read is freed here, on this thread.
        emptiest.reset();
        hold.lock();
    }
}
