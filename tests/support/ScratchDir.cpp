#include "support/ScratchDir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>

#include "platform/Path.h"
#include "platform/ProcessInfo.h"

namespace fs = std::filesystem;

namespace testsupport {

namespace {

std::atomic<int> Serial{0};

// Tests of several executables may run at once: each process picks its own names.
unsigned ProcessTag()
{
    static const unsigned tag = std::random_device{}() % 1000000u;
    return tag;
}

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

std::string RunningTestDir()
{
    const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
    std::string name = "tessaron-stream";
    if (info)
        name += std::string("-") + info->test_suite_name() + "-" + info->name();
    for (char& c : name)
        if (c == '/' || c == '\\')
            c = '_';
    const fs::path dir = fs::temp_directory_path() / name;
    std::error_code ignored;
    fs::remove_all(dir, ignored);
    fs::create_directories(dir);
    return dir.string() + "/";
}

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out)
        throw std::runtime_error("cannot write " + path);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

} // namespace testsupport
