// The stream's read-ahead: its ring handed to the shared reader thread, and the stream's lookups.

#include "stream/ReadAhead.h"

#include <chrono>
#include <new>
#include <thread>

#include "stream/ReadAheadRing.h"
#include "stream/ReaderThread.h"

// Holds a ring only while the shared reader thread has it: Start prepares, attaches and then keeps
// it, Stop detaches and drops it. The lookups forward to the ring, and without one answer null, 0
// or -1. For a seek, Land comes before Moved, because the ring's move starts filling past the
// bytes a landing holds.
ReadAhead::~ReadAhead()
{
    Stop();
}

bool ReadAhead::Start(const platform::FileStream& file, int64_t dataStart, int64_t fileBytes, int64_t position)
{
    // Dropped first, so that a failed start leaves no earlier file's ring to answer lookups.
    Stop();
    std::shared_ptr<ReadAheadRing> ring;
    try {
        ring = std::make_shared<ReadAheadRing>();
    } catch (const std::bad_alloc&) {
        return false;
    }
    // Prepared before it is attached: the reader thread meets only a ring whose file, bounds and
    // position are set.
    if (!ring->Prepare(file, dataStart, fileBytes, position) || !ReaderThread::Shared().Attach(ring))
        return false;
    Ring = std::move(ring);
    return true;
}

void ReadAhead::Stop()
{
    if (!Ring)
        return;
    // Detach gets a bare pointer, so the ring stays held until it returns.
    ReaderThread::Shared().Detach(Ring.get());
    Ring.reset();
}

void ReadAhead::Wake()
{
    if (Ring)
        ReaderThread::Shared().Wake();
}

void ReadAhead::WakeReaders()
{
    ReaderThread::Shared().Wake();
}

SeekLanding ReadAhead::ReadLanding(int64_t offset) const
{
    SeekLanding landing;
    if (!Ring || offset < 0)
        return landing;
    landing.Bytes.reset(new (std::nothrow) uint8_t[kSeekLandingBytes]);
    if (!landing.Bytes)
        return landing;
    landing.From = offset;
    // Near the end fewer bytes come: at offset 250000 of a 300000-byte file, at most 50000 of the
    // 131072 asked.
    landing.Held = Ring->ReadForLanding(offset, landing.Bytes.get(), kSeekLandingBytes);
    return landing;
}

void ReadAhead::Land(SeekLanding& landing)
{
    if (Ring)
        Ring->Land(landing);
}

const uint8_t* ReadAhead::Take(int64_t offset, size_t bytes)
{
    return Ring ? Ring->Take(offset, bytes) : nullptr;
}

size_t ReadAhead::Copy(int64_t offset, void* buffer, size_t bytes)
{
    return Ring ? Ring->Copy(offset, static_cast<uint8_t*>(buffer), bytes) : 0;
}

int64_t ReadAhead::EndAtOrBefore(int64_t offset) const
{
    return Ring ? Ring->EndAtOrBefore(offset) : -1;
}

void ReadAhead::Moved(int64_t offset)
{
    if (Ring)
        Ring->MoveTo(offset);
}

bool ReadAhead::WaitFilledForTests(unsigned timeoutMs) const
{
    if (!Ring)
        return false;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!Ring->Satisfied()) {
        // Tested after the ring, so a timeout of 0 still looks once.
        if (std::chrono::steady_clock::now() >= until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}
