// What Process writes when it does not play: the control gate, silence, pause, pins that do not
// fit the stream; and the progress it posts to the dialog.

#include <gtest/gtest.h>

#include "StreamHost.h"
#include "platform/Clock.h"
#include "platform/Window.h"

#include <chrono>
#include <future>
#if !defined(_WIN32)
#include "platform/headless/HeadlessTesting.h"
#endif

namespace streamtest {
namespace {

// What Process writes when it does not play the file.
TEST(Process, BlocksThatDoNotPlay)
{
    const std::string raw = FixturePath("raw_stereo_1000.i16");
    enum class Expect { Untouched, Zeroed };
    struct Case {
        const char* name;
        int32_t channelPins;
        std::string path;
        std::function<void(StreamHost&)> setup;
        const uint8_t* control;
        Expect pins;
    };
    static const uint8_t gateClosed = 0, gateBit1 = 2, gateOpen = 3;
    const Case cases[] = {
        {"control bit 0 clear", 2, raw, nullptr, &gateClosed, Expect::Untouched},
        {"control 2", 2, raw, nullptr, &gateBit1, Expect::Untouched},
        {"not streaming", 2, "", nullptr, &gateOpen, Expect::Zeroed},
        {"three pins for one channel", 2, FixturePath("wav_mono_1000.wav"), nullptr, &gateOpen, Expect::Zeroed},
        {"one pin for two channels", 1, raw, nullptr, &gateOpen, Expect::Zeroed},
        {"pins without a data type", 2, raw,
         [](StreamHost& h) { h.SetPins(2, PIN_VECTOR, 512); }, &gateOpen, Expect::Untouched},
        {"after Stop", 2, raw, [](StreamHost& h) { h.Stop(); }, &gateOpen, Expect::Untouched},
        {"no type", 2, raw, [](StreamHost& h) { h.Plug().Stream.ShapeForTests().Type = -1; }, &gateOpen, Expect::Untouched},
        // The host lengthened the block without the stream being reopened.
        {"block longer than at opening", 2, raw,
         [](StreamHost& h) { h.SetPins(2, PIN_PLAY_BUFFER, 513); }, &gateOpen, Expect::Zeroed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StreamHost host(c.channelPins, PIN_PLAY_BUFFER, 512);
        const bool wav = c.path.find(".wav") != std::string::npos;
        host.Play(c.path, wav ? Wave16 : Integer16, 2);
        if (c.setup)
            c.setup(host);
        const int64_t position = host.StreamPosition();
        host.Plug().SetMeterOn(1);
        host.Fill(0x5A);
        host.Process(c.control);
        for (int32_t k = 0; k < c.channelPins; ++k) {
            const uint8_t* bytes = host.Bytes(k);
            const size_t size = host.ElementBytes(k);
            const uint8_t want = c.pins == Expect::Zeroed ? 0 : 0x5A;
            EXPECT_EQ(size_t(std::count(bytes, bytes + size, want)), size) << "pin " << k;
        }
        EXPECT_EQ(host.Status(), 0x5A);             // the status pin is not written
        EXPECT_EQ(host.StreamPosition(), position); // nothing was read
        EXPECT_TRUE(host.GuardsIntact());
        if (c.control == &gateClosed || c.control == &gateBit1) {
            EXPECT_EQ(host.Plug().Levels[0], -kLevelRef16); // no metering behind a closed gate
        }
        host.Stop();
    }
}

TEST(Process, NotStreamingClearsPlayBufferPinsOf512)
{
    StreamHost host(2, PIN_PLAY_BUFFER, 512);
    host.Fill(0x11);
    EXPECT_EQ(host.Process(nullptr), 1); // a null control runs the block
    for (int32_t k = 0; k < 2; ++k)
        EXPECT_EQ(host.Samples<double>(k), std::vector<double>(512, 0.0));
    EXPECT_EQ(host.Status(), 0x11);
    EXPECT_EQ(host.ProcessWithOutputs(nullptr), 1);
}

TEST(Process, PauseSilencesEachPinByItsOwnCountAndHoldsThePosition)
{
    StreamHost host(2, PIN_VECTOR | PIN_INT16, 100);
    host.Play(FixturePath("raw_stereo_1000.i16"), Integer16, 2);
    host.Process();
    const int64_t position = host.StreamPosition();
    const std::vector<int16_t> file = ReadSamples16(FixturePath("raw_stereo_1000.i16"));
    host.SetPinCount(1, 40); // a pin of its own length
    host.Fill(0x5A);
    host.Plug().Bypass = 1;
    host.Process();
    EXPECT_EQ(host.Samples<int16_t>(0), std::vector<int16_t>(100, 0));
    EXPECT_EQ(host.Samples<int16_t>(1), std::vector<int16_t>(40, 0));
    EXPECT_TRUE(host.GuardsIntact());
    EXPECT_EQ(host.Status(), 0x5A);
    EXPECT_EQ(host.StreamPosition(), position);
    // Any other value plays on from where the pause held it.
    host.SetPinCount(1, 100);
    host.Plug().Bypass = 2;
    host.Process();
    EXPECT_EQ(host.Samples<int16_t>(0)[0], file[200]);
    EXPECT_EQ(host.Samples<int16_t>(1)[0], file[201]);
    EXPECT_EQ(host.Status(), 0);
    host.Stop();
}

TEST(Process, ProgressIsPostedOnChangeAtMostEvery200ms)
{
    UseFakeTicks();
    // 1000 stereo frames of 4 bytes in blocks of 10: every block moves the position by 1 %.
    StreamHost host(2, PIN_PLAY_BUFFER, 10);
    host.Play(FixturePath("raw_stereo_1000.i16"), Integer16, 2);
    PlugIn& plug = host.Plug();
    struct Step { uint32_t tick; int32_t lastPercent; uint32_t lastPostTick; };
    const Step steps[] = {
        {1000, 1, 1000}, // changed and long enough since tick 0: posted
        {1100, 1, 1000}, // changed, too soon: not posted, remembered as not posted
        {1199, 1, 1000},
        {1200, 4, 1200}, // the fourth block's percentage goes out
        {1300, 4, 1200},
        {1400, 6, 1400},
    };
    for (const Step& s : steps) {
        FakeTicks = s.tick;
        host.Process();
        EXPECT_EQ(plug.LastPercent, s.lastPercent) << s.tick;
        EXPECT_EQ(plug.LastPostTick, s.lastPostTick) << s.tick;
        // What was posted reaches the position bar when the dialog's thread runs its messages.
        platform::PumpMessages();
        EXPECT_EQ(plug.Dialog.PositionBar.GetPos(), s.lastPercent) << s.tick;
    }
    // An unchanged percentage is never posted again, however long ago the last post was.
    plug.SeekStreamToPercent(5);
    FakeTicks = 5000;
    host.Process();
    EXPECT_EQ(plug.LastPercent, 6);
    EXPECT_EQ(plug.LastPostTick, 1400u);
    // The tick count may wrap between two posts.
    plug.LastPostTick = 0xFFFFFF00u;
    FakeTicks = 0x00000010u; // 272 ms later
    host.Process();
    EXPECT_EQ(plug.LastPercent, 7);
    // Parameter 512 off: nothing is posted.
    plug.ProgressOn = 0;
    FakeTicks = 100000;
    host.Process();
    EXPECT_EQ(plug.LastPercent, 7);
    EXPECT_EQ(plug.LastPostTick, 0x10u);
    host.Stop();
    UseRealTicks();
}

#if !defined(_WIN32)
// The progress post waits for no lock of the window system, which every dialog's pump and every
// send takes: here a block posts while the lock is held throughout. A post that took the lock
// would not finish until the lock is let go, and the check inside would see the block unfinished.
TEST(Process, TheProgressPostWaitsForNoLockOfTheWindowSystem)
{
    UseFakeTicks();
    StreamHost host(2, PIN_PLAY_BUFFER, 10);
    host.Play(FixturePath("raw_stereo_1000.i16"), Integer16, 2);
    FakeTicks = 1000;
    bool finished = false;
    std::future<int32_t> block; // let go after the lock, so that a block that waits can end
    platform::headless::WhileWindowSystemLocked([&] {
        block = std::async(std::launch::async, [&] { return host.Process(); });
        // Generous: a block that waited for the lock never finishes in here, however long.
        finished = block.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
    });
    EXPECT_TRUE(finished) << "the block waited for the window system's lock";
    EXPECT_EQ(host.Plug().LastPostTick, 1000u) << "posted";
    platform::PumpMessages();
    EXPECT_EQ(host.Plug().Dialog.PositionBar.GetPos(), 1);
    host.Stop();
    UseRealTicks();
}
#endif

// A WAV file posts its progress as a raw one does, from the position in the whole file: the header
// counts. One block of 10 stereo frames of a 4044-byte file stands at byte 84: 2 %.
TEST(Process, AWavFilePostsItsProgressFromThePositionInTheWholeFile)
{
    UseFakeTicks();
    StreamHost host(2, PIN_PLAY_BUFFER, 10);
    host.Play(FixturePath("wav_stereo_1000.wav"), Wave16, 2);
    FakeTicks = 1000;
    host.Process();
    EXPECT_EQ(host.Plug().LastPercent, 2);
    platform::PumpMessages();
    EXPECT_EQ(host.Plug().Dialog.PositionBar.GetPos(), 2);
    host.Stop();
    UseRealTicks();
}

// An empty raw file has no length to take a percentage of: nothing is posted, ever.
TEST(Process, AnEmptyRawFilePostsNoProgress)
{
    UseFakeTicks();
    const std::string dir = RunningTestDir();
    WriteFileBytes(dir + "empty.i16", {});
    StreamHost host(1, PIN_PLAY_BUFFER, 16);
    host.Play(dir + "empty.i16", Integer16, 1);
    ASSERT_EQ(host.Plug().Streaming, 1);
    platform::PumpMessages(); // the opening's 0
    host.Plug().Dialog.PositionBar.SetPos(7);
    for (uint32_t tick : {1000u, 2000u, 3000u}) {
        FakeTicks = tick;
        host.Process();
    }
    platform::PumpMessages();
    EXPECT_EQ(host.Plug().LastPercent, 0);
    EXPECT_EQ(host.Plug().Dialog.PositionBar.GetPos(), 7);
    host.Stop();
    UseRealTicks();
}

// The system's tick moves in steps of its timer (about 16 ms on Windows): two ticks 200 apart
// may be only 185 ms apart in real time, so a post waits for 200 ms and one step more.
TEST(Process, TheProgressIntervalHoldsInRealTimeForATickThatMovesInSteps)
{
    UseFakeTicks(16);
    StreamHost host(2, PIN_PLAY_BUFFER, 10);
    host.Play(FixturePath("raw_stereo_1000.i16"), Integer16, 2);
    PlugIn& plug = host.Plug();
    FakeTicks = 1000;
    host.Process();
    ASSERT_EQ(plug.LastPostTick, 1000u);
    for (const auto& s : {std::pair<uint32_t, uint32_t>{1200, 1000}, {1215, 1000}, {1216, 1216}}) {
        FakeTicks = s.first;
        host.Process();
        EXPECT_EQ(plug.LastPostTick, s.second) << s.first;
    }
    host.Stop();
    UseRealTicks();
    EXPECT_GE(platform::TickStepMs(), 1u);
    EXPECT_LE(platform::TickStepMs(), 100u) << "the system's timer";
}

} // namespace
} // namespace streamtest
