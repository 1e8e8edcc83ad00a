#pragma once

// The bytes in front of the samples of a WAV file, one layout for every writer:
//
//   "RIFF" size "WAVE"
//   "fmt "  PCM (1) or IEEE float (3) in 16 bytes, or the extensible form (0xFFFE) in 40 where
//           there are more than two channels or integer samples wider than 16 bits
//   "fact"  the frame count, for float and extensible files
//   "JUNK"  28 zero bytes: room kept for the 64-bit sizes
//   "data"  size, then the samples
//
// The format chunk comes first, as readers that take the first chunk for the format expect. A file
// whose sizes pass the 32-bit fields becomes RF64 in the same room: "RF64" -1 "WAVE", "ds64" with the
// 64-bit sizes (the reserved room, moved to the front), the format chunk, the fact chunk and
// "data" -1; the samples do not move. An odd-sized data chunk is followed by its pad byte.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "AudioOutput.h"

namespace refhost::cli::wav {

struct Shape {
    int      Channels = 1;
    uint32_t Rate = 44100;
    Encoding SampleEncoding = Encoding::Pcm16;
};

// The largest value of a 32-bit size field; a RIFF size above it makes the file RF64.
constexpr uint64_t kRiffSizeLimit = 0xFFFFFFFFu;

// Bytes of one frame, and whether the format chunk takes the extensible form.
uint32_t FrameBytes(const Shape& shape);
bool IsExtensible(const Shape& shape);
// The speaker positions of the extensible form: the common layouts of 1, 2, 4, 6 and 8 channels,
// no positions for the others.
uint32_t ChannelMask(int channels);

// The header's length: where the samples start.
size_t HeaderBytes(const Shape& shape);

// The RIFF size of a file whose samples start at `headerBytes`: an odd data chunk is followed by a
// pad byte, as the RIFF rules ask, and the size counts it.
uint64_t RiffSize(uint64_t headerBytes, uint64_t dataBytes);

// The header of a file holding `dataBytes` bytes of samples: RIFF while the RIFF size stays within
// `riffSizeLimit` (kRiffSizeLimit but in tests), RF64 past it.
std::vector<uint8_t> FinalHeader(const Shape& shape, uint64_t dataBytes, uint64_t riffSizeLimit = kRiffSizeLimit);

// The header of a stream whose length is not known yet: every size as large as the fields allow
// (whole frames), as readers of a stream take them for "up to the end".
std::vector<uint8_t> StreamingHeader(const Shape& shape);

// Where the samples start in a RIFF header at the start of `head`; 0 when its data chunk does not
// begin within `head`.
uint64_t DataStart(const uint8_t* head, size_t headBytes);

// The RF64 form, of the same length, of the RIFF header at the start of `head` (which may go on
// into the samples): "ds64" with the sizes in front, the reserved chunk taken out, every other
// chunk as it was (the fact chunk's count at its "see ds64" value), and "data" -1. For a header of
// ours or of another writer that kept the reserved chunk. False when the header has no reserved
// chunk or its data chunk does not begin within `head`.
bool ToRf64(const uint8_t* head, size_t headBytes, uint64_t dataBytes, uint64_t frames, std::vector<uint8_t>* rf64);

} // namespace refhost::cli::wav
