// Changes while the plug-in plays in a real-time graph on a slow disk: a stereo WAV at 48 kHz in
// 64-frame periods, with a seek every half second, a file change and two pin changes from the
// host's script, while every read of the file stalls 30 ms (a network share, a busy spinning disk).
// None of it may cost the graph a period: no more xruns against the plug-in's client for its work
// than against a client beside it that does nothing (the xrun test's method), no Process call
// longer than a period, no period silenced because a change held the host's lock, and a recording
// in which every block is the old file's or the new file's.
//
// Ten seconds by default; TESSARON_JACK_SECONDS changes it for a run by hand.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "JackFixture.h"
#include "platform/TestHooks.h"
#include "support/InProcessModule.h"
#include "support/ScratchDir.h"

using ::testing::HasSubstr;

namespace jacktest {

namespace {

constexpr uint32_t kRate = 48000;
constexpr long kPeriodUs = 1000000L * 64 / kRate;

// A seek every half second (to places all over the file), the file changed once and the pins
// twice, the pin changes keeping the period as the block length; in the order of their times.
std::string ChangesScript(double seconds)
{
    static const int percents[] = {40, 10, 70, 25, 85, 55, 5, 65, 35, 90, 15, 50};
    std::vector<std::pair<double, std::string>> changes;
    int k = 0;
    for (double at = 0.5; at < seconds - 0.25; at += 0.5)
        changes.emplace_back(at, "position " + std::to_string(percents[k++ % 12]));
    changes.emplace_back(0.41 * seconds, "file second.wav");
    changes.emplace_back(0.53 * seconds, "pins vector-f32");
    changes.emplace_back(0.72 * seconds, "pins playbuffer");
    std::stable_sort(changes.begin(), changes.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::string script;
    for (const auto& [at, change] : changes)
        script += std::to_string(at) + " " + change + "\n";
    return script;
}

TEST(JackChanges, SeeksAFileAndPinChangesOnAStallingDiskCostNoPeriod)
{
    const double seconds = SecondsFromEnvironment("TESSARON_JACK_SECONDS", 10);
    const std::string dir = testsupport::RunningTestDir();
    const auto first = WavPattern(uint32_t(30 * kRate));
    const auto second = WavPattern(uint32_t(30 * kRate), true);
    first->Write(dir + "first.wav");
    second->Write(dir + "second.wav");
    const std::string script = ChangesScript(seconds);
    testsupport::WriteBytes(dir + "changes.txt", std::vector<uint8_t>(script.begin(), script.end()));

    JackServer server;
    ASSERT_EQ(server.Problem(), "");
    IdleClient baseline(server.Name(), "baseline");
    ASSERT_EQ(baseline.Problem(), "");
    CaptureClient capture(server.Name(), "capture", 2, seconds + 2);
    ASSERT_EQ(capture.Problem(), "");

    refhost::jack::Options options;
    options.Setup.Input = dir + "first.wav";
    options.Setup.Loop = true;
    options.Server = server.Name();
    options.Seconds = seconds;
    options.Script = dir + "changes.txt";
    options.Connect = capture.InputNames();

    // The effect built in-process, so that the read faults reach it: every read stalls.
    const auto inProcess = InProcessModule();
    platform::testhooks::FileReadFaults faults;
    faults.StallEvery = 1;
    faults.StallMs = 30;
    platform::testhooks::SetFileReadFaults(faults);
    const Outcome outcome = RunHost(options, inProcess.get());
    const uint64_t reads = platform::testhooks::FileReadsSinceFaultsSet();
    platform::testhooks::SetFileReadFaults({});
    capture.Stop();
    baseline.Stop();
    ASSERT_EQ(outcome.Status, 0) << outcome.Err;
    EXPECT_EQ(outcome.Err, "");

    const std::string summary = SummaryOf(outcome);
    ExpectNoMoreXrunsThanTheBaseline(server, seconds, "seeks, a file change and pin changes");
    std::printf("%s  reads of the file: %llu, each stalling 30 ms\n", summary.c_str(),
                static_cast<unsigned long long>(reads));

    // Every change was made, and the stalls were there to be met.
    EXPECT_THAT(outcome.Out, HasSubstr(" file second.wav\n"));
    EXPECT_THAT(outcome.Out, HasSubstr(" pins vector-f32\n"));
    EXPECT_THAT(outcome.Out, HasSubstr(" pins playbuffer\n"));
    EXPECT_GE(reads, 20u);

    // No block waited for the disk, and nothing under the lock did: every read stalls 30 ms, and the
    // longest hold stays far below that. A holder the system preempts on a busy machine can still
    // hold the lock past the quarter period the host waits for it; a period silent for that is the
    // only gap allowed.
    const long longest = LongestProcessUs(summary);
    ASSERT_GE(longest, 0) << summary;
    EXPECT_LT(longest, kPeriodUs) << summary;
    const long longestHold = LongestLockHoldUs(summary);
    const int silentForTheLock = PeriodsSilentForTheLock(summary);
    ASSERT_GE(longestHold, 0) << summary;
    ASSERT_GE(silentForTheLock, 0) << summary;
    EXPECT_LT(longestHold, long(faults.StallMs) * 1000 / 3) << summary;

    // Every block is the old file's or the new file's, and the new file's from the change on.
    const Played played = CheckPlayed(capture, {first.get(), second.get()}, true);
    ExpectOnlyXrunDamage(played, server);
    EXPECT_EQ(played.FirstFile, 0) << Describe(played);
    ExpectPlayedFromTheStart(played, server);
    EXPECT_LE(played.Gaps, silentForTheLock) << Describe(played);
    EXPECT_EQ(played.BadPeriods, 0) << Describe(played);
    EXPECT_EQ(played.LastFile, 1) << Describe(played);
    int switches = 0;
    for (const Jump& jump : played.Jumps)
        switches += jump.FromFile != jump.ToFile;
    EXPECT_EQ(switches, 1) << Describe(played);
}

} // namespace

} // namespace jacktest
