#pragma once

// The open sample stream: the one object that holds everything Process reads of it. Its shape
// (type, sample size, data start, channels, the WAV header, the block length its buffer holds,
// the file's size and length) is fixed when it opens and stays until it opens again, so nothing
// another thread writes can change how much a block reads or writes.
//
// Threads: an opening and a seek are prepared on the thread that asks for them, without the
// host's lock: the files are opened, the buffers allocated and the first bytes read there. What was
// prepared is installed while no block runs (the host's lock held), with pointer swaps only, and
// what it replaces is handed back to be freed after the lock is released. Process reads the stream
// on the processing thread, from the read-ahead's memory when it holds the block (ReadAhead.h). It
// makes no host call and knows nothing of the effect around it.

#include <cstddef>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

#include "platform/FileStream.h"
#include "stream/ReadAhead.h"
#include "stream/WavClass.h"

// What the stream's file is, taken from its probe when it opens (also when the opening then
// fails: the shape is what the choice of file says; only a stream whose file is open reads). The
// header of a WAV file is the reader's own (WavHeader), held once.
struct StreamShape {
    int32_t Type = 0;         // FileType
    int32_t SampleBytes = 0;
    int32_t StartData = 0;    // byte offset of the first sample
    int32_t Channels = 0;     // the WAV header's count, or the chosen count for a raw file
    // Set only by an opening that succeeds; 1, 0 and 0 otherwise. 64-bit: RF64 files and raw
    // files reach beyond 4 GiB.
    int64_t FileBytes = 1;    // the whole file, header included
    int64_t LengthFrames = 0;
    int32_t BlockFrames = 0;  // the frames one read of the block buffer holds
};

// What an open stream holds: the file, the read-ahead over it and the buffers, one heap object, so
// that a whole opening is prepared off the lock and installed with a pointer swap. The file's
// read source points at Ahead, which lives as long as the file does.
struct StreamFiles {
    StreamFiles();
    ~StreamFiles(); // closes the files, stops the read-ahead, frees the buffers
    // Any thread: how many exist in the process (tests: whether a stream was closed yet).
    static int Alive();
    StreamFiles(const StreamFiles&) = delete;
    StreamFiles& operator=(const StreamFiles&) = delete;

    platform::FileStream RawFile;
    WavClass Wav;
    ReadAhead Ahead;
    // Sized at opening so that no read allocates: one block of interleaved samples, and the
    // buffer the file reads through.
    uint8_t* ReadBuffer = nullptr;
    size_t   ReadBufferBytes = 0;
    char*    StreamBuffer = nullptr;
    size_t   StreamBufferBytes = 0;
};

// An opening prepared off the lock: the shape the probe gave (kept also when the opening failed)
// and, when it succeeded, the open files.
struct PreparedStream {
    StreamShape Shape;
    std::shared_ptr<StreamFiles> Files; // null: the opening failed
    bool Opened() const { return Files != nullptr; }
};

// A seek prepared off the lock: where it lands and the bytes there, read by the seeking thread, so
// that the block after the seek comes from memory. `Of` is the opening it was prepared for: a seek
// prepared for a stream that has been replaced since is not installed.
struct PreparedSeek {
    const StreamFiles* Of = nullptr;
    int64_t Offset = -1;     // -1: nothing moves
    SeekLanding Landing;
};

// A new block buffer for the open stream, allocated off the lock (the pins' block length changed).
struct PreparedBlockBuffer {
    const StreamFiles* Of = nullptr;
    uint8_t* Buffer = nullptr;
    size_t   Bytes = 0;
    int32_t  BlockFrames = 0;
    PreparedBlockBuffer() = default;
    ~PreparedBlockBuffer() { delete[] Buffer; }
    PreparedBlockBuffer(const PreparedBlockBuffer&) = delete;
    PreparedBlockBuffer& operator=(const PreparedBlockBuffer&) = delete;
};

class SampleStream {
public:
    SampleStream() = default;
    ~SampleStream(); // closes
    SampleStream(const SampleStream&) = delete;
    SampleStream& operator=(const SampleStream&) = delete;

    // Any thread, no lock: opens `path` with the probe's shape and a block buffer of `blockFrames`
    // frames, and reads the start of its data. Fails, with nothing open, at the first check that
    // fails; the shape is the probe's either way.
    PreparedStream Prepare(const char* path, const FileProbe& probe, int32_t blockFrames) const;
    // No block runs. Installs what was prepared and hands back what was open before, to be freed
    // once no block can run (after the host's lock is released), never on the processing thread.
    std::shared_ptr<StreamFiles> Install(PreparedStream&& prepared);
    // No block runs. Lets go of what is open and hands it back to be freed after the lock; the
    // shape stays as it was.
    std::shared_ptr<StreamFiles> TakeOut();

    // No block runs. Prepare and Install in one step: for tests and tools that hold no lock.
    bool Open(const char* path, const FileProbe& probe, int32_t blockFrames);
    // No block runs. Closes the file and frees the buffers here; the shape stays as it was.
    void Close() { TakeOut(); }

