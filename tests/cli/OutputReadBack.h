#pragma once

// What the output tests share: the signal they write, a reading of the files written (chunk by
// chunk, so that a test sees the header as it is), and the files in a folder.

#include <cstdint>
#include <string>
#include <vector>

#include "output/AudioOutput.h"

namespace outputtest {

// The writers of this build: ours, and libsndfile's natively.
std::vector<refhost::cli::OutputBackend> Backends();
const char* BackendName(refhost::cli::OutputBackend backend);

// Sample `channel` of `frame`: a 16-bit value k / 32768, different in every channel, so that every
// integer encoding stores it exactly (k shifted to its width) and a swapped channel shows.
double SignalSample(uint64_t frame, int channel);
// The 16-bit value of that sample.
int32_t SignalValue(uint64_t frame, int channel);

// Writes `frames` frames of the signal in blocks of `block` frames; false with the reason.
bool WriteSignal(refhost::cli::AudioOutput& output, int channels, uint64_t frames, size_t block, std::string* reason);

struct Chunk {
    std::string Id;
    uint64_t    Offset = 0; // of its body
    uint32_t    Size = 0;   // as stated
};

// A WAV or RF64 file as its chunks say.
struct WavFile {
    bool                 Valid = false;
    bool                 Rf64 = false;
    uint32_t             RiffSize = 0;     // as stated in the first 8 bytes
    std::vector<Chunk>   Chunks;           // in file order, up to the data chunk
    // The format chunk.
    uint16_t             FormatTag = 0, Channels = 0, BlockAlign = 0, Bits = 0;
    uint32_t             Rate = 0, ByteRate = 0;
    uint16_t             ValidBits = 0, SubFormat = 0; // extensible only
    uint32_t             ChannelMask = 0;
    bool                 HasFact = false;
    uint32_t             FactFrames = 0;
    // ds64 (RF64 only).
    uint64_t             Ds64RiffSize = 0, Ds64DataSize = 0, Ds64Frames = 0;
    uint64_t             DataOffset = 0, DataBytes = 0; // the data's true size: ds64's for RF64
    std::vector<uint8_t> Bytes;                         // the whole file

    std::vector<std::string> Order() const;
};

WavFile ReadWav(const std::string& path);
WavFile ParseWav(std::vector<uint8_t> bytes);

// Sample `index` of the data as stored: integers sign-extended, floats widened.
int32_t StoredInteger(const WavFile& file, uint64_t index);
double  StoredFloat(const WavFile& file, uint64_t index);

std::vector<uint8_t> FileBytes(const std::string& path);
// The names in a folder, "." and ".." left out, sorted.
std::vector<std::string> FolderEntries(const std::string& folder);

} // namespace outputtest
