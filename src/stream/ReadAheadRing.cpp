// One stream's read-ahead memory: the consumer's lookups and moves, the reader's fills.

#include "stream/ReadAheadRing.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "stream/ReadAhead.h"

namespace {

constexpr uint64_t kRingBytes = kReadAheadRingBytes;
static_assert(kReadAheadRingBytes < (1u << 30) && kReadAheadStartBytes < (1u << 30) && kSeekLandingBytes < (1u << 30),
              "the pieces of memory are counted in 32 bits");

} // namespace

ReadAheadRing::~ReadAheadRing()
{
    delete[] Data;
    delete[] Start;
    delete[] Landing;
}

uint32_t ReadAheadRing::ReadForLanding(int64_t offset, uint8_t* to, size_t bytes) const
{
    if (offset < 0 || uint64_t(offset) >= FileEnd)
        return 0;
    const uint32_t wanted = uint32_t(std::min<uint64_t>(bytes, FileEnd - uint64_t(offset)));
    uint32_t held = 0;
    while (held < wanted) {
        const int64_t got = File.ReadAt(offset + held, to + held, wanted - held);
        if (got <= 0)
            break;
        held += uint32_t(got);
    }
    return held;
}

void ReadAheadRing::Land(SeekLanding& landing)
{
    uint8_t* const old = Landing;
    const uint64_t oldFrom = LandingFrom, oldTo = LandingTo;
    if (landing.Bytes && landing.Held > 0 && landing.From >= 0 && uint64_t(landing.From) < FileEnd) {
        Landing = landing.Bytes.release();
        LandingFrom = uint64_t(landing.From);
        LandingTo = LandingFrom + std::min<uint64_t>(landing.Held, FileEnd - LandingFrom);
    } else {
        Landing = nullptr;
        LandingFrom = LandingTo = 0;
    }
    landing.Bytes.reset(old);
    landing.From = int64_t(oldFrom);
    landing.Held = uint32_t(oldTo - oldFrom);
}

bool ReadAheadRing::Prepare(const platform::FileStream& file, int64_t dataStart, int64_t fileBytes, int64_t position)
{
    if (fileBytes < 0 || uint64_t(fileBytes) > kLargestFileBytes || dataStart < 0 || position < 0)
        return false;
    if (!File.DuplicateOf(file.Handle()))
        return false;
    Data = new (std::nothrow) uint8_t[kReadAheadRingBytes];
    Start = new (std::nothrow) uint8_t[kReadAheadStartBytes];
    if (!Data || !Start)
        return false;
    FileEnd = uint64_t(fileBytes);
    StartFrom = uint64_t(std::min<int64_t>(dataStart, fileBytes));
    // The start of the data, read here on the opening thread: the stream's first block and every
    // rewind of a looping stream come from it. A read that fails or comes short holds less.
    const uint32_t wanted = uint32_t(std::min<uint64_t>(kReadAheadStartBytes, FileEnd - StartFrom));
    uint32_t held = 0;
    while (held < wanted) {
        const int64_t got = File.ReadAt(int64_t(StartFrom + held), Start + held, wanted - held);
        if (got <= 0)
            break;
        held += uint32_t(got);
    }
    StartTo = StartFrom + held;
    MoveTo(position);
    return true;
}

// ---- Consumer ----

const uint8_t* ReadAheadRing::Take(int64_t offset, size_t bytes)
{
    if (offset < 0 || bytes == 0)
        return nullptr;
    const uint64_t from = uint64_t(offset), to = from + bytes;
    if (from >= StartFrom && to <= StartTo)
        return Start + (from - StartFrom);
    if (Landing && from >= LandingFrom && to <= LandingTo)
        return Landing + (from - LandingFrom);
    const uint64_t word = Fill.load(std::memory_order_acquire);
    const uint64_t released = Released.load(std::memory_order_relaxed);
    if (GenerationOf(word) != Generation || from < Base || from < released || to > FillOf(word))
        return nullptr;
    const uint64_t index = from % kRingBytes;
    if (index + bytes > kRingBytes)
        return nullptr; // wraps round: Copy puts it together
    // What lies before the block is done with; the block itself stays until the next call.
    Released.store(from, std::memory_order_release);
    return Data + index;
}

