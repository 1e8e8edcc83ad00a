/*
 * Makes the noise files the benchmarks play and hands out one description of each per process. A
 * name is looked up in a static map first; on a miss the samples are generated from a fixed seed,
 * wrapped as RIFF for Wave16, written to the temporary directory and read back for comparison. The
 * short held variants take their type and channel count from the full file of the same name, so
 * asking for one also creates the full one.
 */
#include "BenchFiles.h"

#include "support/WavBuilder.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <vector>

#include "stream/FileType.h"
#include "stream/ReadAhead.h"

namespace bench {

namespace {

// xorshift: the same noise on every run.
uint32_t NextNoise(uint32_t& state)
{
    // The seed must not be zero: zero shifts and xors to zero, and every sample would be silent.
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
}

std::vector<uint8_t> Samples(int32_t type, int32_t channels, int32_t frames, uint32_t seed)
{
    std::vector<uint8_t> bytes;
    uint32_t state = seed;
    for (int64_t i = 0; i < int64_t(frames) * channels; ++i) {
        // The upper half of the state becomes the sample, over the whole signed 16-bit range. As a
        // float, -32768 gives -1.0 and 16384 gives 0.5, so the noise stays below 1.0.
        const int16_t s = int16_t(NextNoise(state) >> 16);
        if (type == Float32) {
            const float f = float(s) / 32768.0f;
            uint32_t bits;
            std::memcpy(&bits, &f, 4);
            testsupport::Put32(bytes, bits);
        } else {
            testsupport::Put16(bytes, uint16_t(s));
        }
    }
    return bytes;
}

BenchFile Write(const std::string& name, int32_t type, int32_t channels, int32_t frames = kBenchFrames,
                uint32_t seed = 0x2545F491u)
{
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "tessaron-bench";
    std::filesystem::create_directories(dir);
    BenchFile file;
    file.Type = type;
    file.Channels = channels;
    file.SampleBytes = RawSampleBytes(type);
    file.Path = (dir / (name + "." + FileTypeExtension(type))).string();
    const std::vector<uint8_t> samples = Samples(type, channels, frames, seed);
    std::vector<uint8_t> bytes = samples;
    file.DataOffset = 0;
    if (type == Wave16) {
        using namespace testsupport;
        bytes = Riff({Chunk("fmt ", FormatBody(uint16_t(channels), 48000, 16)), Chunk("data", samples)});
        // The data chunk comes last and 16-bit samples make its size even, so it needs no pad byte
        // and the difference in size is what precedes the first sample.
        file.DataOffset = int32_t(bytes.size() - samples.size());
    }
    std::FILE* out = std::fopen(file.Path.c_str(), "wb");
    if (!out || std::fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size())
        throw std::runtime_error("cannot write " + file.Path);
    std::fclose(out);
    // Read it through once: from here on it comes from the page cache.
    std::FILE* in = std::fopen(file.Path.c_str(), "rb");
    std::vector<uint8_t> back(bytes.size());
    if (!in || std::fread(back.data(), 1, back.size(), in) != back.size() || back != bytes)
        throw std::runtime_error("cannot read back " + file.Path);
    std::fclose(in);
    return file;
}

} // namespace

const BenchFile& FileFor(const std::string& name)
{
    static std::map<std::string, BenchFile> files;
    auto found = files.find(name);
    if (found != files.end())
        return found->second;
    // The right side of the assignment is evaluated first, so a Write that throws leaves no empty
    // entry behind. References to map elements stay valid as later names are added.
    if (name == "wav16x2")
        return files[name] = Write(name, Wave16, 2);
    if (name == "wav16x2b") // another file of the same shape, for a file change
        return files[name] = Write(name, Wave16, 2, kBenchFrames, 0x9E3779B9u);
    if (name == "f32x2")
        return files[name] = Write(name, Float32, 2);
    if (name == "i16x8")
        return files[name] = Write(name, Integer16, 8);
    throw std::runtime_error("no bench file " + name);
}

// The widest case's data (eight 16-bit channels) fits what the read-ahead holds of the start.
static_assert(size_t(kHeldFrames) * 8 * 2 <= kReadAheadStartBytes, "a held file fits the start of the data");

const BenchFile& HeldFileFor(const std::string& name)
{
    static std::map<std::string, BenchFile> files;
    auto found = files.find(name);
    if (found != files.end())
        return found->second;
    // An unknown name throws here, before a held file is written.
    const BenchFile& full = FileFor(name);
    return files[name] = Write(name + "-held", full.Type, full.Channels, kHeldFrames);
}

} // namespace bench
