#pragma once

// Reading ahead of the open stream, so that a block never waits on the disk. The start of the
// data is read when the stream opens and stays in memory (a looping stream's rewind lands there);
// a ring holds the bytes that follow the stream's position, kept full by one background reader
// thread that the module's streams share. The stream asks the read-ahead for each block before it
// reads the file itself (platform::ReadSource); a block the ring does not hold yet (the first
// after a seek, or one a slow disk has not delivered) is read from the file as before.
//
// Threads: Start, Stop and Wake run while no block runs (the host's lock held, or the host's Start
// and Stop); the ReadSource calls run where the stream is read (the processing thread, or while
// no block runs). The processing thread's calls take no lock, make no system call and never
// allocate; the reader thread reads at explicit offsets through a handle of its own.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/FileStream.h"

// The ring: three quarters of a MiB. At the heaviest stream a player meets in real time (eight
// 16-bit channels at 48 kHz, 768 KB/s) that is a second of sound, enough to ride out a seek of a
// spinning disk, a stalled USB stick or a network share's hiccup; a stereo 16-bit stream holds
// four seconds. With the start of the data and the stream's own buffer one open stream holds
// about 1.1 MiB besides its block buffer.
constexpr size_t kReadAheadRingBytes = 768 * 1024;
// The start of the data kept in memory: a looping stream's rewind is served from it while the
// reader refills the ring behind it (a quarter of a second of the heaviest stream, more than one
// stalled read of a slow disk at eight times real time).
constexpr size_t kReadAheadStartBytes = 256 * 1024;
// One read of the reader thread: large enough that a read's fixed cost is spread over many blocks,
// small enough that the emptiest of several rings is served again soon.
constexpr size_t kReadAheadChunkBytes = 64 * 1024;
// How often the reader looks at the rings when nothing wakes it: the processing thread never wakes
// it (that would be a system call), so consumption is seen at the next look. At eight times the
// heaviest real-time rate a look's interval drains 25 KB of the ring.
constexpr unsigned kReadAheadLookMs = 4;

// The bytes a seek lands on, read ahead of the seek by the thread that asks for it (a read of the
// disk may take long; the thread that seeks can wait, Process cannot). From the seek on the ring
// fills from where they end, and the block after the seek is served from them.
constexpr size_t kSeekLandingBytes = 128 * 1024;
struct SeekLanding {
    std::unique_ptr<uint8_t[]> Bytes;
    int64_t  From = 0;
    uint32_t Held = 0; // fewer than asked at the end of the file or when the read came short
};

class ReadAheadRing;

class ReadAhead final : public platform::ReadSource {
public:
    ReadAhead() = default;
    ~ReadAhead() override; // stops
    ReadAhead(const ReadAhead&) = delete;
    ReadAhead& operator=(const ReadAhead&) = delete;

    // No block runs. Reads ahead of `file` (open; its size `fileBytes` taken at the opening), whose
    // sound starts at `dataStart` and whose next read is at `position`: reads the start of the data
    // now and hands the ring to the reader thread. False, nothing held, when the memory cannot be
    // had or the file is larger than the ring addresses (ReadAheadRing::kLargestFileBytes, 1 TiB);
    // the stream then reads the file itself.
    bool Start(const platform::FileStream& file, int64_t dataStart, int64_t fileBytes, int64_t position);
    // No block runs. Lets go of the ring; never waits for the reader, which frees it when a read it
    // has in progress returns.
    void Stop();
    bool Running() const { return Ring != nullptr; }

    // No block runs, on a host or dialog thread, after a seek there: the reader looks at once
    // instead of at its next round.
    void Wake();
    // Any thread but the processing thread, after the host's lock is released: the same for every
    // stream's readers, for a seek installed under the lock without a wake.
    static void WakeReaders();

    // Any thread, no lock: the bytes at `offset` for a seek there, read through the reader's
    // handle. Nothing held when nothing reads ahead, the memory cannot be had or the read fails.
    SeekLanding ReadLanding(int64_t offset) const;
    // No block runs, just before the seek to `landing.From`: the landing is served from then on;
    // the one it replaces goes back into `landing`, to be freed after the lock.
    void Land(SeekLanding& landing);

    // ---- platform::ReadSource: where the stream is read ----
    const uint8_t* Take(int64_t offset, size_t bytes) override;
    size_t Copy(int64_t offset, void* buffer, size_t bytes) override;
    int64_t EndAtOrBefore(int64_t offset) const override;
    void Moved(int64_t offset) override;

    // Tests: waits until the ring is as full as the reader makes it (or holds the rest of the file,
    // or its reads have ended); false after `timeoutMs`.
    bool WaitFilledForTests(unsigned timeoutMs) const;

private:
    std::shared_ptr<ReadAheadRing> Ring;
};
