// The conversion table and "Adjust Bits", bit for bit.

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

#include <gtest/gtest.h>

#include "StreamHost.h"

namespace streamtest {
namespace {

// Copies the object's bytes exactly as memory holds them, so the size of T sets the length of the
// result and the byte order is the machine's own. T must be trivially copyable. On a little-endian
// processor int16_t 0x1234 becomes 34 12, the order the sample files use.
template <typename T>
Bytes Le(T value)
{
    Bytes b(sizeof value);
    std::memcpy(b.data(), &value, sizeof value);
    return b;
}
// These wrappers fix the width that Le would otherwise take from its argument: I16(255) gives two
// bytes and I32(255) four. In a table row the wrapper therefore states the file's sample size or
// the pin's element size.
Bytes U8(uint8_t v) { return Le(v); }
Bytes I16(int16_t v) { return Le(v); }
Bytes I32(int32_t v) { return Le(v); }
Bytes F32(float v) { return Le(v); }
Bytes F64(double v) { return Le(v); }

std::string Hex(const Bytes& b)
{
    std::string s;
    // Two hex digits, the space and the terminating zero fill the four characters exactly.
    char part[4];
    for (uint8_t byte : b) {
        std::snprintf(part, sizeof part, "%02x ", byte);
        s += part;
    }
    return s;
}

constexpr uint32_t kVec8 = PIN_VECTOR | PIN_INT8, kVec16 = PIN_VECTOR | PIN_INT16, kVec32 = PIN_VECTOR | PIN_INT32;
// Rows with kPlay expect F64: a Play Buffer pin takes eight-byte doubles whatever the file type.
constexpr uint32_t kVecF32 = PIN_VECTOR | PIN_FLOAT32, kVecF64 = PIN_VECTOR | PIN_FLOAT64, kPlay = PIN_PLAY_BUFFER;
constexpr int32_t kHost16 = HOST_SAMPLES_16BIT, kHost32 = HOST_SAMPLES_32BIT;
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// The length of expected matters as much as its value, because Deliver reads back just that many
// bytes from the pin. The length of sample has to fit type, since a raw file consists of these
// bytes alone.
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
    // Rows of one file type share this path, so each call writes the file again before playing it.
    const std::string path = dir + "sample." + FileTypeExtension(c.type);
    // A WAV file needs its header around the data, so the sample goes through SimpleWav as a
    // number instead of being written raw.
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
    // Set once the stream plays but before its only block is processed, so that block is converted
    // with the row's setting.
    host.Plug().AdjustBits = c.adjust ? 1 : 0;
    // The fill makes an element that was never written show up as ee bytes. Without it, rows that
    // expect zero, such as NaN to a 32-bit pin, could pass on a buffer nobody touched.
    host.Fill(0xEE);
    host.Process();
    EXPECT_TRUE(host.GuardsIntact());
    const Bytes delivered(host.Bytes(0), host.Bytes(0) + c.expected.size());
    host.Stop();
    return delivered;
}

TEST(Conversion, TableHoldsBitForBit)
{
    // Integers keep their low bits: -65537 is 0xFFFEFFFF, whose low half 0xFFFF is -1 as 16 bits.
    // Floats are truncated first, then cut the same way: 70000.5 becomes 70000, and 70000 - 65536
    // = 4464. Saturation depends on the 32-bit range and not on the pin's own, so 70000 wraps on a
    // 16-bit pin while 1e10 gives 32767. -2147483648.9 still truncates into range.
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
    const std::string dir = RunningTestDir();
    for (const ConvertCase& c : cases) {
        SCOPED_TRACE("type " + std::to_string(c.type) + " flags " + std::to_string(c.flags) + " sample " + Hex(c.sample));
        // Comparing bytes as text also tells -0.0 from 0.0, which compare equal as doubles.
        EXPECT_EQ(Hex(Deliver(c, dir)), Hex(c.expected));
    }
}

TEST(Conversion, AdjustBitsScalesIntegerFilesForPlayBufferPinsOnly)
{
    // For a 16-bit host a byte stays unsigned: 0xFF * 256 = 65280. For a 32-bit host it is first
    // reread as signed: 0xFF is -1, times 16777216 gives -16777216. A 16-bit sample is multiplied
    // by 65536, so 0x1234 = 4660 gives 305397760. A 32-bit sample is shifted right by 16, which
    // rounds down and not towards zero: -65537 gives -2.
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
    const std::string dir = RunningTestDir();
    for (const ConvertCase& c : cases) {
        SCOPED_TRACE("type " + std::to_string(c.type) + " host " + std::to_string(c.hostFormat) + " sample " +
                     Hex(c.sample));
        EXPECT_EQ(Hex(Deliver(c, dir)), Hex(c.expected));
    }
}

// The first row shows what is at stake: adjusted as a Play Buffer sample, -3 would become -196608,
// but the 16-bit type decides and -3 arrives unchanged. Where FLOAT32 and INT32 meet at equal
// width, the float wins.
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
    const std::string dir = RunningTestDir();
    for (const ConvertCase& c : cases) {
        SCOPED_TRACE("flags " + std::to_string(c.flags));
        EXPECT_EQ(Hex(Deliver(c, dir)), Hex(c.expected)); // Deliver checks the guard bytes
    }

