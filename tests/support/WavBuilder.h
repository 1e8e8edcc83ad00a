#pragma once

// Builds RIFF/WAVE files byte by byte, so that a test shows exactly the header it feeds the
// reader: chunks in any order, stated sizes that disagree with their bodies, odd sizes. The one
// WAV builder of the tests, the benchmark's files and the stress run.

#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

using Bytes = std::vector<uint8_t>;

inline void Put16(Bytes& out, uint32_t v)
{
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}
inline void Put32(Bytes& out, uint32_t v)
{
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}
inline void PutId(Bytes& out, const char* id)
{
    // A byte at a time: the 32-bit build's optimiser takes a range insert into an empty vector
    // for an overflow.
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(id[i]));
}

// The 16 bytes of a format chunk body.
inline Bytes FormatBody(uint16_t channels, uint32_t rate, uint16_t bits, uint16_t tag = 1)
{
    Bytes b;
    Put16(b, tag);
    Put16(b, channels);
    Put32(b, rate);
    Put32(b, rate * channels * (bits / 8u));
    Put16(b, uint16_t(channels * (bits / 8u)));
    Put16(b, bits);
    return b;
}

// A chunk: identifier, stated size (by default the body's) and body, with no pad byte.
inline Bytes Chunk(const char* id, const Bytes& body, int64_t statedSize = -1)
{
    Bytes c;
    PutId(c, id);
    Put32(c, statedSize < 0 ? uint32_t(body.size()) : uint32_t(statedSize));
    c.insert(c.end(), body.begin(), body.end());
    return c;
}

// "RIFF", a size, "WAVE", then the chunks as given.
inline Bytes Riff(const std::vector<Bytes>& chunks)
{
    Bytes all;
    for (const Bytes& c : chunks)
        all.insert(all.end(), c.begin(), c.end());
    Bytes out;
    PutId(out, "RIFF");
    Put32(out, uint32_t(all.size() + 4));
    PutId(out, "WAVE");
    out.insert(out.end(), all.begin(), all.end());
    return out;
}

// "RF64" or "BW64", the RIFF size left to ds64 (0xFFFFFFFF), "WAVE", then the chunks as given.
inline Bytes WideRiff(const char* id, const std::vector<Bytes>& chunks)
{
    Bytes out = Riff(chunks);
    for (int i = 0; i < 4; ++i) {
        out[size_t(i)] = uint8_t(id[i]);
        out[size_t(4 + i)] = 0xFF;
    }
    return out;
}

// The body of a "ds64" chunk: the RIFF size, the data size and the sample count, 64 bits each,
// and an empty table.
inline Bytes Ds64Body(uint64_t riffSize, uint64_t dataSize, uint64_t frames)
{
    Bytes b;
    for (uint64_t v : {riffSize, dataSize, frames}) {
        Put32(b, uint32_t(v));
        Put32(b, uint32_t(v >> 32));
    }
    Put32(b, 0);
    return b;
}

inline Bytes Samples16(const std::vector<int16_t>& samples)
{
    Bytes b;
    for (int16_t s : samples)
        Put16(b, uint16_t(s));
    return b;
}

// A plain 16-bit file: format chunk, then the data.
inline Bytes SimpleWav(uint16_t channels, uint32_t rate, const std::vector<int16_t>& samples)
{
    return Riff({Chunk("fmt ", FormatBody(channels, rate, 16)), Chunk("data", Samples16(samples))});
}

} // namespace testsupport
