// The plug-in in a JACK graph: what reaches another client of the server is the file, block for
// block, through loops, seeks, file and pin changes made while it plays and a new period length;
// and the run ends where it should, with the plug-in stopped and unloaded.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>
#include <thread>

#include "HostContext.h"
#include "JackFixture.h"
#include "PlaySetup.h"
#include "support/ScratchDir.h"

#if defined(__SANITIZE_ADDRESS__)
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*malloc)(const volatile void*, size_t),
                                                          void (*free)(const volatile void*));
#endif

using ::testing::ContainsRegex;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

namespace jacktest {

namespace {

constexpr uint32_t kRate = 48000;

#if defined(__SANITIZE_ADDRESS__)
// Allocations and frees on a thread while it runs a block for an instance (the host marks it as
// that instance's processing thread for the block).
std::atomic<uint64_t> BlockAllocations{0};
void CountAllocation(const volatile void*, size_t)
{
    if (refhost::detail::ThisThread().ProcessingFor)
        BlockAllocations.fetch_add(1);
}
void CountFree(const volatile void*)
{
    if (refhost::detail::ThisThread().ProcessingFor)
        BlockAllocations.fetch_add(1);
}
#endif

std::string WriteScript(const std::string& path, const std::string& text)
{
    testsupport::WriteBytes(path, std::vector<uint8_t>(text.begin(), text.end()));
    return path;
}

class JackPlay : public JackTest {
protected:
    std::string Dir = testsupport::RunningTestDir();
};

// A few seconds of a file that is longer: every frame of it, in order, from its first on, in
// every period; nothing silenced, nothing else.
TEST_F(JackPlay, FilesReachACaptureClientBlockForBlock)
{
    struct Case {
        const char* Name;
        bool Raw;
        const char* Pins;
    };
    const Case cases[] = {
        {"wav.wav", false, "playbuffer"},
        {"raw.f32", true, "playbuffer"},
        {"vector.wav", false, "vector-f32"},
        {"vector16.wav", false, "vector-i16"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const auto file = c.Raw ? RawFloatPattern(5 * kRate) : WavPattern(5 * kRate);
        file->Write(Dir + c.Name);
        auto options = PlayOptions(Dir + c.Name, 2.0);
        if (c.Raw)
            options.Setup.Channels = 2;
        options.Setup.PinFlags = refhost::cli::PinFlagsOfName(c.Pins);
        std::unique_ptr<CaptureClient> capture;
        const Outcome outcome = PlayCaptured(options, 4.0, capture);
        ASSERT_EQ(outcome.Status, 0) << outcome.Err;
        const Played played = CheckPlayed(*capture, {file.get()}, false);
        ExpectOnlyXrunDamage(played, *Server, 2 * kRate);
        ExpectPlayedFromTheStart(played, *Server);
        EXPECT_THAT(played.Jumps, IsEmpty()) << Describe(played);
        EXPECT_EQ(played.Gaps, 0) << Describe(played);
        EXPECT_THAT(outcome.Out, HasSubstr("played 2.000 s: 1500 blocks, 0 periods of silence"));
        EXPECT_EQ(outcome.Err, "");
    }
}

// A looping file wraps within a block, from its last frame to its first; a seek to 50 % made
// while it plays lands on the frame half way, and nowhere else does playing jump.
TEST_F(JackPlay, LoopsAndSeeksWhilePlaying)
{
    const uint32_t frames = kRate + 10; // the loop's block holds the last 10 frames and the first 54
    const auto file = WavPattern(frames);
    file->Write(Dir + "loop.wav");
    auto options = PlayOptions(Dir + "loop.wav", 2.5);
    options.Setup.Loop = true;
    options.Script = WriteScript(Dir + "seek.txt", "# half way, once\n1.5 position 50\n");
    std::unique_ptr<CaptureClient> capture;
    const Outcome outcome = PlayCaptured(options, 4.0, capture);
    ASSERT_EQ(outcome.Status, 0) << outcome.Err;

    const Played played = CheckPlayed(*capture, {file.get()}, true);
    ExpectOnlyXrunDamage(played, *Server);
    ExpectPlayedFromTheStart(played, *Server);
    ASSERT_EQ(played.Jumps.size(), 1u) << Describe(played);
    EXPECT_EQ(played.Jumps[0].To, frames / 2) << Describe(played);
    // Counted in the plug-in's blocks, not in the recording's frames: the recorder misses periods in
    // xruns.
    const uint64_t jumpedAfter = played.Jumps[0].AfterPlaying;
    EXPECT_GE(jumpedAfter, 3 * kRate / 2) << Describe(played);
    EXPECT_LT(jumpedAfter, 3 * kRate / 2 + kRate / 4) << Describe(played);
    EXPECT_LE(played.Gaps, 2) << Describe(played); // the seek holds the host's lock for a moment
    // Blocks 1 to 750 hold frames 0 to 47999; block 751 meets the end and wraps.
    EXPECT_THAT(outcome.Out, HasSubstr("status rose in block 751\n"));
    EXPECT_THAT(outcome.Out, HasSubstr("script line 2 at 1.500 s: 1.5 position 50"));
}

// Without Loop the run ends by itself after the block that meets the end, whose partial block of
// the file is dropped: the file's whole blocks are all that plays.
TEST_F(JackPlay, EndsAtTheEndOfTheFileWithoutLoop)
{
    const uint32_t frames = 30000; // 468 whole blocks and 48 frames
    const auto file = WavPattern(frames);
    file->Write(Dir + "short.wav");
    std::unique_ptr<CaptureClient> capture;
    const Outcome outcome = PlayCaptured(PlayOptions(Dir + "short.wav", 0), 3.0, capture);
    ASSERT_EQ(outcome.Status, 0) << outcome.Err;

    const Played played = CheckPlayed(*capture, {file.get()}, false);
    ExpectOnlyXrunDamage(played, *Server, 468 * 64);
    ExpectPlayedFromTheStart(played, *Server);
    EXPECT_EQ(played.LastFrame, 468 * 64 - 1) << Describe(played);
    EXPECT_THAT(played.Jumps, IsEmpty()) << Describe(played);
    EXPECT_THAT(outcome.Out, HasSubstr("status rose in block 469\n"));
    // The recording went on after the end: the run stopped well before it.
    EXPECT_LT(capture->Frames() - played.SoundFrames - uint64_t(played.LeadingSilence) * 64, 2 * kRate);
}

// A file change from a host thread goes on with the new file's first frame; a change of the pin
// format that keeps the block length goes on where playing was.
TEST_F(JackPlay, ChangesTheFileAndThePinsWhilePlaying)
{
    const auto first = WavPattern(3 * kRate);
    const auto second = WavPattern(3 * kRate, true);
    first->Write(Dir + "first.wav");
    second->Write(Dir + "second.wav");
    auto options = PlayOptions(Dir + "first.wav", 2.0);
    options.Script = WriteScript(Dir + "change.txt", "0.8 file second.wav\n1.4 pins vector-i16\n");
    std::unique_ptr<CaptureClient> capture;
    const Outcome outcome = PlayCaptured(options, 4.0, capture);
    ASSERT_EQ(outcome.Status, 0) << outcome.Err;
    EXPECT_EQ(outcome.Err, "");

    const Played played = CheckPlayed(*capture, {first.get(), second.get()}, false);
    ExpectOnlyXrunDamage(played, *Server);
    EXPECT_EQ(played.FirstFile, 0) << Describe(played);
    ExpectPlayedFromTheStart(played, *Server);
    ASSERT_EQ(played.Jumps.size(), 1u) << Describe(played);
    EXPECT_EQ(played.Jumps[0].ToFile, 1) << Describe(played);
    EXPECT_EQ(played.Jumps[0].To, 0) << Describe(played);
    EXPECT_EQ(played.LastFile, 1) << Describe(played);
    // The plug-in stops its stream from the new file's probe until it adopts it, across its dialog
    // updates: a few blocks of silence, more on a busy machine.
    EXPECT_LE(played.Gaps, 16) << Describe(played);
    EXPECT_THAT(outcome.Out, HasSubstr("script line 2 at 1.400 s: 1.4 pins vector-i16"));
    // Both changes hold the host's lock on the script's thread: the summary says how long at most.
    EXPECT_THAT(outcome.Out, ContainsRegex("; longest HOST_LOCK hold [0-9.]+ (us|ms) \\(SetParameter [05], host "
                                           "thread 1\\); [0-9]+ holds, "));
}

// The server's period changes under a playing file: the pins are set again for the new length,
// and playing goes on in periods of it from the whole second it had reached.
TEST_F(JackPlay, FollowsANewPeriodLength)
{
    const auto file = WavPattern(6 * kRate);
    file->Write(Dir + "period.wav");
    auto capture = std::make_unique<CaptureClient>(Server->Name(), "capture", 2, 6.0);
    ASSERT_EQ(capture->Problem(), "");
    auto options = PlayOptions(Dir + "period.wav", 3.0);
    options.Connect = capture->InputNames();
    std::string refused;
    std::thread changer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        capture->Client().SetPeriod(128, refused);
    });
    const Outcome outcome = RunHost(options);
    changer.join();
    capture->Stop();
    ASSERT_EQ(outcome.Status, 0) << outcome.Err;
    ASSERT_EQ(refused, "");