    // Metering sees a Play Buffer flag on 2-byte elements: neither gained nor read as doubles.
    const std::string path = dir + "pair.i16";
    // Four mono samples fill exactly one block of four.
    WriteFileBytes(path, Samples16({1000, -1000, 1000, -1000}));
    StreamHost host(1, PIN_PLAY_BUFFER | PIN_INT16, 4);
    host.Play(path, Integer16, 1);
    host.Plug().SetMeterOn(1);
    // A gain that was applied would turn 1000 into 500, so the unchanged samples below prove it
    // was left out.
    host.Plug().SetGain(0.5);
    host.Process();
    EXPECT_EQ(host.Samples<int16_t>(0), (std::vector<int16_t>{1000, -1000, 1000, -1000}));
    // The samples are not silent, yet the level stays at this value. The four elements take 8
    // bytes; read as doubles they would span 32 and run past the buffer.
    EXPECT_EQ(host.Plug().Levels[0], -kLevelRef16);
    EXPECT_TRUE(host.GuardsIntact());
    host.Stop();
}

TEST(Conversion, NullPinBuffersArePassedOver)
{
    // Three channels; pin 1 has no buffer: pins 0 and 2 still get channels 0 and 2.
    const std::string dir = RunningTestDir();
    // Two interleaved frames: the tens digit names the frame and the units digit the channel. If
    // the skipped pin did not use up its sample, pin 2 would receive 11 instead of 12.
    WriteFileBytes(dir + "three.i16", Samples16({10, 11, 12, 20, 21, 22}));
    for (uint32_t flags : {kPlay, kVec16, kVecF32}) {
        StreamHost host(3, flags, 2);
        host.Play(dir + "three.i16", Integer16, 3);
        host.NullBuffer(1);
        host.Process();
        // Samples must be read with the element type the flags select, or the bytes would be
        // misread.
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
        // A missing channel buffer is not reported as an error.
        EXPECT_EQ(host.Status(), 0);
        host.Stop();
    }
    // Without a status pin buffer the block still plays.
    StreamHost host(3, kPlay, 2);
    host.Play(dir + "three.i16", Integer16, 3);
    // Pins 0 to 2 carry the channels, so index 3 is the status pin. The check then reads pin 1,
    // the one left out in the loop above.
    host.NullBuffer(3);
    host.Process();
    EXPECT_EQ(host.Samples<double>(1), (std::vector<double>{11, 21}));
    host.Stop();
}

} // namespace
} // namespace streamtest
