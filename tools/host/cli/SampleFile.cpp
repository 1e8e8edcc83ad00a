// A small, bounded walk over a WAV file's chunks: every size comes from the file and is checked
// against its end before it is used.

#include "SampleFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "stream/FileType.h"

namespace refhost::cli {

namespace {

uint32_t Word32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
uint16_t Word16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

bool ReadAt(std::FILE* file, uint64_t offset, void* buffer, size_t size)
{
    // Offsets beyond what a long can address are not WAV chunks we can reach.
    if (offset > uint64_t(0x7FFFFFFF))
        return false;
    return std::fseek(file, long(offset), SEEK_SET) == 0 && std::fread(buffer, 1, size, file) == size;
}

void ReadWavHeader(std::FILE* file, SampleFileFacts& facts)
{
    uint8_t riff[12];
    if (!ReadAt(file, 0, riff, sizeof riff) || std::memcmp(riff, "RIFF", 4) != 0 || std::memcmp(riff + 8, "WAVE", 4) != 0)
        return;
    bool haveFormat = false;
    uint64_t position = 12;
    // Chunks are walked until the end of the file; a chunk that claims more than is left ends it.
    for (int chunks = 0; chunks < 4096 && position + 8 <= facts.Bytes; ++chunks) {
        uint8_t head[8];
        if (!ReadAt(file, position, head, sizeof head))
            return;
        const uint64_t size = Word32(head + 4);
        const uint64_t body = position + 8;
        if (std::memcmp(head, "fmt ", 4) == 0 && size >= 16 && body + 16 <= facts.Bytes) {
            uint8_t format[16];
            if (!ReadAt(file, body, format, sizeof format))
                return;
            facts.FormatTag = Word16(format);
            facts.Channels = Word16(format + 2);
            facts.SampleRate = Word32(format + 4);
            facts.BitsPerSample = Word16(format + 14);
            haveFormat = true;
        } else if (std::memcmp(head, "data", 4) == 0) {
            facts.DataBytes = body + size <= facts.Bytes ? size : facts.Bytes - body;
            facts.IsWav = haveFormat;
            return;
        }
        if ((size & 1) && facts.OddChunk.empty())
            facts.OddChunk = std::string(reinterpret_cast<const char*>(head), 4);
        position = body + size + (size & 1);
    }
}

} // namespace

SampleData SampleDataOf(const SampleFileFacts& facts, int32_t type, int32_t channels)
{
    SampleData data;
    data.FrameBytes = channels > 0 ? uint64_t(channels) * uint64_t(RawSampleBytes(type)) : 0;
    data.Bytes = type == Wave16 ? facts.DataBytes : facts.Bytes;
    if (data.FrameBytes) {
        data.Frames = data.Bytes / data.FrameBytes;
        data.LeftOverBytes = data.Bytes % data.FrameBytes;
    }
    return data;
}

std::string WavLayoutNote(const SampleFileFacts& facts)
{
    if (facts.OddChunk.empty())
        return "";
    std::string id;
    for (const char c : facts.OddChunk)
        id += (c >= 0x20 && c < 0x7F) ? c : '?';
    return "; its chunk \"" + id + "\" has an odd size, and the plug-in skips a chunk by its stated size alone, without its pad byte";
}

SampleFileFacts InspectSampleFile(const std::string& path, std::string* reason)
{
    SampleFileFacts facts;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        if (reason)
            *reason = std::strerror(errno);
        return facts;
    }
    if (std::fseek(file, 0, SEEK_END) != 0) {
        if (reason)
            *reason = "cannot seek";
        std::fclose(file);
        return facts;
    }
    const long end = std::ftell(file);
    uint8_t probe;
    // A directory opens on some systems but reads nothing.
    const bool reads = std::fseek(file, 0, SEEK_SET) == 0 && (end == 0 || std::fread(&probe, 1, 1, file) == 1);
    if (end < 0 || !reads) {
        if (reason)
            *reason = "cannot read";
        std::fclose(file);
        return facts;
    }
    facts.Readable = true;
    facts.Bytes = uint64_t(end);
    ReadWavHeader(file, facts);
    std::fclose(file);
    return facts;
}

} // namespace refhost::cli
