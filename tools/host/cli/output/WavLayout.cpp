#include "WavLayout.h"

#include <cstring>

namespace refhost::cli::wav {

namespace {

constexpr uint16_t kFormatPcm = 1;
constexpr uint16_t kFormatFloat = 3;
constexpr uint16_t kFormatExtensible = 0xFFFE;
constexpr uint32_t kReservedBytes = 28; // the body of ds64: three 64-bit sizes and a table length

class HeaderBytesOut {
public:
    void Tag(const char* fourCc) { Append(reinterpret_cast<const uint8_t*>(fourCc), 4); }
    // A byte at a time: the 32-bit build's optimiser takes a range insert into an empty vector for
    // an overflow.
    void Append(const uint8_t* bytes, size_t count)
    {
        for (size_t i = 0; i < count; ++i)
            Bytes.push_back(bytes[i]);
    }
    void U16(uint16_t v) { Put(v, 2); }
    void U32(uint32_t v) { Put(v, 4); }
    void U64(uint64_t v) { Put(v, 8); }
    void Zeros(size_t n) { Bytes.insert(Bytes.end(), n, 0); }
    std::vector<uint8_t> Bytes;

private:
    void Put(uint64_t v, int n)
    {
        for (int i = 0; i < n; ++i)
            Bytes.push_back(uint8_t(v >> (8 * i)));
    }
};

bool IsFloat(Encoding encoding) { return encoding == Encoding::Float || encoding == Encoding::Double; }

bool HasFact(const Shape& shape) { return IsFloat(shape.SampleEncoding) || IsExtensible(shape); }

uint32_t FormatChunkBytes(const Shape& shape) { return IsExtensible(shape) ? 40 : 16; }

void FormatChunk(HeaderBytesOut& out, const Shape& shape)
{
    const uint16_t bits = uint16_t(EncodingBytes(shape.SampleEncoding) * 8);
    const bool floating = IsFloat(shape.SampleEncoding);
    out.Tag("fmt ");
    out.U32(FormatChunkBytes(shape));
    out.U16(IsExtensible(shape) ? kFormatExtensible : floating ? kFormatFloat : kFormatPcm);
    out.U16(uint16_t(shape.Channels));
    out.U32(shape.Rate);
    out.U32(uint32_t(uint64_t(shape.Rate) * FrameBytes(shape))); // Open checks that it fits
    out.U16(uint16_t(FrameBytes(shape)));
    out.U16(bits);
    if (!IsExtensible(shape))
        return;
    out.U16(22);   // the bytes that follow
    out.U16(bits); // every bit of the container is valid
    out.U32(ChannelMask(shape.Channels));
    // The sub-format: the format tag in the first two bytes of the common GUID.
    static const uint8_t kGuidTail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                          0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
    out.U16(floating ? kFormatFloat : kFormatPcm);
    out.Append(kGuidTail, sizeof kGuidTail);
}

void FactChunk(HeaderBytesOut& out, const Shape& shape, uint32_t frames)
{
    if (!HasFact(shape))
        return;
    out.Tag("fact");
    out.U32(4);
    out.U32(frames);
}

std::vector<uint8_t> RiffHeader(const Shape& shape, uint32_t riffSize, uint32_t dataSize, uint32_t frames)
{
    HeaderBytesOut out;
    out.Tag("RIFF");
    out.U32(riffSize);
    out.Tag("WAVE");
    FormatChunk(out, shape);
    FactChunk(out, shape, frames);
    out.Tag("JUNK");
    out.U32(kReservedBytes);
    out.Zeros(kReservedBytes);
    out.Tag("data");
    out.U32(dataSize);
    return out.Bytes;
}

} // namespace

uint32_t FrameBytes(const Shape& shape) { return uint32_t(shape.Channels) * uint32_t(EncodingBytes(shape.SampleEncoding)); }

bool IsExtensible(const Shape& shape)
{
    return shape.Channels > 2 || (!IsFloat(shape.SampleEncoding) && EncodingBytes(shape.SampleEncoding) > 2);
}

uint32_t ChannelMask(int channels)
{
    switch (channels) {
    case 1:  return 0x4;  // centre
    case 2:  return 0x3;  // front left, front right
    case 4:  return 0x33; // front and back pairs
    case 6:  return 0x3F; // front pair, centre, low frequency, back pair
    case 8:  return 0xFF; // and front left and right of centre
    default: return 0;
    }
}

size_t HeaderBytes(const Shape& shape)
{
    return 12 + 8 + FormatChunkBytes(shape) + (HasFact(shape) ? 12 : 0) + 8 + kReservedBytes + 8;
}

uint64_t RiffSize(uint64_t headerBytes, uint64_t dataBytes) { return headerBytes - 8 + dataBytes + (dataBytes & 1); }

std::vector<uint8_t> FinalHeader(const Shape& shape, uint64_t dataBytes, uint64_t riffSizeLimit)
{
    const uint64_t riffSize = RiffSize(HeaderBytes(shape), dataBytes);
    const uint64_t frames = dataBytes / FrameBytes(shape);
    const uint32_t factFrames = frames > 0xFFFFFFFFu ? 0xFFFFFFFFu : uint32_t(frames);
    std::vector<uint8_t> riff = RiffHeader(shape, uint32_t(riffSize), uint32_t(dataBytes), factFrames);
    std::vector<uint8_t> rf64;
    if (riffSize > riffSizeLimit || riffSize > kRiffSizeLimit)
        ToRf64(riff.data(), riff.size(), dataBytes, frames, &rf64);
    return rf64.empty() ? riff : rf64;
}

std::vector<uint8_t> StreamingHeader(const Shape& shape)
{
    const uint64_t frameBytes = FrameBytes(shape);
    const uint64_t room = kRiffSizeLimit - (HeaderBytes(shape) - 8);
    const uint64_t dataBytes = room / frameBytes * frameBytes;
    return RiffHeader(shape, uint32_t(HeaderBytes(shape) - 8 + dataBytes), uint32_t(dataBytes),
                      uint32_t(dataBytes / frameBytes));
}

namespace {

// Calls `visit(chunk, size, next)` for every chunk of the RIFF header at the start of `head` up to
// the data chunk, whose offset it answers (0 when there is none within `head`). The sizes come
// from the bytes: the walk is bounded by `head` and moves forward by a chunk header at least.
template <class Visit>
uint64_t WalkToData(const uint8_t* head, size_t headBytes, Visit visit)
{
    if (headBytes < 12 || std::memcmp(head, "RIFF", 4) != 0 || std::memcmp(head + 8, "WAVE", 4) != 0)
        return 0;
    for (uint64_t at = 12; at + 8 <= headBytes;) {
        const uint8_t* chunk = head + at;
        if (std::memcmp(chunk, "data", 4) == 0)
            return at + 8;
        const uint32_t size = uint32_t(chunk[4]) | (uint32_t(chunk[5]) << 8) | (uint32_t(chunk[6]) << 16) | (uint32_t(chunk[7]) << 24);
        const uint64_t next = at + 8 + size + (size & 1);
        if (next > headBytes)
            return 0;
        visit(chunk, size, head + next);
        at = next;
    }
    return 0;
}

} // namespace

uint64_t DataStart(const uint8_t* head, size_t headBytes)
{
    return WalkToData(head, headBytes, [](const uint8_t*, uint32_t, const uint8_t*) {});
}

bool ToRf64(const uint8_t* head, size_t headBytes, uint64_t dataBytes, uint64_t frames, std::vector<uint8_t>* rf64)
{
    // Every chunk between "WAVE" and "data" is kept but the reserved one.
    HeaderBytesOut kept;
    bool reserved = false;
    const uint64_t dataStart = WalkToData(head, headBytes, [&](const uint8_t* chunk, uint32_t size, const uint8_t* next) {
        if (std::memcmp(chunk, "JUNK", 4) == 0 && size == kReservedBytes && !reserved) {
            reserved = true;
            return;
        }
        const size_t start = kept.Bytes.size();
        kept.Append(chunk, size_t(next - chunk));
        // The frame count is in ds64 now.
        if (std::memcmp(chunk, "fact", 4) == 0 && size >= 4)
            std::memset(&kept.Bytes[start + 8], 0xFF, 4);
    });
    if (dataStart == 0 || !reserved)
        return false;
    HeaderBytesOut out;
    out.Tag("RF64");
    out.U32(0xFFFFFFFFu);
    out.Tag("WAVE");
    out.Tag("ds64");
    out.U32(kReservedBytes);
    out.U64(RiffSize(dataStart, dataBytes));
    out.U64(dataBytes);
    out.U64(frames);
    out.U32(0); // no table of other chunk sizes
    out.Append(kept.Bytes.data(), kept.Bytes.size());
    out.Tag("data");
    out.U32(0xFFFFFFFFu);
    *rf64 = std::move(out.Bytes);
    return true;
}

} // namespace refhost::cli::wav
