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

TEST(RenderInterrupt, AnInterruptedRenderFailsAndLeavesTheTargetAsItWas)
{
    testsupport::ScratchDir dir;
    // Ten seconds of sound, paced at real time: the signal comes while it plays.
    std::vector<int16_t> samples(size_t(8000) * 10);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = int16_t(i * 31);
    testsupport::WriteBytes(dir.File("long.wav"), testsupport::SimpleWav(1, 8000, samples));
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

} // namespace
