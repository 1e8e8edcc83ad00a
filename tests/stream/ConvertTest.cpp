// The conversion table and "Adjust Bits", bit for bit, and what Process writes when it does not
// play: the control gate, silence, pause, pins that do not fit the stream.

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

#include <gtest/gtest.h>

#include "StreamHost.h"
#include "platform/Clock.h"
#include "WavBuilder.h"
#include "platform/Window.h"

namespace streamtest {
namespace {

template <typename T>
Bytes Le(T value)
{
    Bytes b(sizeof value);
    std::memcpy(b.data(), &value, sizeof value);
    return b;
}
Bytes U8(uint8_t v) { return Le(v); }
Bytes I16(int16_t v) { return Le(v); }
Bytes I32(int32_t v) { return Le(v); }
Bytes F32(float v) { return Le(v); }
Bytes F64(double v) { return Le(v); }

std::string Hex(const Bytes& b)
{
    std::string s;
    char part[4];
    for (uint8_t byte : b) {
        std::snprintf(part, sizeof part, "%02x ", byte);
        s += part;
    }
    return s;
}

constexpr uint32_t kVec8 = PIN_VECTOR | PIN_INT8, kVec16 = PIN_VECTOR | PIN_INT16, kVec32 = PIN_VECTOR | PIN_INT32;
constexpr uint32_t kVecF32 = PIN_VECTOR | PIN_FLOAT32, kVecF64 = PIN_VECTOR | PIN_FLOAT64, kPlay = PIN_PLAY_BUFFER;
constexpr int32_t kHost16 = HOST_SAMPLES_16BIT, kHost32 = HOST_SAMPLES_32BIT;
const double kNaN = std::numeric_limits<double>::quiet_NaN();

struct ConvertCase {
    int32_t type;
    uint32_t flags;
    bool adjust;
    int32_t hostFormat;
    Bytes sample;   // one sample as it lies in the file
    Bytes expected; // the element the pin receives
};

// A one-channel stream of one sample, played into one pin of one element.
Bytes Deliver(const ConvertCase& c, const std::string& dir)
{
    const std::string path = dir + "sample." + FileTypeExtension(c.type);
    if (c.type == Wave16) {
        int16_t s;
        std::memcpy(&s, c.sample.data(), 2);
        WriteFileBytes(path, SimpleWav(1, 8000, {s}));
    } else {
        WriteFileBytes(path, c.sample);
    }
    StreamHost host(1, c.flags, 1);
    host.SampleFormat = c.hostFormat;
    host.Play(path, c.type, 1);
    host.Plug().AdjustBits = c.adjust ? 1 : 0;
    host.Fill(0xEE);
    host.Process();
    EXPECT_TRUE(host.GuardsIntact());
    const Bytes delivered(host.Bytes(0), host.Bytes(0) + c.expected.size());
    host.Stop();
    return delivered;
}

TEST(Conversion, TableHoldsBitForBit)
{
    const ConvertCase cases[] = {
        // Integer8: unsigned bytes.
        {Integer8, kPlay, false, kHost16, U8(0x80), F64(128.0)},
        {Integer8, kPlay, false, kHost32, U8(0xFF), F64(255.0)},
        {Integer8, kVec8, false, kHost16, U8(0x80), U8(0x80)},
        {Integer8, kVec16, false, kHost16, U8(0xFF), I16(255)},
        {Integer8, kVec32, false, kHost16, U8(0xFF), I32(255)},
        {Integer8, kVecF32, false, kHost16, U8(0xFF), F32(255.0f)},
        {Integer8, kVecF64, false, kHost16, U8(0xC0), F64(192.0)},
        // Integer16 and Wave16: signed.
        {Integer16, kPlay, false, kHost16, I16(-32768), F64(-32768.0)},
        {Integer16, kVec8, false, kHost16, I16(0x1234), U8(0x34)},
        {Integer16, kVec8, false, kHost16, I16(-32768), U8(0)},
        {Integer16, kVec16, false, kHost16, I16(-1), I16(-1)},
        {Integer16, kVec32, false, kHost16, I16(-2), I32(-2)},
        {Integer16, kVecF32, false, kHost16, I16(-32768), F32(-32768.0f)},
        {Integer16, kVecF64, false, kHost16, I16(0x1234), F64(4660.0)},
        {Wave16, kPlay, false, kHost16, I16(-1234), F64(-1234.0)},
        {Wave16, kVec8, false, kHost16, I16(0x1234), U8(0x34)},
        {Wave16, kVec32, false, kHost16, I16(-7), I32(-7)},
        // Integer32.
        {Integer32, kPlay, false, kHost16, I32(16777217), F64(16777217.0)},
        {Integer32, kVec8, false, kHost16, I32(0x12345678), U8(0x78)},
        {Integer32, kVec16, false, kHost16, I32(0x12345678), I16(0x5678)},
        {Integer32, kVec16, false, kHost16, I32(-65537), I16(-1)},
        {Integer32, kVec32, false, kHost16, I32(-65537), I32(-65537)},
        {Integer32, kVecF32, false, kHost16, I32(16777217), F32(16777216.0f)}, // nearest float
        {Integer32, kVecF64, false, kHost16, I32(INT32_MIN), F64(-2147483648.0)},
        // Float32.
        {Float32, kPlay, false, kHost16, F32(1.9f), F64(double(1.9f))},
        {Float32, kVec8, false, kHost16, F32(300.7f), U8(44)}, // 300, low byte
        {Float32, kVec8, false, kHost16, F32(-1.9f), U8(0xFF)},
        {Float32, kVec16, false, kHost16, F32(70000.5f), I16(4464)},
        {Float32, kVec32, false, kHost16, F32(-123456.75f), I32(-123456)},
        {Float32, kVecF32, false, kHost16, F32(0.1f), F32(0.1f)},
        {Float32, kVecF64, false, kHost16, F32(0.1f), F64(double(0.1f))},
        // Float64.
        {Float64, kPlay, false, kHost16, F64(0.1), F64(0.1)},
        {Float64, kVec8, false, kHost16, F64(1.9), U8(1)},
        {Float64, kVec16, false, kHost16, F64(1.9), I16(1)},
        {Float64, kVec16, false, kHost16, F64(-1.9), I16(-1)},
        {Float64, kVec16, false, kHost16, F64(70000.0), I16(4464)},
        {Float64, kVec32, false, kHost16, F64(2147483647.9), I32(INT32_MAX)},
        {Float64, kVec32, false, kHost16, F64(-2147483648.9), I32(INT32_MIN)},
        {Float64, kVecF32, false, kHost16, F64(0.1), F32(0.1f)},
        {Float64, kVecF64, false, kHost16, F64(-0.0), F64(-0.0)},
        // Truncated values beyond the 32-bit range saturate at the pin's limits; NaN is silence.
        {Float64, kVec32, false, kHost16, F64(3e9), I32(INT32_MAX)},
        {Float64, kVec32, false, kHost16, F64(-1e300), I32(INT32_MIN)},
        {Float64, kVec16, false, kHost16, F64(1e10), I16(32767)},
        {Float64, kVec16, false, kHost16, F64(-1e10), I16(-32768)},
        {Float64, kVec8, false, kHost16, F64(std::numeric_limits<double>::infinity()), U8(127)},
        {Float64, kVec8, false, kHost16, F64(-2147483649.0), U8(0x80)},
        {Float64, kVec32, false, kHost16, F64(kNaN), I32(0)},
        {Float32, kVec32, false, kHost16, F32(2147483648.0f), I32(INT32_MAX)},
        {Float32, kVec32, false, kHost16, F32(-2147483648.0f), I32(INT32_MIN)},
        {Float32, kVec16, false, kHost16, F32(-3e9f), I16(-32768)},
        {Float32, kVec16, false, kHost16, F32(float(kNaN)), I16(0)},
    };
    const std::string dir = ScratchDir();
    for (const ConvertCase& c : cases) {
        SCOPED_TRACE("type " + std::to_string(c.type) + " flags " + std::to_string(c.flags) + " sample " + Hex(c.sample));
        EXPECT_EQ(Hex(Deliver(c, dir)), Hex(c.expected));
    }
}

TEST(Conversion, AdjustBitsScalesIntegerFilesForPlayBufferPinsOnly)
{
    const ConvertCase cases[] = {
        {Integer8, kPlay, true, kHost16, U8(0x80), F64(32768.0)},
        {Integer8, kPlay, true, kHost16, U8(0xFF), F64(65280.0)},
        {Integer8, kPlay, true, kHost32, U8(0x80), F64(-2147483648.0)},
        {Integer8, kPlay, true, kHost32, U8(0xFF), F64(-16777216.0)},
        {Integer8, kPlay, true, kHost32, U8(0x7F), F64(2130706432.0)},
        {Integer16, kPlay, true, kHost16, I16(-32768), F64(-32768.0)},
        {Integer16, kPlay, true, kHost32, I16(0x1234), F64(305397760.0)},
        {Integer16, kPlay, true, kHost32, I16(-32768), F64(-2147483648.0)},
        {Wave16, kPlay, true, kHost32, I16(-1), F64(-65536.0)},
        {Integer32, kPlay, true, kHost16, I32(300 * 65536 + 5), F64(300.0)},
        {Integer32, kPlay, true, kHost16, I32(-1), F64(-1.0)},
        {Integer32, kPlay, true, kHost16, I32(-65537), F64(-2.0)},
        {Integer32, kPlay, true, kHost32, I32(INT32_MAX), F64(2147483647.0)},
        // Float files, other host formats and other destinations are never adjusted.
        {Float32, kPlay, true, kHost32, F32(0.5f), F64(0.5)},
        {Float64, kPlay, true, kHost16, F64(-3.25), F64(-3.25)},
        {Integer8, kPlay, true, 0, U8(0x80), F64(128.0)},
        {Integer16, kPlay, true, 3, I16(100), F64(100.0)},
        {Integer8, kVecF64, true, kHost32, U8(0x80), F64(128.0)},
        {Integer16, kVec32, true, kHost32, I16(-5), I32(-5)},
        {Integer32, kVecF32, true, kHost16, I32(65536), F32(65536.0f)},
        {Integer8, kPlay, false, kHost32, U8(0x80), F64(128.0)},
    };
    const std::string dir = ScratchDir();
    for (const ConvertCase& c : cases) {
        SCOPED_TRACE("type " + std::to_string(c.type) + " host " + std::to_string(c.hostFormat) + " sample " +
                     Hex(c.sample));
        EXPECT_EQ(Hex(Deliver(c, dir)), Hex(c.expected));
    }
}

TEST(Conversion, FlagsNamingSeveralTypesConvertOnceForTheWidestElement)
{
    // Flags outside what the dialog sets up: the type that decides the element width decides the
    // conversion, so nothing is read beyond the block or written beyond Count elements.
    const ConvertCase cases[] = {
        {Integer16, PIN_PLAY_BUFFER | PIN_INT16, true, kHost32, I16(-3), I16(-3)}, // no adjust, 2 bytes
        {Integer16, PIN_VECTOR | PIN_INT8 | PIN_INT32, false, kHost16, I16(-3), I32(-3)},
        {Float64, PIN_VECTOR | PIN_INT8 | PIN_INT16 | PIN_FLOAT64, false, kHost16, F64(1.5), F64(1.5)},
        {Integer8, PIN_SCALAR | PIN_FLOAT32 | PIN_INT32, false, kHost16, U8(200), F32(200.0f)},
        {Integer32, PIN_PLAY_BUFFER | PIN_INT8, true, kHost16, I32(0x1FF), U8(0xFF)},
    };
    const std::string dir = ScratchDir();
    for (const ConvertCase& c : cases) {
        SCOPED_TRACE("flags " + std::to_string(c.flags));
        EXPECT_EQ(Hex(Deliver(c, dir)), Hex(c.expected)); // Deliver checks the guard bytes
    }

    // Metering sees a Play Buffer flag on 2-byte elements: neither gained nor read as doubles.
    const std::string path = dir + "pair.i16";
    WriteFileBytes(path, Samples16({1000, -1000, 1000, -1000}));
    StreamHost host(1, PIN_PLAY_BUFFER | PIN_INT16, 4);
    host.Play(path, Integer16, 1);
    host.Plug().SetMeterOn(1);
    host.Plug().SetGain(0.5);
    host.Process();
    EXPECT_EQ(host.Samples<int16_t>(0), (std::vector<int16_t>{1000, -1000, 1000, -1000}));
    EXPECT_EQ(host.Plug().Levels[0], -kLevelRef16);
    EXPECT_TRUE(host.GuardsIntact());
    host.Stop();
}

TEST(Conversion, NullPinBuffersArePassedOver)
{
    // Three channels; pin 1 has no buffer: pins 0 and 2 still get channels 0 and 2.
    const std::string dir = ScratchDir();
    WriteFileBytes(dir + "three.i16", Samples16({10, 11, 12, 20, 21, 22}));
    for (uint32_t flags : {kPlay, kVec16, kVecF32}) {
        StreamHost host(3, flags, 2);
        host.Play(dir + "three.i16", Integer16, 3);
        host.NullBuffer(1);
        host.Process();
        if (flags == kVec16) {
            EXPECT_EQ(host.Samples<int16_t>(0), (std::vector<int16_t>{10, 20}));
            EXPECT_EQ(host.Samples<int16_t>(2), (std::vector<int16_t>{12, 22}));
        } else if (flags == kVecF32) {
            EXPECT_EQ(host.Samples<float>(0), (std::vector<float>{10, 20}));
            EXPECT_EQ(host.Samples<float>(2), (std::vector<float>{12, 22}));
        } else {
            EXPECT_EQ(host.Samples<double>(0), (std::vector<double>{10, 20}));
            EXPECT_EQ(host.Samples<double>(2), (std::vector<double>{12, 22}));
        }
        EXPECT_EQ(host.Status(), 0);
        host.Stop();
    }
    // Without a status pin buffer the block still plays.
    StreamHost host(3, kPlay, 2);
    host.Play(dir + "three.i16", Integer16, 3);
    host.NullBuffer(3);
    host.Process();
    EXPECT_EQ(host.Samples<double>(1), (std::vector<double>{11, 21}));
    host.Stop();
}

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
    const std::string dir = ScratchDir();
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
