#pragma once

// The files the benchmarks play: written once per run into a scratch directory, deterministic
// noise, long enough that a pass through them takes many blocks, and read through once so that
// every method finds them in the page cache.

#include <cstdint>
#include <string>

namespace bench {

constexpr int32_t kBenchFrames = 1 << 18; // 5.5 s at 48 kHz

struct BenchFile {
    std::string Path;
    int32_t Type;      // FileType
    int32_t Channels;
    int32_t SampleBytes;
    int32_t DataOffset;
};

// The file of a case: "wav16x2", "f32x2" or "i16x8"; "wav16x2b" is a second file of wav16x2's shape.
const BenchFile& FileFor(const std::string& name);

// The same noise, kHeldFrames long: the whole of its data fits the start of the data that the
// read-ahead holds in memory from the opening on, so that a looping stream of it never waits for
// the reader (every block comes from memory, the path of a host playing in real time).
constexpr int32_t kHeldFrames = 1 << 13;
const BenchFile& HeldFileFor(const std::string& name);

} // namespace bench
