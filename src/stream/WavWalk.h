#pragma once

// The walk over a WAV file's chunks, shared by the plug-in's reader and the command line: what
// container the file is, and where its format and its sample data lie. Chunks are found by their
// id: "fmt " wherever it stands before "data", behind any other chunk. A chunk of odd size is
// followed by its pad byte; a file whose writer left the pad out is still read when the position
// without it holds a chunk and the padded one does not. RF64 and BW64 files take their sizes from
// their "ds64" chunk.
//
// Every size and offset comes from the file and is hostile: the walk is done in unsigned 64-bit
// arithmetic, every position is checked against the end of the file before it is read, each step
// moves forward by at least a chunk header, and the number of chunks is bounded.

#include <cstddef>
#include <cstdint>

// Where the walk reads: the file's bytes at explicit offsets.
class WavBytes {
public:
    virtual ~WavBytes() = default;
    // Reads `bytes` bytes at `offset`; false unless all of them were read.
    virtual bool ReadAt(uint64_t offset, void* buffer, size_t bytes) = 0;
};

// Why a file is not a WAV file the reader takes.
enum class WavRefusal : uint8_t {
    None = 0,      // a format and a data chunk were found
    Unreadable,    // the file cannot be read
    Short,         // shorter than a RIFF header
    Container,     // another container, or RIFF of another form: Container names it
    NoFormat,      // the data chunk comes before any "fmt " chunk
    FormatShort,   // a "fmt " chunk of fewer than 16 bytes, or one cut by the end of the file
    NoData,        // the chunks (or the file) end without a "data" chunk
    NoDs64,        // RF64 or BW64 whose data size is in a "ds64" chunk it lacks
    DataTooFar,    // the data starts 2 GiB or more into the file
    TooManyChunks, // more chunks ahead of the data than any writer makes
};

// The format fields of a "fmt " chunk, as stored.
struct WavFormatFields {
    uint16_t FormatTag = 0;
    uint16_t Channels = 0;
    uint32_t SampleRate = 0;
    uint32_t ByteRate = 0;
    uint16_t BlockAlign = 0;
    uint16_t BitsPerSample = 0;
};

struct WavLayout {
    WavRefusal Refusal = WavRefusal::Unreadable;
    // "RIFF", "RF64" or "BW64"; for another container its name ("big-endian RIFX", "AIFF", ...).
    const char* Container = "";
    WavFormatFields Format;      // valid when HasFormat
    bool     HasFormat = false;
    uint64_t DataOffset = 0;     // the first sample; valid with Refusal None
    uint64_t DataSize = 0;       // the data chunk's body as its header (or ds64) states it,
                                 // at most what ends at the largest file position
    bool     SizeUnstated = false; // the header left the data's size open (a streamed header):
                                 // DataSize is then what the file holds from the data on
    bool     PadMissing = false; // an odd chunk's pad byte was missing and the walk went on without it
    uint32_t OddChunks = 0;      // chunks of odd size ahead of the data
};

// The data may start at most this far into the file: the plug-in's data start is a 32-bit
// signed value.
constexpr uint64_t kLargestWavDataOffset = INT32_MAX;
// A walk gives up after this many chunks ahead of the data.
constexpr uint32_t kMostWavChunks = 65536;

// Walks the chunks of a file of `fileBytes` bytes.
WavLayout WalkWav(WavBytes& file, uint64_t fileBytes);

// Why the layout is refused, in a few words ("big-endian RIFX", "no \"fmt \" chunk before the
// data"); "" when it is not.
const char* WavRefusalText(const WavLayout& layout);
