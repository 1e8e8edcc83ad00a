#include "SampleFiles.h"

#include <atomic>
#include <random>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "platform/Path.h"
#include "platform/ProcessInfo.h"

namespace fs = std::filesystem;

namespace paramtest {

namespace {

std::atomic<int> Serial{0};

// Tests of several executables may run at once: each process picks its own names.
unsigned ProcessTag()
{
    static const unsigned tag = std::random_device{}() % 1000000u;
    return tag;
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
void PutTag(std::vector<uint8_t>& out, const char* tag) { out.insert(out.end(), tag, tag + 4); }

std::string Native(std::string text)
{
    for (char& c : text)
        if (c == '/')
            c = platform::kPathSeparator;
    return text;
}

} // namespace

std::string HostDirectory()
{
    char program[1024] = {};
    platform::GetProcessModulePath(program, sizeof program);
    std::string text = program;
    return text.substr(0, text.rfind(platform::kPathSeparator));
}

ScratchDir::ScratchDir(Where where)
{
    const std::string base = where == Where::BelowHost ? HostDirectory() : fs::temp_directory_path().string();
    char name[64];
    std::snprintf(name, sizeof name, "tessaron-params-%u-%d", ProcessTag(), Serial++);
    fs::path root = fs::path(base) / name;
    fs::remove_all(root);
    fs::create_directories(root);
    Root = root.string();
    while (!Root.empty() && (Root.back() == '/' || Root.back() == '\\'))
        Root.pop_back();
}

ScratchDir::~ScratchDir()
{
    std::error_code ignored;
    fs::remove_all(Root, ignored);
}

std::string ScratchDir::File(const std::string& relative) const
{
    const std::string path = Root + platform::kPathSeparator + Native(relative);
    fs::create_directories(fs::path(path).parent_path());
    return path;
}

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out)
        throw std::runtime_error("cannot write " + path);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

void WriteWav(const std::string& path, uint16_t channels, uint32_t frames)
{
    const uint32_t dataBytes = frames * channels * 2u;
    std::vector<uint8_t> b;
    PutTag(b, "RIFF");
    Put32(b, 36 + dataBytes);
    PutTag(b, "WAVE");
    PutTag(b, "fmt ");
    Put32(b, 16);
    Put16(b, 1);                         // PCM
    Put16(b, channels);
    Put32(b, 8000);                      // frames per second
    Put32(b, 8000u * channels * 2u);
    Put16(b, uint16_t(channels * 2u));
    Put16(b, 16);
    PutTag(b, "data");
    Put32(b, dataBytes);
    for (uint32_t i = 0; i < frames * channels; ++i)
        Put16(b, uint16_t(i * 37u));
    WriteBytes(path, b);
}

void WriteRaw(const std::string& path, size_t bytes)
{
    std::vector<uint8_t> b(bytes);
    for (size_t i = 0; i < bytes; ++i)
        b[i] = uint8_t(i * 7u);
    WriteBytes(path, b);
}

} // namespace paramtest
