// The plug-in against the deadline of a real-time graph: a looping stereo WAV at 48 kHz in
// 64-frame periods, beside a client that does nothing. The server counts no more xruns against the
// plug-in's client than against that baseline (a machine shared with other work causes its own),
// with a normal disk and with every 8th read of the file stalling 30 ms, and what reaches a
// capture client is the file, block for block.
//
// Ten seconds of a 20-second file by default; TESSARON_JACK_SECONDS and TESSARON_JACK_FILE_SECONDS
// change them for a run by hand (60 and 120 for the figures in docs/jack.md).

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "JackFixture.h"
#include "platform/TestHooks.h"
#include "support/InProcessModule.h"
#include "support/ScratchDir.h"

using ::testing::HasSubstr;

namespace jacktest {

namespace {

constexpr uint32_t kRate = 48000;

double SecondsFromEnvironment(const char* name, double fallback)
{
    const char* text = std::getenv(name);
    const double value = text ? std::atof(text) : 0.0;
    return value > 0 && value <= 170 ? value : fallback;
}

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

        const int ours = server.XrunsOf("tessaron");
        const int theirs = server.XrunsOf("baseline");
        const std::string summary = outcome.Out.substr(outcome.Out.rfind("played "));
        std::printf("%s: %d xruns against tessaron, %d against the baseline, %d against the capture; %s%s",
                    c.Name, ours, theirs, server.XrunsOf("capture"), summary.c_str(),
                    c.Stalls ? ("  reads of the file: " + std::to_string(reads) + "\n").c_str() : "");
        EXPECT_LE(ours, theirs) << server.Log();
        EXPECT_THAT(outcome.Out, HasSubstr("(0 with the host's lock taken, 0 setting pins)"));
        if (c.Stalls) {
            EXPECT_GE(reads, 16u); // the stalls were there to be met
        }

        const Played played = CheckPlayed(capture, {file.get()}, true);
        ExpectOnlyXrunDamage(played, server);
        EXPECT_EQ(played.FirstFrame, 0) << Describe(played);
        EXPECT_TRUE(played.Jumps.empty()) << Describe(played);
        EXPECT_EQ(played.Gaps, 0) << Describe(played);
        EXPECT_EQ(played.SoundFrames, uint64_t(std::llround(seconds * kRate + 63) / 64 * 64)) << Describe(played);
    }
}

} // namespace

} // namespace jacktest
