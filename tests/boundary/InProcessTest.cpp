// The effect hosted in-process, where its members can be looked at: what a new effect holds, what
// Start takes from the host, and what unloading releases.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <share.h>
#endif

#include "host/PlugIn.h"
#include "platform/TestHooks.h"
#include "platform/Window.h"
#include "support/InProcessModule.h"

using ::testing::IsEmpty;
using refhost::Instance;

namespace {

// A small raw file of 16-bit samples beside the test, removed afterwards.
class RawFile {
public:
    RawFile(const std::string& name, size_t samples) : Path(std::filesystem::absolute(name).string())
    {
        std::FILE* file = std::fopen(Path.c_str(), "wb");
        std::vector<int16_t> data(samples);
        for (size_t i = 0; i < samples; ++i)
            data[i] = int16_t(i * 7);
        std::fwrite(data.data(), sizeof(int16_t), data.size(), file);
        std::fclose(file);
    }
    ~RawFile() { std::remove(Path.c_str()); }
    std::string Path;
};

// Whether this process still has the file open.
bool OpenInThisProcess(const std::string& path)
{
#if defined(_WIN32)
    // An open that shares nothing with others is refused while any handle on the file is open,
    // whatever that handle lets others do.
    const int fd = _sopen(path.c_str(), _O_RDONLY | _O_BINARY, _SH_DENYRW);
    if (fd < 0)
        return errno == EACCES;
    _close(fd);
    return false;
#else
    namespace fs = std::filesystem;
    const fs::path target = fs::canonical(path);
    for (const auto& fd : fs::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        if (fs::read_symlink(fd.path(), error) == target)
            return true;
    }
    return false;
#endif
}

TEST(NewEffect, StartsWithItsMembersAtTheirInitialValues)
{
    auto module = InProcessModule();
    auto host = Instance::Create(*module);
    ASSERT_TRUE(host);
    PlugIn& plugIn = AsPlugIn(*host);
    EXPECT_EQ(plugIn.Bypass, 0);
    EXPECT_EQ(plugIn.Gain, 1.0);
    EXPECT_EQ(plugIn.ProgressOn, 1);
    EXPECT_EQ(plugIn.SelChannels, 1);
    EXPECT_EQ(plugIn.LevelRef, 90.30899869919436);
    EXPECT_EQ(plugIn.Streaming, 0);
    EXPECT_EQ(plugIn.Dialog.Owner, &plugIn);
    EXPECT_TRUE(platform::IsWindow(host->DialogWindow()));
    EXPECT_FALSE(platform::IsWindowVisible(host->DialogWindow()));
    EXPECT_THAT(host->Violations(), IsEmpty());
}

TEST(NewEffect, StartTakesTheLevelReferenceFromTheDeviceSampleWidth)
{
    const std::pair<int32_t, double> cases[] = {
        {HOST_SAMPLES_16BIT, 90.30899869919436},
        {HOST_SAMPLES_32BIT, 186.63859679394898},
        {0, 90.30899869919436},
        {3, 90.30899869919436},
    };
    auto module = InProcessModule();
    for (const auto& c : cases) {
        refhost::Settings settings;
        settings.SampleFormat = c.first;
        auto host = Instance::Create(*module, settings);
        AsPlugIn(*host).LevelRef = 0.0;
        host->Start();
        EXPECT_EQ(AsPlugIn(*host).LevelRef, c.second) << "sample format " << c.first;
        host->Stop();
    }
}

TEST(Unloading, AnEffectUnloadedWhileItsStreamIsOpenClosesTheFile)
{
    RawFile file("boundary-unload.i16", 2 * 1000);
    auto module = InProcessModule();
    refhost::Settings settings;
    settings.BlockLength = 100;
    auto host = Instance::Create(*module, settings);
    host->RegisterParameters();
    host->SetInt(6, Integer16);
    host->SetInt(7, 1); // two channels
    host->SetText(0, file.Path);
    host->Start();
    host->ProcessBlocks(2);
    PlugIn& plugIn = AsPlugIn(*host);
    ASSERT_EQ(plugIn.Streaming, 1);
    ASSERT_TRUE(plugIn.Stream.HoldsBuffers());
    ASSERT_TRUE(OpenInThisProcess(file.Path)) << "the check sees an open stream";

    // No Stop: the host unloads a running effect. The block buffer's release shows natively
    // under the leak checker.
    EXPECT_EQ(host->Unload(), 1);
    EXPECT_FALSE(OpenInThisProcess(file.Path));
    EXPECT_THAT(host->Violations(), IsEmpty());
}

// An effect without its dialog is no effect: when the window cannot be created, LoadEffect answers
// the host a null pointer, and nothing of the half-made object is left behind.
TEST(InProcess, LoadEffectAnswersNullWhenTheDialogCannotBeCreated)
{
    auto module = InProcessModule();
    platform::testhooks::FailDialogCreations(1);
    std::string error;
    auto refused = Instance::Create(*module, {}, &error);
    platform::testhooks::FailDialogCreations(0);
    EXPECT_EQ(refused, nullptr);
    EXPECT_EQ(error, "LoadEffect returned no effect");

    // The next creation succeeds as ever.
    auto host = Instance::Create(*module);
    ASSERT_TRUE(host);
    EXPECT_TRUE(platform::IsWindow(host->DialogWindow()));
    host->Unload();
    EXPECT_THAT(host->Violations(), IsEmpty());
}

} // namespace
