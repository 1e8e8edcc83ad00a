#include "BenchFiles.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <vector>

#include "stream/FileType.h"

namespace bench {

namespace {

// xorshift: the same noise on every run.
uint32_t NextNoise(uint32_t& state)
{
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
}

void Put16(std::vector<uint8_t>& out, uint32_t v)
{
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}
void Put32(std::vector<uint8_t>& out, uint32_t v)
{
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

std::vector<uint8_t> Samples(int32_t type, int32_t channels)
{
    std::vector<uint8_t> bytes;
    uint32_t state = 0x2545F491u;
    for (int64_t i = 0; i < int64_t(kBenchFrames) * channels; ++i) {
        const int16_t s = int16_t(NextNoise(state) >> 16);
        if (type == Float32) {
            const float f = float(s) / 32768.0f;
            uint32_t bits;
            std::memcpy(&bits, &f, 4);
            Put32(bytes, bits);
        } else {
            Put16(bytes, uint16_t(s));
        }
    }
    return bytes;
}

BenchFile Write(const std::string& name, int32_t type, int32_t channels)
{
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "tessaron-bench";
    std::filesystem::create_directories(dir);
    BenchFile file;
    file.Type = type;
    file.Channels = channels;
    file.SampleBytes = RawSampleBytes(type);
    file.Path = (dir / (name + "." + FileTypeExtension(type))).string();
    std::vector<uint8_t> bytes;
    const std::vector<uint8_t> samples = Samples(type, channels);
    if (type == Wave16) {
        const uint32_t rate = 48000, align = uint32_t(channels) * 2;
        bytes.insert(bytes.end(), {'R', 'I', 'F', 'F'});
        Put32(bytes, uint32_t(36 + samples.size()));
        bytes.insert(bytes.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
        Put32(bytes, 16);
        Put16(bytes, 1);
        Put16(bytes, uint32_t(channels));
        Put32(bytes, rate);
        Put32(bytes, rate * align);
        Put16(bytes, align);
        Put16(bytes, 16);
        bytes.insert(bytes.end(), {'d', 'a', 't', 'a'});
        Put32(bytes, uint32_t(samples.size()));
    }
    file.DataOffset = int32_t(bytes.size());
    bytes.insert(bytes.end(), samples.begin(), samples.end());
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
    if (name == "wav16x2")
        return files[name] = Write(name, Wave16, 2);
    if (name == "f32x2")
        return files[name] = Write(name, Float32, 2);
    if (name == "i16x8")
        return files[name] = Write(name, Integer16, 8);
    throw std::runtime_error("no bench file " + name);
}

} // namespace bench
