// The reader of 16-bit PCM RIFF/WAVE files: the header walk and the end-of-data rule.

#include "stream/WavClass.h"

#include <cstring>

namespace {

uint16_t Le16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
uint32_t Le32(const uint8_t* p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

constexpr uint64_t kChunkHeaderBytes = 8;
// File positions are 32-bit signed values for the stream: data beyond 2 GiB cannot be played.
constexpr uint64_t kLargestDataOffset = INT32_MAX;

} // namespace

int WavClass::Open(const char* path, WavInfo& info)
{
    return Open(path, info, nullptr, 0);
}

int WavClass::Open(const char* path, WavInfo& info, char* streamBuffer, size_t streamBufferBytes)
{
    // A reader opened twice would otherwise lose its first file.
    Close();
    if (!path || !File.Open(path))
        return -1;
    if (streamBuffer && !File.SetBuffer(streamBuffer, streamBufferBytes)) {
        Close();
        return -1;
    }
    if (ReadHeader(File, info) != 0 || info.BitsPerSample != 16) {
        Close();
        return -1;
    }
    IsOpen = true;
    return 0;
}

int WavClass::ReadHeader(platform::FileStream& file, WavInfo& info)
{
    if (!file.IsOpen())
        return -1;
    const int64_t length = file.Length();
    if (length < 0 || !file.Seek(0, platform::FileStream::Origin::Begin))
        return -1;
    const uint64_t fileEnd = uint64_t(length);

    uint8_t riff[20];
    if (file.Read(riff, 1, sizeof riff) != sizeof riff)
        return -1;
    if (std::memcmp(riff, "RIFF", 4) != 0 || std::memcmp(riff + 8, "WAVE", 4) != 0)
        return -1;

    // The first chunk is taken to be the format chunk, whatever its identifier says.
    const uint32_t firstChunkSize = Le32(riff + 16);
    uint8_t format[16];
    if (file.Read(format, 1, sizeof format) != sizeof format)
        return -1;

    WavInfo found;
    found.FormatTag = Le16(format + 0);
    found.Channels = Le16(format + 2);
    found.SampleRate = Le32(format + 4);
    found.ByteRate = Le32(format + 8);
    found.BlockAlign = Le16(format + 12);
    found.BitsPerSample = Le16(format + 14);

    // Every size is unsigned and the walk is done in 64 bits, so each step moves forward by at
    // least a chunk header and the walk ends at the end of the file. (Only the first chunk can
    // end before offset 36, when its stated size is below 16.)
    uint64_t chunk = 20 + uint64_t(firstChunkSize);
    for (;;) {
        if (chunk + kChunkHeaderBytes > fileEnd)
            return -1;
        if (!file.Seek(int64_t(chunk), platform::FileStream::Origin::Begin))
            return -1;
        uint8_t header[kChunkHeaderBytes];
        if (file.Read(header, 1, sizeof header) != sizeof header)
            return -1;
        const uint32_t size = Le32(header + 4);
        if (std::memcmp(header, "data", 4) == 0) {
            const uint64_t dataOffset = chunk + kChunkHeaderBytes;
            if (dataOffset > kLargestDataOffset)
                return -1;
            found.DataOffset = uint32_t(dataOffset);
            found.DataSize = size;
            break;
        }
        // No pad byte for odd sizes: the walk continues where the stated size ends.
        chunk += kChunkHeaderBytes + size;
    }

    info = found;
    Info = found;
    BytesPerSample = found.BitsPerSample / 8;
    return 0;
}

int WavClass::ReadBlock(void* buffer, uint32_t sampleCount)
{
    if (sampleCount == 0 || !buffer || !File.IsOpen() || BytesPerSample <= 0)
        return 0;
    const size_t bytes = size_t(sampleCount) * size_t(BytesPerSample);
    // Once a read has run past the end of the data, every block is silence.
    if (AtEnd()) {
        std::memset(buffer, 0, bytes);
        return 0;
    }
    // The chunks behind the data are not sound: the read stops at the end of the data, and a
    // read that wanted more meets the end, as one past the end of the file would.
    const int64_t position = File.Tell();
    const int64_t dataEnd = int64_t(Info.DataOffset) + int64_t(Info.DataSize);
    const uint64_t left = position >= 0 && position < dataEnd ? uint64_t(dataEnd - position) : 0;
    const size_t wholeSamplesLeft = size_t(left / uint64_t(BytesPerSample));
    const size_t asked = wholeSamplesLeft < sampleCount ? wholeSamplesLeft : size_t(sampleCount);
    const size_t samples = asked > 0 ? File.Read(buffer, size_t(BytesPerSample), asked) : 0;
    if (asked < sampleCount)
        DataEnded = true;
    return int(samples * size_t(BytesPerSample));
}

const uint8_t* WavClass::TakeBlock(uint32_t sampleCount)
{
    if (sampleCount == 0 || !File.IsOpen() || BytesPerSample <= 0 || AtEnd())
        return nullptr;
    const size_t bytes = size_t(sampleCount) * size_t(BytesPerSample);
    // Only a block that ends within the data: one running into the chunks behind it is ReadBlock's.
    const int64_t intoData = File.Tell() - int64_t(Info.DataOffset);
    if (intoData < 0 || uint64_t(intoData) + uint64_t(bytes) > uint64_t(Info.DataSize))
        return nullptr;
    return File.TakeBuffered(bytes);
}

int WavClass::Rewind()
{
    if (File.IsOpen() && IsOpen && File.Seek(int64_t(Info.DataOffset), platform::FileStream::Origin::Begin))
        DataEnded = false;
    return 0;
}

int WavClass::Close()
{
    File.Close();
    IsOpen = false;
    DataEnded = false;
    return 0;
}

bool WavClass::SeekTo(int64_t offset)
{
    if (offset < 0 || !File.IsOpen())
        return false;
    if (!File.Seek(offset, platform::FileStream::Origin::Begin))
        return false;
    DataEnded = false;
    return true;
}
