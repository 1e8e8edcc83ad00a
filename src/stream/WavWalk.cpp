// The chunk walk of WAV files: containers by their first bytes, chunks by their ids.

#include "stream/WavWalk.h"

#include <cstring>

namespace {

uint16_t Le16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
uint32_t Le32(const uint8_t* p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
uint64_t Le64(const uint8_t* p) { return uint64_t(Le32(p)) | (uint64_t(Le32(p + 4)) << 32); }

bool Is(const uint8_t* p, const char* id) { return std::memcmp(p, id, 4) == 0; }

constexpr uint64_t kChunkHeaderBytes = 8;
constexpr uint64_t kFormatBytes = 16;
// A ds64 chunk's body begins with the RIFF size, the data size and the sample count, 64 bits each.
constexpr uint64_t kDs64Bytes = 24;
// The size a header states when the real one is elsewhere (RF64's ds64) or not known (a header
// written before the data was).
constexpr uint32_t kSizeUnstated = 0xFFFFFFFFu;

// Containers that are not RIFF/WAVE, by their first four bytes (and for IFF, the form at byte 8).
struct OtherContainer {
    const char* Magic; // four bytes
    const char* Form;  // four bytes at offset 8, or null for any
    const char* Name;
};
constexpr OtherContainer kOtherContainers[] = {
    {"RIFX", nullptr, "big-endian RIFX"},
    {"FORM", "AIFF", "AIFF"},
    {"FORM", "AIFC", "AIFF-C"},
    {"FORM", nullptr, "IFF"},
    {"riff", nullptr, "Wave64"},
    {"fLaC", nullptr, "FLAC"},
    {"OggS", nullptr, "Ogg"},
    {"caff", nullptr, "CAF"},
    {".snd", nullptr, "AU audio"},
    {"MThd", nullptr, "MIDI"},
    {"wvpk", nullptr, "WavPack"},
};

const char* NameOtherContainer(const uint8_t* head, uint64_t headBytes)
{
    if (headBytes >= 4) {
        for (const OtherContainer& other : kOtherContainers)
            if (Is(head, other.Magic) && (!other.Form || (headBytes >= 12 && Is(head + 8, other.Form))))
                return other.Name;
        if (Is(head, "RIFF") || Is(head, "RF64") || Is(head, "BW64"))
            return "RIFF of another form than WAVE";
    }
    if (headBytes >= 3 && std::memcmp(head, "ID3", 3) == 0)
        return "MP3";
    if (headBytes >= 2 && head[0] == 0xFF && (head[1] & 0xE0) == 0xE0)
        return "MPEG audio";
    return "no RIFF header";
}

// The ids writers put ahead of the data. Only to choose where an odd chunk ends when the pad byte
// may be missing: an id found here beats one that merely looks like an id.
constexpr const char* kKnownChunkIds[] = {
    "fmt ", "data", "LIST", "JUNK", "junk", "bext", "fact", "cue ", "smpl", "inst", "PAD ", "pad ",
    "id3 ", "ID3 ", "iXML", "axml", "ds64", "acid", "plst", "umid", "levl", "chna", "cart", "DISP",
    "PEAK", "FLLR", "minf", "elm1", "regn", "afsp", "wavl", "slnt", "ResU", "SyLp", "strc", "olym",
};

// How strongly the bytes at `at` look like the header of a chunk: 2 a known id, 1 four printable
// characters whose chunk fits in the file (a data chunk may run past its end), 0 neither.
int ChunkLikeness(WavBytes& file, uint64_t at, uint64_t fileBytes)
{
    uint8_t header[kChunkHeaderBytes];
    if (at + kChunkHeaderBytes > fileBytes || !file.ReadAt(at, header, sizeof header))
        return 0;
    for (int i = 0; i < 4; ++i)
        if (header[i] < 0x20 || header[i] > 0x7E)
            return 0;
    for (const char* id : kKnownChunkIds)
        if (Is(header, id))
            return 2;
    return at + kChunkHeaderBytes + Le32(header + 4) <= fileBytes ? 1 : 0;
}

} // namespace

WavLayout WalkWav(WavBytes& file, uint64_t fileBytes)
{
    WavLayout layout;
    uint8_t head[12] = {};
    const uint64_t headBytes = fileBytes < sizeof head ? fileBytes : sizeof head;
    if (headBytes > 0 && !file.ReadAt(0, head, size_t(headBytes)))
        return layout; // Unreadable
    const bool riff = headBytes == sizeof head && Is(head + 8, "WAVE");
    const bool wide = riff && (Is(head, "RF64") || Is(head, "BW64"));
    if (!riff || (!Is(head, "RIFF") && !wide)) {
        const bool riffHeaderCut = headBytes < sizeof head && headBytes >= 4 &&
                                   (Is(head, "RIFF") || Is(head, "RF64") || Is(head, "BW64"));
        layout.Refusal = riffHeaderCut ? WavRefusal::Short : WavRefusal::Container;
        layout.Container = riffHeaderCut ? "RIFF" : NameOtherContainer(head, headBytes);
        if (headBytes < 4)
            layout.Refusal = WavRefusal::Short;
        return layout;
    }
    layout.Container = Is(head, "RIFF") ? "RIFF" : Is(head, "RF64") ? "RF64" : "BW64";

    bool haveDs64 = false;
    uint64_t ds64DataSize = 0;
    uint64_t chunk = sizeof head;
    for (uint32_t count = 0; count < kMostWavChunks; ++count) {
        uint8_t header[kChunkHeaderBytes];
        // A header that ends exactly at the end of the file is whole (an empty data chunk last).
        if (chunk + kChunkHeaderBytes > fileBytes || !file.ReadAt(chunk, header, sizeof header)) {
            layout.Refusal = WavRefusal::NoData;
            return layout;
        }
        const uint32_t size = Le32(header + 4);
        const uint64_t body = chunk + kChunkHeaderBytes;

        if (Is(header, "data")) {
            if (!layout.HasFormat) {
                layout.Refusal = WavRefusal::NoFormat;
                return layout;
            }
            if (body > kLargestWavDataOffset) {
                layout.Refusal = WavRefusal::DataTooFar;
                return layout;
            }
            const uint64_t held = fileBytes - body; // the header fits, so body <= fileBytes
            if (wide && size == kSizeUnstated) {
                if (!haveDs64) {
                    layout.Refusal = WavRefusal::NoDs64;
                    return layout;
                }
                layout.DataSize = ds64DataSize;
                layout.SizeUnstated = ds64DataSize == UINT64_MAX;
            } else {
                layout.DataSize = size;
                layout.SizeUnstated = !wide && size == kSizeUnstated;
            }
            if (layout.SizeUnstated)
                layout.DataSize = held;
            // A 64-bit size may claim more than any file holds: bounded so that the data's end is a
            // file position (a signed 64-bit value) and no sum of it wraps.
            const uint64_t mostData = uint64_t(INT64_MAX) - body;
            if (layout.DataSize > mostData)
                layout.DataSize = mostData;
            layout.DataOffset = body;
            layout.Refusal = WavRefusal::None;
            return layout;
        }
        if (Is(header, "fmt ") && !layout.HasFormat) {
            uint8_t format[kFormatBytes];
            if (size < kFormatBytes || body + kFormatBytes > fileBytes || !file.ReadAt(body, format, sizeof format)) {
                layout.Refusal = WavRefusal::FormatShort;
                return layout;
            }
            layout.Format.FormatTag = Le16(format + 0);
            layout.Format.Channels = Le16(format + 2);
            layout.Format.SampleRate = Le32(format + 4);
            layout.Format.ByteRate = Le32(format + 8);
            layout.Format.BlockAlign = Le16(format + 12);
            layout.Format.BitsPerSample = Le16(format + 14);
            layout.HasFormat = true;
        } else if (wide && Is(header, "ds64") && !haveDs64) {
            uint8_t ds64[kDs64Bytes];
            if (size >= kDs64Bytes && body + kDs64Bytes <= fileBytes && file.ReadAt(body, ds64, sizeof ds64)) {
                ds64DataSize = Le64(ds64 + 8);
                haveDs64 = true;
            }
        }

        // Unsigned and 64-bit: a size never steps back, and the walk ends at the end of the file.
        const uint64_t end = body + size;
        if (size & 1u) {
            ++layout.OddChunks;
            // RIFF pads an odd chunk to an even size. A writer that left the pad out is recognised
            // by a chunk where the pad byte would be, and none behind it.
            const bool unpadded = ChunkLikeness(file, end, fileBytes) > ChunkLikeness(file, end + 1, fileBytes);
            layout.PadMissing = layout.PadMissing || unpadded;
            chunk = unpadded ? end : end + 1;
        } else {
            chunk = end;
        }
    }
    layout.Refusal = WavRefusal::TooManyChunks;
    return layout;
}

const char* WavRefusalText(const WavLayout& layout)
{
    switch (layout.Refusal) {
    case WavRefusal::None:          return "";
    case WavRefusal::Unreadable:    return "the file cannot be read";
    case WavRefusal::Short:         return "shorter than a RIFF header";
    case WavRefusal::Container:     return layout.Container;
    case WavRefusal::NoFormat:      return "no \"fmt \" chunk before the data";
    case WavRefusal::FormatShort:   return "a \"fmt \" chunk shorter than 16 bytes";
    case WavRefusal::NoData:        return "no \"data\" chunk";
    case WavRefusal::NoDs64:        return "RF64 without its \"ds64\" chunk";
    case WavRefusal::DataTooFar:    return "the data starts beyond 2 GiB";
    case WavRefusal::TooManyChunks: return "more than 65536 chunks before the data";
    }
    return "";
}
