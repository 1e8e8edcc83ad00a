// What the JACK host must keep that no other test would catch slipping: a period whose host lock
// another thread holds plays silence (not what the port held before) and playing goes on where it
// was; a raw file goes on from its own block after a new period length; a script's file change
// that the plug-in refuses is reported; -q leaves a run without a word; numbers are finite.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <regex>
#include <thread>

#include <sys/wait.h>

#include "JackFixture.h"
#include "support/InProcessModule.h"
#include "support/ScratchDir.h"

using ::testing::HasSubstr;

namespace jacktest {

namespace {

constexpr uint32_t kRate = 48000;

// The in-process effect, with the host's callback kept so that a test thread can take the host's
// lock as a plug-in's own host thread would.
std::atomic<HostCallback> KeptCallback{nullptr};
std::atomic<KaEffect*> KeptEffect{nullptr};

KaEffect* TESSARON_STDCALL KeepingLoadEffect(HostCallback host, uint32_t loadArg2, uint32_t loadArg3)
{
    KaEffect* effect = InProcessLoadEffect(host, loadArg2, loadArg3);
    KeptCallback.store(host);
    KeptEffect.store(effect);
    return effect;
}

int32_t TESSARON_STDCALL KeepingUnLoad(KaEffect* effect)
{
    KeptEffect.store(nullptr);
    return InProcessUnLoad(effect);
}

std::string WriteText(const std::string& path, const std::string& text)
{
    testsupport::WriteBytes(path, std::vector<uint8_t>(text.begin(), text.end()));
    return path;
}

class JackGuard : public JackTest {
protected:
    std::string Dir = testsupport::RunningTestDir();
};

// Periods whose lock another thread holds are silent, and the file goes on after them from the
// frame it had reached: a port left with its last period's samples would repeat them.
TEST_F(JackGuard, APeriodWhoseLockIsBusyIsSilent)
{
    const auto file = WavPattern(4 * kRate);
    file->Write(Dir + "busy.wav");
    auto capture = std::make_unique<CaptureClient>(Server->Name(), "capture", 2, 4.0);
    ASSERT_EQ(capture->Problem(), "");
    auto options = PlayOptions(Dir + "busy.wav", 2.0);
    options.Connect = capture->InputNames();
    auto module = refhost::Module::InProcess(KeepingLoadEffect, InProcessGetInfo, KeepingUnLoad);
    std::thread holder([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(700));
        KaEffect* effect = KeptEffect.load();
        const HostCallback host = KeptCallback.load();
        if (!effect || !host)
            return;
        host(effect, HOST_LOCK, 0, 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        host(effect, HOST_UNLOCK, 0, 0);
    });
    const Outcome outcome = RunHost(options, module.get());
    holder.join();
    capture->Stop();
    ASSERT_EQ(outcome.Status, 0) << outcome.Err;

    std::smatch busy;
    ASSERT_TRUE(std::regex_search(outcome.Out, busy, std::regex("\\(([0-9]+) with the host's lock taken"))) << outcome.Out;
    const int busyPeriods = std::stoi(busy[1]);
    EXPECT_GT(busyPeriods, 0);
    const Played played = CheckPlayed(*capture, {file.get()}, false);
    ExpectOnlyXrunDamage(played, *Server);
    ExpectPlayedFromTheStart(played, *Server);
    EXPECT_TRUE(played.Jumps.empty()) << Describe(played);
    // Every busy period reached the capture as silence, but those an xrun kept from it.
    EXPECT_GE(played.Gaps, busyPeriods - int(kSlipPeriods) * Server->XrunsOf("")) << Describe(played);
}

// A raw file's position counts blocks: after a new period length it goes on from the block of the
// new length that holds the frame it had reached, not from the old count in new blocks.
TEST_F(JackGuard, ARawFilesPositionIsRightAfterAPeriodChange)
{
    const auto file = RawFloatPattern(6 * kRate);
    file->Write(Dir + "period.f32");
    auto capture = std::make_unique<CaptureClient>(Server->Name(), "capture", 2, 6.0);
    ASSERT_EQ(capture->Problem(), "");
    auto options = PlayOptions(Dir + "period.f32", 3.0);
    options.Setup.Channels = 2;
    options.Setup.ChannelsGiven = true;
    options.Connect = capture->InputNames();
    std::string refused;
    std::thread changer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        capture->Client().SetPeriod(256, refused);
    });
    const Outcome outcome = RunHost(options);
    changer.join();
    capture->Stop();
    ASSERT_EQ(outcome.Status, 0) << outcome.Err;
    ASSERT_EQ(refused, "");
    EXPECT_THAT(outcome.Out, HasSubstr("the period is 256 frames now (it was 64)"));

