// The plug-in against the deadline of a real-time graph: a looping stereo WAV at 48 kHz in
// 64-frame periods, beside a client that does nothing. The server counts no more xruns against the
// plug-in's client for its work than against that baseline, with a normal disk and with every 8th
// read of the file stalling 30 ms, and what reaches a capture client is the file, block for block.
// A machine shared with other work makes xruns of its own: a client woken but not yet given the
// processor when the next period begins, any client in a period the server's own clock thread
// began late, a running client whose processor the machine took for a while. Those are printed
// with the rest; the comparison leaves out the first two and allows a few of the last.
//
// Ten seconds of a 20-second file by default; TESSARON_JACK_SECONDS and TESSARON_JACK_FILE_SECONDS
// change them for a run by hand (60 and 120 for the figures in docs/jack.md).

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "JackFixture.h"
#include "platform/TestHooks.h"
#include "support/InProcessModule.h"
#include "support/ScratchDir.h"

using ::testing::HasSubstr;

namespace jacktest {

namespace {

constexpr uint32_t kRate = 48000;

TEST(JackXruns, NoMoreThanABaselineClientWithANormalOrAStallingDisk)
{
    const double seconds = SecondsFromEnvironment("TESSARON_JACK_SECONDS", 10);
    const double fileSeconds = SecondsFromEnvironment("TESSARON_JACK_FILE_SECONDS", 20);
    const std::string dir = testsupport::RunningTestDir();
    const auto file = WavPattern(uint32_t(fileSeconds * kRate));
    file->Write(dir + "long.wav");

    struct Case {
        const char* Name;
        bool Stalls; // every 8th read waits 30 ms; the effect is built in-process to reach the hook
    };
    for (const Case c : {Case{"normal disk", false}, Case{"every 8th read stalls 30 ms", true}}) {
        SCOPED_TRACE(c.Name);
        JackServer server;
        ASSERT_EQ(server.Problem(), "");
        IdleClient baseline(server.Name(), "baseline");
        ASSERT_EQ(baseline.Problem(), "");
        CaptureClient capture(server.Name(), "capture", 2, seconds + 2);
        ASSERT_EQ(capture.Problem(), "");

        refhost::jack::Options options;
        options.Setup.Input = dir + "long.wav";
        options.Setup.Loop = true;
        options.Server = server.Name();
        options.Seconds = seconds;
        options.Connect = {"system:playback_1", "system:playback_2"};
        for (const std::string& input : capture.InputNames())
            options.Connect.push_back(input);

        std::unique_ptr<refhost::Module> inProcess;
        if (c.Stalls) {
            inProcess = InProcessModule();
            platform::testhooks::FileReadFaults faults;
            faults.StallEvery = 8;
            faults.StallMs = 30;
            platform::testhooks::SetFileReadFaults(faults);
        }
        const Outcome outcome = RunHost(options, inProcess.get());
        const uint64_t reads = platform::testhooks::FileReadsSinceFaultsSet();
        platform::testhooks::SetFileReadFaults({});
        capture.Stop();
        baseline.Stop();
        ASSERT_EQ(outcome.Status, 0) << outcome.Err;

        const std::string summary = SummaryOf(outcome);
        ExpectNoMoreXrunsThanTheBaseline(server, seconds, c.Name);
        std::printf("%s%s", summary.c_str(),
                    c.Stalls ? ("  reads of the file: " + std::to_string(reads) + "\n").c_str() : "");
        // The plug-in's own work: every block far inside its period (a block that waited for the
        // disk would take 30 ms).
        const long longest = LongestProcessUs(summary);
        ASSERT_GE(longest, 0) << summary;
        EXPECT_LT(longest, 1000000L * 64 / kRate);
        EXPECT_THAT(outcome.Out, HasSubstr("(0 with the host's lock taken, 0 setting pins)"));
        if (c.Stalls) {
            EXPECT_GE(reads, 16u); // the stalls were there to be met
        }

        const Played played = CheckPlayed(capture, {file.get()}, true);
        ExpectOnlyXrunDamage(played, server, uint64_t(std::ceil(seconds * kRate / 64)) * 64);
        ExpectPlayedFromTheStart(played, server);
        EXPECT_TRUE(played.Jumps.empty()) << Describe(played);
        EXPECT_EQ(played.Gaps, 0) << Describe(played);
    }
}

} // namespace

} // namespace jacktest
