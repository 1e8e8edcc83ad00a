#pragma once

// The open sample stream: the one object that holds everything Process reads of it. Its shape
// (type, sample size, data start, channels, the WAV header, the block length its buffer holds,
// the file's size and length) is fixed when it opens and stays until it opens again, so nothing
// another thread writes can change how much a block reads or writes.
//
// Threads: opened, closed and positioned only while no block runs (the host's lock held, or the
// host's Start and Stop); read by Process on the processing thread, from the read-ahead's memory
// when it holds the block (ReadAhead.h). It makes no host call and knows nothing of the effect
// around it.

#include <cstddef>
#include <cstdint>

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

class SampleStream {
public:
    SampleStream() = default;
    ~SampleStream(); // closes
    SampleStream(const SampleStream&) = delete;
    SampleStream& operator=(const SampleStream&) = delete;

    // No block runs. Closes what was open, takes the probe's shape and opens `path` with a block
    // buffer of `blockFrames` frames; false, with nothing open, at the first check that fails.
    bool Open(const char* path, const FileProbe& probe, int32_t blockFrames);
    // No block runs. Closes the file and frees the buffers; the shape stays as it was.
    void Close();

    const StreamShape& Shape() const { return Current; }
    // The header of the WAV file last opened, as its reader read it.
    const WavInfo& WavHeader() const { return Wav.Info; }
    bool RawOpen() const { return RawFile.IsOpen(); }
    bool WavOpen() const { return Wav.IsOpen; }
    size_t BlockBufferBytes() const { return ReadBufferBytes; }
    bool HoldsBuffers() const { return ReadBuffer || StreamBuffer || Ahead.Running(); }
    // The file blocks are read from (the raw file or the WAV reader's); null when none is open.
    const platform::FileStream* OpenFile() const
    {
        return RawFile.IsOpen() ? &RawFile : (Wav.File.IsOpen() ? &Wav.File : nullptr);
    }
    // For tests of shapes that no opening makes: the shape as Process will read it.
    StreamShape& ShapeForTests() { return Current; }
    // Whether a block of `frames` frames fits the block buffer.
    bool BlockFits(int32_t frames) const;
    // The reads of the file itself since it opened: the blocks the read-ahead did not hold (the
    // first after a seek, or one a slow disk had not delivered yet). Any thread.
    uint32_t SyncReads() const
    {
        const platform::FileStream* file = OpenFile();
        return file ? file->UncachedReads() : 0;
    }
    // Tests: waits until the read-ahead is as full as its reader makes it; false after `timeoutMs`
    // or when nothing reads ahead.
    bool WaitForReadAheadForTests(unsigned timeoutMs) const { return Ahead.WaitFilledForTests(timeoutMs); }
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

    // ---- Positioning: no block runs ----
    // To a frame of the data; a negative frame moves nothing.
    void SeekToFrame(int64_t frame);
    // To an absolute byte offset of the raw file, or of the WAV file; false when nothing moved.
    bool SeekRaw(int64_t offset);
    bool SeekWav(int64_t offset);

private:
    bool OpenChecked(const char* path, int32_t blockFrames);

    // The file: a raw file, or the WAV reader.
    platform::FileStream RawFile;
    WavClass Wav;

    // The bytes ahead of the position, kept by the module's reader thread; the file asks it first.
    ReadAhead Ahead;
    bool ReadAheadWanted = true;

    // Buffers, sized at opening so that no read allocates: one block of interleaved samples, and
    // the buffer the file reads through.
    uint8_t* ReadBuffer = nullptr;
    size_t   ReadBufferBytes = 0;
    char*    StreamBuffer = nullptr;
    size_t   StreamBufferBytes = 0;

    StreamShape Current;
};