    const Played played = CheckPlayed(*capture, {file.get()}, false);
    ExpectOnlyXrunDamage(played, *Server);
    ExpectPlayedFromTheStart(played, *Server);
    // The frame reached, taken down to a whole block of the old length by the position, then to a
    // whole block of the new one: a step back of less than a new block, or none where the frame
    // reached was on a block of the new length already.
    ASSERT_LE(played.Jumps.size(), 1u) << Describe(played);
    ASSERT_EQ(played.PeriodLengths.size(), 4u) << Describe(played);
    EXPECT_EQ(played.PeriodLengths[2], 256u) << Describe(played);
    if (!played.Jumps.empty()) {
        const Jump& jump = played.Jumps[0];
        EXPECT_EQ(jump.To % 256, 0) << Describe(played);
        EXPECT_LE(jump.To, jump.Expected) << Describe(played);
        EXPECT_GT(jump.To, jump.Expected - 256 - 64 * kSlipPeriods) << Describe(played);
    }
}

// A script's file change that the plug-in cannot open is a warning with the script's line, and
// playing goes on with the file it had.
TEST_F(JackGuard, AScriptsFileChangeThatFailsIsReported)
{
    const auto file = WavPattern(3 * kRate);
    file->Write(Dir + "first.wav");
    auto options = PlayOptions(Dir + "first.wav", 1.0);
    options.Script = WriteText(Dir + "change.txt", "0.3 file missing.wav\n");
    std::unique_ptr<CaptureClient> capture;
    const Outcome outcome = PlayCaptured(options, 2.0, capture);
    ASSERT_EQ(outcome.Status, 0) << outcome.Err;
    EXPECT_THAT(outcome.Err, HasSubstr("warning: script line 1 at 0.300 s: cannot read '" + Dir + "missing.wav'"));
    EXPECT_THAT(outcome.Out, testing::Not(HasSubstr("script line 1")));
}

std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct Said {
    int Status = -1;
    std::string Out, Err;
};

// The executable, as a user runs it.
Said RunExecutable(const std::string& dir, const std::string& args)
{
    const std::string command =
        "'" + testsupport::HostDirectory() + "/tessaron-host' " + args + " 2>'" + dir + "stderr.txt' </dev/null";
    Said said;
    std::FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return said;
    char buffer[4096];
    for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        said.Out.append(buffer, got);
    const int status = pclose(pipe);
    said.Status = WIFEXITED(status) ? WEXITSTATUS(status) : 1000;
    said.Err = ReadText(dir + "stderr.txt");
    return said;
}

TEST_F(JackGuard, QuietLeavesARunWithoutAWordAndNumbersAreFinite)
{
    WavPattern(kRate)->Write(Dir + "quiet.wav");
    const std::string file = "jack '" + Dir + "quiet.wav' --server '" + Server->Name() + "'";
    const std::string play = file + " --seconds 0.3";
    const Said loud = RunExecutable(Dir, play);
    ASSERT_EQ(loud.Status, 0) << loud.Err;
    EXPECT_THAT(loud.Out, HasSubstr("played 0.3"));
    const Said quiet = RunExecutable(Dir, "-q " + play);
    EXPECT_EQ(quiet.Status, 0) << quiet.Err;
    EXPECT_EQ(quiet.Out, "");
    EXPECT_EQ(quiet.Err, "");
    for (const char* number : {"nan", "inf", "-nan"}) {
        const Said refused = RunExecutable(Dir, file + " --seconds=" + number);
        EXPECT_EQ(refused.Status, 2) << number;
        EXPECT_THAT(refused.Err, HasSubstr("is not a finite number")) << number;
    }
}

} // namespace

} // namespace jacktest
