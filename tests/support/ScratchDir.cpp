#include "support/ScratchDir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <random>
#include <stdexcept>

#include "platform/Path.h"
#include "platform/ProcessInfo.h"

namespace fs = std::filesystem;

namespace testsupport {

namespace {

std::atomic<unsigned> Serial{0};

// Tests of several executables, and of other clones' runs, may run at once: each process picks
// names of its own, and a name is only taken when its folder could be made anew.
unsigned ProcessTag()
{
    static const unsigned tag = std::random_device{}();
    return tag;
}

std::string Native(std::string text)
{
    for (char& c : text)
        if (c == '/')
            c = platform::kPathSeparator;
    return text;
}

// A folder below `base` that did not exist, named `prefix` and a tag of this process's own.
fs::path MakeFreshFolder(const fs::path& base, const std::string& prefix)
{
    fs::create_directories(base);
    for (int attempt = 0; attempt < 100; ++attempt) {
        char tag[32];
        std::snprintf(tag, sizeof tag, "-%08x-%u", ProcessTag(), Serial++);
        const fs::path folder = base / (prefix + tag);
        std::error_code error;
        if (fs::create_directory(folder, error))
            return folder;
        if (error)
            throw std::runtime_error("cannot make the folder " + folder.string() + ": " + error.message());
    }
    throw std::runtime_error("no free name for a scratch folder in " + base.string());
}

// TESSARON_KEEP_SCRATCH=1 keeps the tests' folders, to look at what a test wrote.
bool KeepScratch()
{
    const char* keep = std::getenv("TESSARON_KEEP_SCRATCH");
    return keep && std::string(keep) == "1";
}

void RemoveFolder(const std::string& path)
{
    if (KeepScratch()) {
        std::printf("kept %s\n", path.c_str());
        return;
    }
    std::error_code ignored;
    fs::remove_all(path, ignored);
}

// The running tests' folders, removed when their test ends (and those made outside a test, when
// the program ends).
class TestFolders : public testing::EmptyTestEventListener {
public:
    static TestFolders& Get()
    {
        static TestFolders* folders = [] {
            auto* made = new TestFolders; // the listeners own it
            testing::UnitTest::GetInstance()->listeners().Append(made);
            return made;
        }();
        return *folders;
    }
    void Add(const std::string& path)
    {
        std::lock_guard<std::mutex> guard(Lock);
        Paths.push_back(path);
    }
    void OnTestEnd(const testing::TestInfo&) override { RemoveAll(); }
    void OnTestProgramEnd(const testing::UnitTest&) override { RemoveAll(); }

private:
    void RemoveAll()
    {
        std::vector<std::string> paths;
        {
            std::lock_guard<std::mutex> guard(Lock);
            paths.swap(Paths);
        }
        for (const std::string& path : paths)
            RemoveFolder(path);
    }
    std::mutex Lock;
    std::vector<std::string> Paths;
};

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
    const fs::path base = where == Where::BelowHost ? fs::path(HostDirectory()) : fs::temp_directory_path();
    Root = MakeFreshFolder(base, "tessaron-scratch").string();
    while (!Root.empty() && (Root.back() == '/' || Root.back() == '\\'))
        Root.pop_back();
}

ScratchDir::~ScratchDir()
{
    RemoveFolder(Root);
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
    std::string name = "tessaron-test";
    if (info)
        name += std::string("-") + info->test_suite_name() + "-" + info->name();
    for (char& c : name)
        if (c == '/' || c == '\\')
            c = '_';
    const std::string dir = MakeFreshFolder(fs::temp_directory_path(), name).string();
    TestFolders::Get().Add(dir);
    return dir + "/";
}

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out)
        throw std::runtime_error("cannot write " + path);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

} // namespace testsupport
