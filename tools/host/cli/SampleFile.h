#pragma once

// What the command line learns about a sample file before handing it to the plug-in: whether it
// can be read, its size, and for a WAV file the shape its header declares.

#include <cstdint>
#include <string>

namespace refhost::cli {

struct SampleFileFacts {
    bool     Readable = false;
    uint64_t Bytes = 0;
    // WAV files only.
    bool     IsWav = false;         // RIFF/WAVE with a "fmt " and a "data" chunk
    uint16_t FormatTag = 0;
    uint16_t Channels = 0;
    uint32_t SampleRate = 0;
    uint16_t BitsPerSample = 0;
    uint64_t DataBytes = 0;         // as far as the file holds them
    std::string OddChunk;           // the first chunk of odd size ahead of "data", "" for none
};

// The sample data of a file as the plug-in reads it: a raw file from byte 0, a WAV file's data chunk
// as far as the file holds it, in frames of `channels` samples of the type's width.
struct SampleData {
    uint64_t FrameBytes = 0; // 0 for a type or channel count that makes no frame
    uint64_t Bytes = 0;
    uint64_t Frames = 0;
    uint64_t LeftOverBytes = 0; // after the last whole frame
};
SampleData SampleDataOf(const SampleFileFacts& facts, int32_t type, int32_t channels);

// What in a WAV file's layout makes the plug-in's own walk go astray, as a clause fit to follow a
// refusal ("; its chunk ..."); "" when nothing does.
std::string WavLayoutNote(const SampleFileFacts& facts);

// Reads the facts; `reason` says why a file is not readable.
SampleFileFacts InspectSampleFile(const std::string& path, std::string* reason);

} // namespace refhost::cli