    const Played played = CheckPlayed(*capture, {file.get()}, false);
    ExpectOnlyXrunDamage(played, *Server);
    ExpectPlayedFromTheStart(played, *Server);
    ASSERT_EQ(played.Jumps.size(), 1u) << Describe(played);
    EXPECT_EQ(played.Jumps[0].To % kRate, 0) << Describe(played);
    EXPECT_LE(played.Jumps[0].To, played.Jumps[0].Expected) << Describe(played);
    ASSERT_EQ(played.PeriodLengths.size(), 4u) << Describe(played);
    EXPECT_EQ(played.PeriodLengths[0], 64u);
    EXPECT_EQ(played.PeriodLengths[2], 128u);
    EXPECT_THAT(outcome.Out, HasSubstr("the period is 128 frames now (it was 64)"));
}

// A block on the server's thread allocates and frees nothing: not the host's lock, not Process and
// its questions to the host, not the pins' conversion into the ports; also while a host thread
// changes the file, the position, the pins and the loop.
TEST_F(JackPlay, NothingIsAllocatedWhileABlockRunsOnTheServersThread)
{
#if !defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the allocation hooks come with the address sanitizer";
#else
    static const int installed = __sanitizer_install_malloc_and_free_hooks(CountAllocation, CountFree);
    ASSERT_NE(installed, 0);
    // The hooks see a marked thread's allocations.
    refhost::detail::ThisThread().ProcessingFor = reinterpret_cast<refhost::Instance*>(this);
    delete new int(1);
    refhost::detail::ThisThread().ProcessingFor = nullptr;
    ASSERT_EQ(BlockAllocations.exchange(0), 2u);

    const auto first = WavPattern(2 * kRate);
    const auto second = WavPattern(2 * kRate, true);
    first->Write(Dir + "first.wav");
    second->Write(Dir + "second.wav");
    auto options = PlayOptions(Dir + "first.wav", 1.5);
    options.Script = WriteScript(Dir + "changes.txt",
                                 "0.3 file second.wav\n0.6 position 30\n0.9 pins vector-f32\n1.1 loop on\n1.2 pause on\n");
    std::unique_ptr<CaptureClient> capture;
    const Outcome outcome = PlayCaptured(options, 3.0, capture);
    ASSERT_EQ(outcome.Status, 0) << outcome.Err;
    EXPECT_THAT(outcome.Out, HasSubstr("played 1.500 s: "));
    EXPECT_EQ(BlockAllocations.load(), 0u);
#endif
}

// Ctrl-C ends a run that had no end of its own: silence, Stop, unload, and success.
TEST_F(JackPlay, AnInterruptEndsTheRunCleanly)
{
    const auto file = WavPattern(kRate / 2);
    file->Write(Dir + "endless.wav");
    auto options = PlayOptions(Dir + "endless.wav", 0);
    options.Setup.Loop = true;
    std::thread interrupter([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(1200));
        std::raise(SIGINT);
    });
    const Outcome outcome = RunHost(options);
    interrupter.join();
    EXPECT_EQ(outcome.Status, 0) << outcome.Err;
    EXPECT_THAT(outcome.Out, HasSubstr("status rose in block 376\n"));
    EXPECT_THAT(outcome.Out, HasSubstr("played "));
    EXPECT_EQ(outcome.Err, "");
}

} // namespace

} // namespace jacktest
