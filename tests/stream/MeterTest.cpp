// Gain and level metering at the end of a block, the level reads, and the run's LevelRef.

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "StreamHost.h"

namespace streamtest {
namespace {

// A raw Integer16 file holding `value` in every sample of `channels` x `frames`.
std::string ConstantFile(const std::string& dir, int16_t value, int32_t channels, int32_t frames)
{
    const std::string path = dir + "constant" + std::to_string(channels) + ".i16";
    WriteFileBytes(path, Samples16(std::vector<int16_t>(size_t(channels) * size_t(frames), value)));
    return path;
}

TEST(Meter, GainAndLevelOfAConstantBlock)
{
    const std::string dir = RunningTestDir();
    const std::string path = ConstantFile(dir, 1000, 1, 64);
    struct Case { int32_t hostFormat; double levelRef; };
    const Case cases[] = {
        {HOST_SAMPLES_16BIT, 90.30899869919436},
        {HOST_SAMPLES_32BIT, 186.63859679394898},
        {0, 90.30899869919436},
        {3, 90.30899869919436},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hostFormat);
        StreamHost host(1, PIN_PLAY_BUFFER, 64);
        host.SampleFormat = c.hostFormat;
        host.Play(path, Integer16, 1);
        EXPECT_EQ(host.Plug().LevelRef, c.levelRef); // Start picks it by the device's width
        host.Plug().SetMeterOn(1);
        host.Plug().SetGain(0.5);
        host.Process();
        EXPECT_EQ(host.Samples<double>(0), std::vector<double>(64, 500.0));
        EXPECT_NEAR(host.Plug().Levels[0], 20.0 * std::log10(500.0) - c.levelRef, 1e-9);
        double read = 0.0;
        host.Plug().ReadLevel(-3, &read);
        EXPECT_EQ(read, host.Plug().Levels[0]);
        host.Stop();
    }
}

// A channel pin shorter than pin 0 is gained and metered over its own Count: of a constant file
// its level is pin 0's, not one lowered by the elements it does not have.
TEST(Meter, AShorterPinIsMeteredOverItsOwnCount)
{
    const std::string dir = RunningTestDir();
    const std::string path = ConstantFile(dir, 1000, 2, 512);
    StreamHost host(2, PIN_PLAY_BUFFER, 512);
    host.SetPinCount(1, 128);
    host.Play(path, Integer16, 2);
    host.Plug().SetMeterOn(1);
    host.Plug().SetGain(0.5);
    host.Process();
    EXPECT_EQ(host.Samples<double>(1), std::vector<double>(128, 500.0));
    EXPECT_TRUE(host.GuardsIntact());
    const double expected = 20.0 * std::log10(500.0) - host.Plug().LevelRef;
    EXPECT_NEAR(host.Plug().Levels[0], expected, 1e-9);
    EXPECT_NEAR(host.Plug().Levels[1], expected, 1e-9);
    host.Stop();
}

TEST(Meter, SilentPinsMeasureMinusInfinity)
{
    StreamHost host(2, PIN_PLAY_BUFFER, 32);
    host.Start(); // no file: the pins are cleared
    host.Plug().SetMeterOn(1);
    host.Process();
    EXPECT_EQ(host.Plug().Levels[0], -std::numeric_limits<double>::infinity());
    EXPECT_EQ(host.Plug().Levels[1], -std::numeric_limits<double>::infinity());
    EXPECT_EQ(host.Plug().Levels[2], -kLevelRef16); // no such pin

    // A pin without a buffer is passed over: its level stays what the last block made it.
    host.Plug().Levels[1] = -12.5;
    host.NullBuffer(1);
    host.Process();
    EXPECT_EQ(host.Plug().Levels[0], -std::numeric_limits<double>::infinity());
    EXPECT_EQ(host.Plug().Levels[1], -12.5);
    host.Stop();
}

TEST(Meter, SwitchingOffResetsTheLevelsAndStopsTheGain)
{
    const std::string dir = RunningTestDir();
    StreamHost host(1, PIN_PLAY_BUFFER, 64);
    host.Play(ConstantFile(dir, 1000, 1, 640), Integer16, 1);
    PlugIn& plug = host.Plug();
    plug.SetMeterOn(1);
    plug.SetGain(2.0);
    host.Process();
    EXPECT_EQ(host.Samples<double>(0)[0], 2000.0);
    plug.SetMeterOn(0);
    for (double level : plug.Levels)
        EXPECT_EQ(level, -kLevelRef16);
    host.Process();
    EXPECT_EQ(host.Samples<double>(0)[0], 1000.0);
    EXPECT_EQ(plug.Levels[0], -kLevelRef16);
    // Levels keep their values while metering is off, across Stop and Start.
    plug.Levels[0] = -12.5;
    host.Stop();
    host.Start();
    host.Process();
    EXPECT_EQ(plug.Levels[0], -12.5);
    host.Stop();
}

TEST(Meter, PinsFrom16OnAreGainedWithoutALevel)
{
    const std::string dir = RunningTestDir();
    StreamHost host(18, PIN_PLAY_BUFFER, 8);
    host.Play(ConstantFile(dir, 100, 18, 8), Integer16, 18);
    host.Plug().SetMeterOn(1);
    host.Plug().SetGain(-1.0);
    host.Process();
    for (int32_t k : {0, 15, 16, 17})
        EXPECT_EQ(host.Samples<double>(k), std::vector<double>(8, -100.0)) << k;
    EXPECT_NEAR(host.Plug().Levels[15], 40.0 - kLevelRef16, 1e-9);
    EXPECT_TRUE(host.GuardsIntact());
    host.Stop();
}

TEST(Meter, DataTypePinsAreNeitherGainedNorMetered)
{
    const std::string dir = RunningTestDir();
    for (uint32_t flags : {PIN_VECTOR | PIN_INT16, PIN_SCALAR | PIN_FLOAT64, PIN_VECTOR | PIN_FLOAT32}) {
        StreamHost host(1, flags, 16);
        host.Play(ConstantFile(dir, 1000, 1, 16), Integer16, 1);
        host.Plug().SetMeterOn(1);
        host.Plug().SetGain(0.25);
        host.Process();
        const double first = flags & PIN_INT16 ? double(host.Samples<int16_t>(0)[0])
                           : flags & PIN_FLOAT32 ? double(host.Samples<float>(0)[0])
                           : host.Samples<double>(0)[0];
        EXPECT_EQ(first, 1000.0) << flags;
        EXPECT_EQ(host.Plug().Levels[0], -kLevelRef16) << flags;
        host.Stop();
    }
}

TEST(Meter, LevelReadsOfChannelsThatAreNotThere)
{
    struct Case { int32_t channelPins; int32_t id; bool present; };
    const Case cases[] = {
        {1, -3, true},   {1, -4, false},  {20, -18, true}, {20, -19, false}, // channel 16
        {3, -5, true},   {3, -6, false},  {3, -2, false},  {3, 0, false},
        {3, INT32_MIN, false},     // channel 2147483645
        {3, INT32_MAX, false},     // -3 - id does not fit 32 bits
        {3, INT32_MAX - 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.channelPins) + " pins, id " + std::to_string(c.id));
        StreamHost host(c.channelPins, PIN_PLAY_BUFFER, 8);
        for (int k = 0; k < kLevelChannels; ++k)
            host.Plug().Levels[k] = -1.0 - k;
        double value = 0.0;
        const int locks = host.LockCount;
        host.Plug().ReadLevel(c.id, &value);
        if (c.present) {
            EXPECT_EQ(value, -1.0 - (-3 - c.id));
        } else {
            uint64_t bits;
            std::memcpy(&bits, &value, sizeof bits);
            EXPECT_EQ(bits, 0x3C32725DD1D243ACull); // 1e-18
        }
        EXPECT_EQ(host.LockCount, locks + 1); // read under the host's lock
        EXPECT_EQ(host.LockDepth, 0);
    }
}

} // namespace
} // namespace streamtest
