// The reader of 16-bit PCM RIFF/WAVE files: the header, read by the chunk walk, and the end-of-data
// rule.

#include "stream/WavClass.h"

#include <cstring>

namespace {

// The walk reads the open file through its stream.
class StreamBytes final : public WavBytes {
public:
    explicit StreamBytes(platform::FileStream& file) : File(file) {}
    bool ReadAt(uint64_t offset, void* buffer, size_t bytes) override
    {
        return offset <= uint64_t(INT64_MAX) && File.Seek(int64_t(offset), platform::FileStream::Origin::Begin)
            && File.Read(buffer, 1, bytes) == bytes;
    }

private:
    platform::FileStream& File;
};

} // namespace

int WavClass::Open(const char* path, WavInfo& info)
{
    return Open(path, info, nullptr, 0);
}

int WavClass::Open(const char* path, WavInfo& info, char* streamBuffer, size_t streamBufferBytes)
{
    // A reader opened twice would otherwise lose its first file.
    Close();
    Layout = WavLayout{};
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
    Layout = WavLayout{};
    if (!file.IsOpen())
        return -1;
    const int64_t length = file.Length();
    if (length < 0)
        return -1;
    StreamBytes bytes(file);
    Layout = WalkWav(bytes, uint64_t(length));
    if (Layout.Refusal != WavRefusal::None)
        return -1;
    // The first sample is where the data chunk's header ends, ready for the first block.
    if (!file.Seek(int64_t(Layout.DataOffset), platform::FileStream::Origin::Begin))
        return -1;

    WavInfo found;
    static_cast<WavFormatFields&>(found) = Layout.Format;
    found.DataOffset = uint32_t(Layout.DataOffset); // at most kLargestWavDataOffset
    found.DataSize = Layout.DataSize;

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
    const uint64_t dataEnd = uint64_t(Info.DataOffset) + Info.DataSize;
    const uint64_t left = position >= 0 && uint64_t(position) < dataEnd ? dataEnd - uint64_t(position) : 0;
    // Compared in 64 bits: what is left of a large file's data need not fit a 32-bit size_t.
    const uint64_t wholeSamplesLeft = left / uint64_t(BytesPerSample);
    const size_t asked = wholeSamplesLeft < sampleCount ? size_t(wholeSamplesLeft) : size_t(sampleCount);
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
    if (intoData < 0 || uint64_t(intoData) + uint64_t(bytes) > Info.DataSize)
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
