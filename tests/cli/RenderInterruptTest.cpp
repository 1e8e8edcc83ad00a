// tessaron-host itself interrupted while it renders: it stops at the next block, says so, fails,
// and leaves no partial file beside an existing target, which keeps its old bytes.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>

#include "HelperProcess.h"
#include "support/ScratchDir.h"
#include "support/WavBuilder.h"

namespace {

std::set<std::string> Entries(const std::string& folder)
{
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

// Ten seconds of sound in `dir`, to be rendered paced at real time: a signal comes while it plays.
void WriteLongWav(const testsupport::ScratchDir& dir)
{
    std::vector<int16_t> samples(size_t(8000) * 10);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = int16_t(i * 31);
    testsupport::WriteBytes(dir.File("long.wav"), testsupport::SimpleWav(1, 8000, samples));
}

TEST(RenderInterrupt, AnInterruptedRenderFailsAndLeavesTheTargetAsItWas)
{
    testsupport::ScratchDir dir;
    WriteLongWav(dir);
    {
        std::ofstream old(dir.File("take.wav"));
        old << "old";
    }
    for (int number : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(number);
        outputtest::HelperProcess host("tessaron-host",
                                       {"render", dir.File("long.wav"), "--speed", "1", "-o", dir.File("take.wav")});
        ASSERT_TRUE(host.Started());
        // The render is under way once its temporary file is there.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(8);
        while (Entries(dir.Path()).size() < 3 && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_EQ(Entries(dir.Path()).size(), 3u) << "the input, the target and the temporary file";
        host.Signal(number);
        EXPECT_EQ(host.Wait(), 1);
        EXPECT_EQ(Entries(dir.Path()), (std::set<std::string>{"long.wav", "take.wav"}));
        std::ifstream old(dir.File("take.wav"));
        std::string text;
        old >> text;
        EXPECT_EQ(text, "old");
    }
}

// The temporary files beside a target, by name.
std::set<std::string> Temporaries(const std::string& folder)
{
    std::set<std::string> names;
    for (const std::string& name : Entries(folder))
        if (name.size() > 8 && name.compare(name.size() - 8, 8, ".partial") == 0)
            names.insert(name);
    return names;
}

// A render under way to `target`, once its temporary file is there: that file's name.
std::string WaitForTemporary(const std::string& folder, const std::set<std::string>& before)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(8);
    while (std::chrono::steady_clock::now() < until) {
        for (const std::string& name : Temporaries(folder))
            if (!before.count(name))
                return name;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return "";
}

// A render killed outright (SIGKILL, a crash, the machine going down) cannot remove its temporary
// file: the next render of the same target does, but never the file of a render still running.
TEST(RenderInterrupt, AKilledRendersTemporaryFileGoesWithTheNextRenderOfTheTarget)
{
    testsupport::ScratchDir dir;
    WriteLongWav(dir);
    const std::vector<std::string> paced = {"render", dir.File("long.wav"), "--speed", "1", "-o", dir.File("take.wav")};

    std::string killedOne;
    {
        outputtest::HelperProcess killed("tessaron-host", paced);
        ASSERT_TRUE(killed.Started());
        killedOne = WaitForTemporary(dir.Path(), {});
        ASSERT_NE(killedOne, "");
        killed.Signal(SIGKILL);
        EXPECT_EQ(killed.Wait(), 1000 + SIGKILL);
        ASSERT_EQ(Temporaries(dir.Path()), std::set<std::string>{killedOne});
    }

    outputtest::HelperProcess running("tessaron-host", paced);
    ASSERT_TRUE(running.Started());
    const std::string runningOne = WaitForTemporary(dir.Path(), {killedOne});
    ASSERT_NE(runningOne, "");
    EXPECT_EQ(Temporaries(dir.Path()), std::set<std::string>{runningOne}) << "the killed render's file stays";

    // A render of the same target beside it, done at once: the running one's file is not its to take.
    outputtest::HelperProcess beside("tessaron-host", {"render", dir.File("long.wav"), "-o", dir.File("take.wav")});
    ASSERT_TRUE(beside.Started());
    EXPECT_EQ(beside.Wait(), 0);
    EXPECT_EQ(Entries(dir.Path()), (std::set<std::string>{"long.wav", "take.wav", runningOne}));
    EXPECT_TRUE(running.Running());

    running.Signal(SIGINT);
    EXPECT_EQ(running.Wait(), 1);
    EXPECT_EQ(Entries(dir.Path()), (std::set<std::string>{"long.wav", "take.wav"}));
}

} // namespace
