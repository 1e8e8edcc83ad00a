#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/FileStream.h"
#include "stream/WavWalk.h"

// Summary of one WAV header: the format fields (FormatTag, Channels, SampleRate, ByteRate,
// BlockAlign, BitsPerSample, in this order), then where the data lies.
struct WavInfo : WavFormatFields {
    uint32_t DataOffset = 0; // file offset of the first sample
    uint64_t DataSize = 0;   // byte size of the "data" chunk body (64-bit: RF64 and BW64 files)
};

// Reader of one 16-bit PCM RIFF/WAVE file (RF64 and BW64 too). Every size and offset in the header
// is treated as hostile: the chunk walk (WavWalk.h) is bounded by the file's end and never moves
// backwards.
// Not thread-safe; the effect serialises access with the host's lock.
class WavClass {
public:
    WavClass() = default;
    virtual ~WavClass() = default; // does not close the file: the stream's owner does that
    WavClass(const WavClass&) = delete;
    WavClass& operator=(const WavClass&) = delete;

    // Opens `path` and reads its header into `info` (and Info). 0 when open with 16 bits per
    // sample, -1 otherwise (and no file is kept open).
    int Open(const char* path, WavInfo& info);
    // The same, giving the file `streamBuffer` (kept by the caller until Close) as its stdio
    // buffer before the header is read, so that no later read allocates one.
    int Open(const char* path, WavInfo& info, char* streamBuffer, size_t streamBufferBytes);
    // Reads and walks the header of an open file. 0 and fills info, Info and BytesPerSample,
    // or -1 and changes nothing of them. Either way Layout says what the walk found.
    int ReadHeader(platform::FileStream& file, WavInfo& info);
    // Reads up to sampleCount samples into buffer; returns the bytes delivered. The end of the
    // data chunk is the end of the sound, whatever chunks follow it: a read never goes beyond
    // it, and one that asks for more than is left meets the end there, as a read past the end of
    // a file whose data chunk comes last does. At the end it delivers zeros and returns 0.
    int ReadBlock(void* buffer, uint32_t sampleCount);
    // Where the next sampleCount samples lie when the file's buffer holds them all and they end
    // within the data: taken as a ReadBlock that delivers them all would take them (valid until
    // the next call on the file). Null, nothing read, otherwise; ReadBlock then decides.
    const uint8_t* TakeBlock(uint32_t sampleCount);
    // Moves to the first sample; clears the end-of-file state. Returns 0.
    int Rewind();
    // Closes the file. Returns 0.
    int Close();

    // Position of the file in bytes from its start; -1 when closed.
    int64_t Position() const { return File.Tell(); }
    // A read has run past the end of the data (or of the file).
    bool AtEnd() const { return DataEnded || File.AtEnd(); }
    // Moves to an absolute byte offset; false (position unchanged) for a negative offset.
    bool SeekTo(int64_t offset);

    platform::FileStream File;
    WavInfo Info;
    bool    IsOpen = false;
    int     BytesPerSample = 0;
    // What the last header walk (or the failed opening) found, the reason of a refusal included.
    WavLayout Layout;

private:
    // A read asked for more than the data chunk held; cleared by every move of the file.
    bool DataEnded = false;
};

// What ProbeFile reports of a file before it is opened.
struct FileProbe {
    int Type = -1;        // FileType; -1 when the path is empty
    int SampleBytes = 0;
    int DataStart = 0;    // data offset of a WAV file, 0 for a raw file
    int Channels = 0;     // from the WAV header, or the selected count for a raw file
    // Why the WAV reader refuses the file, in a few words ("big-endian RIFX", "24-bit samples"):
    // a static text, null when it does not (and for raw files).
    const char* Refused = nullptr;
};
