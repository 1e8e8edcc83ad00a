#pragma once

// The fixed scratch directory of the fuzz targets and the sample files it holds. The targets
// create it at start-up (Scratch.h); the seed generator names the same files in its seeds.

#include <cstddef>

namespace fuzzsupport {

// Everything a fuzz target reads or writes lies below this directory, and the module may open
// nothing else (FileJail.cpp).
constexpr const char kScratchRoot[] = "/tmp/tessaron-fuzz";
// The fixed sample files, written once at start-up by every target process.
constexpr const char kScratchFiles[] = "/tmp/tessaron-fuzz/files";

// A settings text that begins with the separator lies below the host program's directory, the
// fuzz executable's. Enough steps up lead from any directory of up to this depth to the root,
// where a step up stays: the joined path reaches the scratch files wherever the build lies.
constexpr int kStepsUpToRoot = 24;

// The sample files below kScratchFiles, by name. Each one reaches a different part of the
// stream's rules; ScratchSampleBytes (Scratch.cpp) writes them.
enum class SampleKind {
    Wav16,         // 16-bit PCM, "fmt " chunk of 16 bytes, "data" at the end of the file
    WavExtensible, // 16-bit PCM with the extensible format chunk and a "fact" chunk
    WavListAfter,  // 16-bit PCM, a LIST chunk after the data
    WavOddChunk,   // 16-bit PCM, an odd-sized chunk before the data (skipped without its pad byte)
    Wav8Bit,       // 8 bits per sample: refused when opening
    Raw,           // headerless samples of the extension's type
    Empty,         // no bytes at all
};

struct ScratchFile {
    const char* Name;
    SampleKind  Kind;
    int         Channels;   // of the header, or of the frames a raw file is written with
    int         Frames;
    int         SampleBytes; // raw files
};

constexpr ScratchFile kScratchFileList[] = {
    {"mono.wav", SampleKind::Wav16, 1, 700, 2},
    {"stereo.wav", SampleKind::Wav16, 2, 1000, 2},
    {"six.wav", SampleKind::WavExtensible, 6, 300, 2},
    {"eight.wav", SampleKind::WavExtensible, 8, 200, 2},
    {"nine.wav", SampleKind::WavExtensible, 9, 50, 2},
    {"wide.wav", SampleKind::Wav16, 65535, 0, 2},
    {"listafter.wav", SampleKind::WavListAfter, 2, 333, 2},
    {"oddchunk.wav", SampleKind::WavOddChunk, 1, 257, 2},
    {"bytes.wav", SampleKind::Wav8Bit, 2, 400, 1},
    {"empty.wav", SampleKind::Empty, 0, 0, 0},
    {"stereo.i08", SampleKind::Raw, 2, 900, 1},
    {"stereo.i16", SampleKind::Raw, 2, 1000, 2},
    {"six.i16", SampleKind::Raw, 6, 250, 2},
    {"odd.i16", SampleKind::Raw, 1, 301, 1}, // 301 bytes: half a sample at the end
    {"stereo.i32", SampleKind::Raw, 2, 500, 4},
    {"stereo.f32", SampleKind::Raw, 2, 600, 4},
    {"stereo.f64", SampleKind::Raw, 2, 400, 8},
    {"mono.flt", SampleKind::Raw, 1, 300, 8},
    {"mono.dat", SampleKind::Raw, 1, 300, 8},
    {"empty.i16", SampleKind::Empty, 0, 0, 0},
};
constexpr size_t kScratchFileCount = sizeof kScratchFileList / sizeof kScratchFileList[0];

} // namespace fuzzsupport
