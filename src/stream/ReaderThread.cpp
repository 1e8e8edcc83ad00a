// The shared reader thread: choosing the emptiest ring, reading without the lock, ending with the
// last ring.

#include "stream/ReaderThread.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <limits>
#include <new>

#include "platform/ModuleThread.h"
#include "stream/ReadAhead.h"
#include "stream/ReadAheadRing.h"

ReaderThread& ReaderThread::Shared()
{
    static ReaderThread* const shared = new ReaderThread;
    return *shared;
}

bool ReaderThread::Attach(const std::shared_ptr<ReadAheadRing>& ring)
{
    std::lock_guard<std::mutex> hold(Lock);
    try {
        Rings.push_back(ring);
    } catch (const std::bad_alloc&) {
        return false;
    }
    if (!Running)
        Running = platform::StartModuleThread(&ReaderThread::Body, this);
    Looked.notify_one();
    return true;
}

void ReaderThread::Detach(const ReadAheadRing* ring)
{
    std::shared_ptr<ReadAheadRing> leaving;
    {
        std::lock_guard<std::mutex> hold(Lock);
        auto found = std::find_if(Rings.begin(), Rings.end(),
                                  [ring](const std::shared_ptr<ReadAheadRing>& r) { return r.get() == ring; });
        if (found == Rings.end())
            return;
        leaving = std::move(*found);
        Rings.erase(found);
        Looked.notify_one();
    }
    // The ring's memory goes here, outside the lock, unless the thread is reading into it.
}

void ReaderThread::Wake()
{
    Looked.notify_one();
}

bool ReaderThread::Serving()
{
    std::lock_guard<std::mutex> hold(Lock);
    return Running;
}

void ReaderThread::Body(void* self)
{
    static_cast<ReaderThread*>(self)->Run();
}

void ReaderThread::Run()
{
    std::unique_lock<std::mutex> hold(Lock);
    for (;;) {
        if (Rings.empty() || platform::ModuleThreadsStopping()) {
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
