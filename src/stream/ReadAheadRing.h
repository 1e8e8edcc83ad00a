#pragma once

// One stream's read-ahead memory, shared by the stream (the consumer) and the reader thread (the
// producer): the start of the data, read once, and a ring of the bytes from the stream's position
// on. The ring is addressed by file offset: it holds the file's bytes [Base, end of fill), each at
// index offset % kReadAheadRingBytes; the consumer releases what it is done with, and the reader
// fills the space released.
//
// A seek starts a new generation. The generation and the end of the fill share one atomic word,
// which the reader advances only by a compare-and-swap against the word it read before its read:
// a chunk read for an old position, or for the old file, is never delivered. The consumer reads
// only bytes the current generation delivered, and one reader at a time fills a ring (the reader
// threads hand a ring from one to the next under their lock), so the memory a stale read writes
// into holds nothing the consumer reads.
//
// The fill word holds the end of the fill in its low 40 bits (files up to 1 TiB; a larger one is not
// read ahead, and its stream reads the file itself), bit 40 says that the file ended there for the
// reader (a failed or unexpectedly empty read), and the 23 bits above count the generation. The
// count wraps; a stale compare-and-swap would need 2^23 moves of the consumer during one read, and
// then to meet the very fill it started from.

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "platform/FileStream.h"

struct SeekLanding;

class ReadAheadRing {
public:
    // The largest file whose offsets the fill word holds.
    static constexpr uint64_t kLargestFileBytes = (uint64_t(1) << 40) - 1;

    ReadAheadRing() = default;
    ~ReadAheadRing();
    ReadAheadRing(const ReadAheadRing&) = delete;
    ReadAheadRing& operator=(const ReadAheadRing&) = delete;

    // Opening thread, before the reader sees the ring: a handle of its own on `file`, the memory,
    // and the start of the data read. False when the memory or the handle cannot be had.
    bool Prepare(const platform::FileStream& file, int64_t dataStart, int64_t fileBytes, int64_t position);

    // Any thread: a read for a seek's landing through the reader's handle (reads at explicit
    // offsets never disturb the reader's). The bytes read, 0 when none.
    uint32_t ReadForLanding(int64_t offset, uint8_t* to, size_t bytes) const;

    // ---- Consumer: the stream's reads, serialised as the stream is ----
    // Before a seek to `landing.From`: its bytes are served from then on, and a move into them
    // fills the ring from where they end. The landing replaced goes back into `landing`.
    void Land(SeekLanding& landing);
    const uint8_t* Take(int64_t offset, size_t bytes);
    size_t Copy(int64_t offset, uint8_t* to, size_t bytes);
    int64_t EndAtOrBefore(int64_t offset) const;
    void MoveTo(int64_t offset);

    // ---- Reader threads: one at a time ----
    // The bytes ahead of the consumer, when the ring wants filling; -1 when it is full, holds the
    // rest of the file, or its reads have ended.
    int64_t WantsFill() const;
    // One read of at most a chunk into the space released, delivered unless the consumer moved
    // meanwhile.
    void FillOnce();

    // Any thread: as full as the reader makes it (see WantsFill).
    bool Satisfied() const { return WantsFill() < 0; }
    // Tests, any thread: the bytes the ring holds from the consumer's position on.
    uint64_t HeldAheadForTests() const
    {
        const uint64_t fill = FillOf(Fill.load(std::memory_order_acquire));
        const uint64_t released = Released.load(std::memory_order_acquire);
        return fill > released ? fill - released : 0;
    }

private:
    static constexpr uint64_t kFillMask = kLargestFileBytes;
    static constexpr uint64_t kEnded = uint64_t(1) << 40;
    static constexpr unsigned kGenerationShift = 41;
    static constexpr uint32_t kGenerationMask = (uint32_t(1) << (64 - kGenerationShift)) - 1;
    static uint64_t Word(uint32_t generation, uint64_t fill, bool ended)
    {
        return (uint64_t(generation & kGenerationMask) << kGenerationShift) | (fill & kFillMask) | (ended ? kEnded : 0);
    }
    static uint64_t FillOf(uint64_t word) { return word & kFillMask; }
    static uint32_t GenerationOf(uint64_t word) { return uint32_t(word >> kGenerationShift); }
    static bool EndedIn(uint64_t word) { return (word & kEnded) != 0; }
    // Where the memory the consumer holds besides the ring (the start of the data, the landing)
    // covers the file from `at` on without a gap, or `at` when it holds nothing there.
    uint64_t HeldInMemoryFrom(uint64_t at) const;

    // Fixed from Prepare on.
    platform::FileHandle File; // the reader's own handle, closed with the ring
    uint8_t* Data = nullptr;   // kReadAheadRingBytes
    uint8_t* Start = nullptr;  // the start of the data: [StartFrom, StartTo)
    uint64_t StartFrom = 0, StartTo = 0;
    uint64_t FileEnd = 0;      // the file's size at the opening

    // The consumer's own.
    uint8_t* Landing = nullptr; // the bytes of the last prepared seek: [LandingFrom, LandingTo)
    uint64_t LandingFrom = 0, LandingTo = 0;
    uint32_t Generation = 0;   // below 2^23, as the fill word holds it
    uint64_t Base = 0;         // where the current generation's fill began

    // Shared: the generation, the end of its fill and whether the file ended there (the reader's,
    // by compare-and-swap; the consumer's when it moves), and how far the consumer has let go.
    std::atomic<uint64_t> Fill{0};
    std::atomic<uint64_t> Released{0};
    static_assert(std::atomic<uint64_t>::is_always_lock_free, "the fill word and the release are lock-free atomics");
};