size_t ReadAheadRing::Copy(int64_t offset, uint8_t* to, size_t bytes)
{
    if (offset < 0 || bytes == 0 || !to)
        return 0;
    uint64_t at = uint64_t(offset);
    size_t done = 0;
    if (at >= StartFrom && at < StartTo) {
        const size_t part = size_t(std::min<uint64_t>(bytes, StartTo - at));
        std::memcpy(to, Start + (at - StartFrom), part);
        done += part;
        at += part;
    }
    if (Landing && done < bytes && at >= LandingFrom && at < LandingTo) {
        const size_t part = size_t(std::min<uint64_t>(bytes - done, LandingTo - at));
        std::memcpy(to + done, Landing + (at - LandingFrom), part);
        done += part;
        at += part;
    }
    if (done == bytes)
        return done;
    const uint64_t word = Fill.load(std::memory_order_acquire);
    const uint64_t released = Released.load(std::memory_order_relaxed);
    const uint64_t fill = FillOf(word);
    if (GenerationOf(word) != Generation || at < Base || at < released)
        return done;
    if (at >= fill) {
        // The stream has got ahead of the reader (a disk slower than playback for a while) and
        // reads on by itself: the reader skips what lies behind and fills from here.
        if (at <= FileEnd)
            Released.store(at, std::memory_order_release);
        return done;
    }
    const size_t part = size_t(std::min<uint64_t>(bytes - done, fill - at));
    const size_t index = size_t(at % kRingBytes);
    const size_t first = std::min(part, size_t(kRingBytes) - index);
    std::memcpy(to + done, Data + index, first);
    std::memcpy(to + done + first, Data, part - first);
    Released.store(at + part, std::memory_order_release);
    return done + part;
}

int64_t ReadAheadRing::EndAtOrBefore(int64_t offset) const
{
    if (offset < 0)
        return -1;
    if (uint64_t(offset) >= FileEnd)
        return int64_t(FileEnd);
    const uint64_t word = Fill.load(std::memory_order_acquire);
    if (GenerationOf(word) == Generation && EndedIn(word) && uint64_t(offset) >= FillOf(word)
        && uint64_t(offset) >= Base)
        return int64_t(FillOf(word));
    return -1;
}

// A landing never starts before the start of the data (seeks land on frames), but one may start
// inside it and reach beyond it: a seek near the start.
uint64_t ReadAheadRing::HeldInMemoryFrom(uint64_t at) const
{
    if (at >= StartFrom && at < StartTo)
        at = StartTo;
    if (Landing && at >= LandingFrom && at < LandingTo)
        at = LandingTo;
    return at;
}

// A new generation: whatever the reader delivers for the old position is refused. A move into the
// start of the data, or into a seek's landing, is served from them, and the ring fills from where
// they end together: the reader's first read after a seek goes to the bytes the stream will want
// first from the ring, never to bytes it already holds.
void ReadAheadRing::MoveTo(int64_t offset)
{
    const uint64_t at = uint64_t(std::clamp<int64_t>(offset, 0, int64_t(FileEnd)));
    const uint64_t base = HeldInMemoryFrom(at);
    Generation = (Generation + 1) & kGenerationMask;
    Base = base;
    // Released first: a reader that sees the new generation sees the new release with it.
    Released.store(base, std::memory_order_release);
    Fill.store(Word(Generation, base, false), std::memory_order_release);
}

// ---- Reader thread ----

int64_t ReadAheadRing::WantsFill() const
{
    const uint64_t word = Fill.load(std::memory_order_acquire);
    if (EndedIn(word))
        return -1;
    const uint64_t fill = FillOf(word);
    const uint64_t released = Released.load(std::memory_order_acquire);
    const uint64_t from = std::max(fill, released);
    if (from >= FileEnd)
        return -1;
    const uint64_t ahead = fill > released ? fill - released : 0;
    const uint64_t space = kRingBytes - ahead;
    const uint64_t wanted = std::min<uint64_t>(kReadAheadChunkBytes, FileEnd - from);
    return space >= wanted ? int64_t(ahead) : -1;
}

void ReadAheadRing::FillOnce()
{
    uint64_t word = Fill.load(std::memory_order_acquire);
    if (EndedIn(word))
        return;
    const uint32_t generation = GenerationOf(word);
    uint64_t fill = FillOf(word);
    const uint64_t released = Released.load(std::memory_order_acquire);
    if (released > fill) {
        // The consumer read past the fill by itself: nothing behind it is wanted any more.
        const uint64_t skipped = Word(generation, released, false);
        if (!Fill.compare_exchange_strong(word, skipped, std::memory_order_acq_rel, std::memory_order_relaxed))
            return;
        word = skipped;
        fill = released;
    }
    if (fill >= FileEnd)
        return;
    const uint64_t space = kRingBytes - (fill - released);
    const uint64_t index = fill % kRingBytes;
    const uint64_t bytes = std::min({uint64_t(kReadAheadChunkBytes), space, FileEnd - fill, kRingBytes - index});
    if (bytes == 0)
        return;
    // The read runs without any lock; the consumer may move meanwhile, and then the chunk is not
    // delivered (the compare-and-swap below fails on the new generation).
    const int64_t got = File.ReadAt(int64_t(fill), Data + index, size_t(bytes));
    const uint64_t delivered = got > 0 ? fill + uint64_t(got) : fill;
    Fill.compare_exchange_strong(word, Word(generation, delivered, got <= 0), std::memory_order_release,
                                 std::memory_order_relaxed);
}