    const StreamShape& Shape() const { return Current; }
    // Any thread: a copy of the shape and of what is open, for a change prepared off the lock.
    StreamShape ShapeNow() const;
    std::shared_ptr<StreamFiles> FilesNow() const;
    // The header of the WAV file last opened, as its reader read it.
    const WavInfo& WavHeader() const { return Header; }
    bool RawOpen() const { return Files && Files->RawFile.IsOpen(); }
    bool WavOpen() const { return Files && Files->Wav.IsOpen; }
    size_t BlockBufferBytes() const { return Files ? Files->ReadBufferBytes : 0; }
    bool HoldsBuffers() const { return Files != nullptr; }
    // The file blocks are read from (the raw file or the WAV reader's); null when none is open.
    const platform::FileStream* OpenFile() const
    {
        if (!Files)
            return nullptr;
        return Files->RawFile.IsOpen() ? &Files->RawFile : (Files->Wav.File.IsOpen() ? &Files->Wav.File : nullptr);
    }
    // For tests of shapes that no opening makes: the shape as Process will read it. The frames the
    // block buffer holds were counted when it was installed, from the shape then.
    StreamShape& ShapeForTests() { return Current; }
    // Whether a block of `frames` frames fits the block buffer. Asked by every block: the frames
    // the buffer holds are worked out when it is installed, not in every block.
    bool BlockFits(int32_t frames) const { return frames > 0 && frames <= FitFrames; }
    // The reads of the file itself since it opened: the blocks the read-ahead did not hold (the
    // first after a seek, or one a slow disk had not delivered yet).
    uint32_t SyncReads() const
    {
        const platform::FileStream* file = OpenFile();
        return file ? file->UncachedReads() : 0;
    }
    // Any thread: the reads of the file that the block reads made themselves (a block the
    // read-ahead did not hold), over every opening of this stream.
    uint32_t BlockReadsFromFile() const { return FileReadsInBlocks.load(std::memory_order_relaxed); }
    // Tests: waits until the read-ahead is as full as its reader makes it; false after `timeoutMs`
    // or when nothing reads ahead.
    bool WaitForReadAheadForTests(unsigned timeoutMs) const
    {
        return Files && Files->Ahead.WaitFilledForTests(timeoutMs);
    }
    // Tests: whether the openings that follow read ahead (they do unless told otherwise), so that a
    // stream that reads the file itself can be compared with one that reads ahead.
    void SetReadAheadForTests(bool on) { ReadAheadWanted = on; }

    // ---- Processing thread: one block ----
    // Each reads `frames` frames (BlockFits) and returns where the block's samples lie: in the
    // file's buffer when it holds the whole block (no copy), else in the block buffer. Whatever
    // part of a block no read filled is silence. `metEnd` says whether the block met the end of
    // the file (the status of the block).
    const uint8_t* ReadRawBlock(int32_t frames, bool loop, bool& metEnd);
    const uint8_t* ReadWavBlock(int32_t frames, bool loop, bool& metEnd);
    // The file's position in bytes from its start; -1 when nothing is open.
    int64_t Position() const;

    // ---- Positioning ----
    // Any thread, no lock: a seek to a frame of the data with the bytes it lands on read here. A
    // negative frame moves nothing.
    PreparedSeek PrepareSeekToFrame(int64_t frame) const;
    // The same to a byte offset of the file (a negative one moves nothing).
    PreparedSeek PrepareSeekToOffset(int64_t offset) const;
    // Any thread: a copy of the header of the WAV file last opened.
    WavInfo HeaderNow() const;
    // The byte offset of a frame of the data under `shape` and `header`; -1 for a negative frame.
    static int64_t FrameOffset(const StreamShape& shape, const WavInfo& header, int64_t frame);
    // No block runs. Installs a prepared seek; false when nothing moved (a seek prepared for another
    // opening, or to nowhere). The landing it replaces goes back into `prepared`, freed with it.
    // The moves below wake the reader threads, so that they refill from the new position at once,
    // unless `wakeReader` is false: a caller that holds the host's lock wakes them after the unlock
    // (ReadAhead::WakeReaders), for a wake is a system call and may hand the core to a reader.
    bool InstallSeek(PreparedSeek& prepared, bool wakeReader = true);
    // No block runs. To a frame of the data, reading nothing here; a negative frame moves nothing.
    void SeekToFrame(int64_t frame);
    // No block runs. To a byte offset of the open file, reading nothing here; a negative one moves
    // nothing.
    bool SeekTo(int64_t offset, bool wakeReader = true);
    // No block runs. To an absolute byte offset of the raw file, or of the WAV file; false when
    // nothing moved.
    bool SeekRaw(int64_t offset, bool wakeReader = true);
    bool SeekWav(int64_t offset, bool wakeReader = true);
    // No block runs. Back to the start of the data, which the read-ahead holds in memory.
    void Restart(bool wakeReader = true);

    // ---- A new block length, keeping the open file and what was read ----
    // Any thread, no lock: a block buffer for `blockFrames` frames of the open stream's shape.
    std::unique_ptr<PreparedBlockBuffer> PrepareBlockBuffer(int32_t blockFrames) const;
    // No block runs. Swaps the prepared buffer in (the old one goes back into `prepared`); false
    // when it was prepared for another opening.
    bool InstallBlockBuffer(PreparedBlockBuffer& prepared);

private:
    // What is open: read by Process through Files, swapped only while no block runs. FilesLock is
    // held only to swap or copy the pointer and the shape, never across a read or a host call, so
    // that a change prepared on another thread sees one opening whole.
    mutable std::mutex FilesLock;
    std::shared_ptr<StreamFiles> Files;
    StreamShape Current;
    WavInfo Header; // the reader's header of the WAV file last opened
    // The whole frames of the current shape that the block buffer holds; 0 without a buffer.
    // Changed with Files and the buffer, while no block runs.
    int64_t FitFrames = 0;
    void CountFitFrames();

    bool ReadAheadWanted = true;
    std::atomic<uint32_t> FileReadsInBlocks{0};
};
