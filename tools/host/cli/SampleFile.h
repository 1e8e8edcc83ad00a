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

// What in a WAV file's layout makes the plug-in's own walk go astray, as a clause fit to follow a
// refusal ("; its chunk ..."); "" when nothing does.
std::string WavLayoutNote(const SampleFileFacts& facts);

// Reads the facts; `reason` says why a file is not readable.
SampleFileFacts InspectSampleFile(const std::string& path, std::string* reason);

} // namespace refhost::cli
