// Every conversion loop against the conversion table written plainly, sample by sample: each
// (file type, destination, adjustment, host width) over channel counts and block lengths that
// reach the vector loops, their leftover frames and the paths for a pin without a buffer. Then the
// positions the reader keeps for itself against the file's own, through reads, loops and seeks.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "StreamHost.h"
// GCC 12 at -O3 for i686 takes the builder's four-byte chunk ids, inlined here, for writes into a
// region of size 0 (a known false alarm of -Wstringop-overflow).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wstringop-overflow"
#pragma GCC diagnostic pop
#include "stream/Convert.h"

namespace streamtest {
namespace {

constexpr size_t kGuard = 16;

// The table: sample `at` of the block, as its pin's element bytes.
std::vector<uint8_t> Reference(int32_t type, PinDestination dest, bool adjust, int32_t host, const uint8_t* at)
{
    int64_t integer = 0;
    double real = 0.0;
    bool isFloat = false;
    switch (type) {
    case Integer8: integer = *at; break;
    case Integer16:
    case Wave16: { int16_t v; std::memcpy(&v, at, 2); integer = v; break; }
    case Integer32: { int32_t v; std::memcpy(&v, at, 4); integer = v; break; }
    case Float32: { float v; std::memcpy(&v, at, 4); real = v; isFloat = true; break; }
    case Float64: { double v; std::memcpy(&v, at, 8); real = v; isFloat = true; break; }
    }
    auto bytesOf = [](const auto& v) {
        std::vector<uint8_t> b(sizeof v);
        std::memcpy(b.data(), &v, sizeof v);
        return b;
    };
    // Integer destinations take the low bits of the integer, or of the truncated float.
    const int64_t asInteger = isFloat ? int64_t(std::trunc(real)) : integer;
    switch (dest) {
    case PinDestination::PlayBuffer: {
        double v = isFloat ? real : double(integer);
        if (adjust && !isFloat) {
            if (type == Integer8 && host == HOST_SAMPLES_16BIT) v = double(integer * 256);
            if (type == Integer8 && host == HOST_SAMPLES_32BIT) v = double(int8_t(uint8_t(integer))) * 16777216.0;
            if ((type == Integer16 || type == Wave16) && host == HOST_SAMPLES_32BIT) v = double(integer * 65536);
            if (type == Integer32 && host == HOST_SAMPLES_16BIT) v = double(int32_t(integer) >> 16);
        }
        return bytesOf(v);
    }
    case PinDestination::Int8: return bytesOf(uint8_t(uint64_t(asInteger)));
    case PinDestination::Int16: return bytesOf(uint16_t(uint64_t(asInteger)));
    case PinDestination::Int32: return bytesOf(uint32_t(uint64_t(asInteger)));
    case PinDestination::Float32: return bytesOf(isFloat ? float(real) : float(integer));
    case PinDestination::Float64: return bytesOf(isFloat ? real : double(integer));
    case PinDestination::None: break;
    }
    return {};
}

// Samples of every kind, deterministic: the full 8/16/32-bit ranges for integers, floats within
// the 32-bit range with fractions of both signs.
std::vector<uint8_t> Block(int32_t type, size_t samples)
{
    std::vector<uint8_t> bytes;
    uint32_t state = 0x9E3779B9u;
    for (size_t i = 0; i < samples; ++i) {
        state = state * 1664525u + 1013904223u;
        uint8_t b[8];
        if (type == Float32) {
            const float f = float(int32_t(state)) / 4096.0f + 0.375f;
            std::memcpy(b, &f, 4);
        } else if (type == Float64) {
            const double d = double(int32_t(state)) / 3.0;
            std::memcpy(b, &d, 8);
        } else {
            std::memcpy(b, &state, 4);
        }
        for (int i2 = 0; i2 < RawSampleBytes(type == Wave16 ? Integer16 : type); ++i2)
            bytes.push_back(b[i2]);
    }
    return bytes;
}

TEST(ConversionPaths, EveryLoopAgreesWithTheTableBitForBit)
{
    const int32_t types[] = {Wave16, Integer8, Integer16, Integer32, Float32, Float64};
    const uint32_t flagsOf[] = {PIN_PLAY_BUFFER, PIN_VECTOR | PIN_INT8, PIN_VECTOR | PIN_INT16,
                                PIN_VECTOR | PIN_INT32, PIN_VECTOR | PIN_FLOAT32, PIN_VECTOR | PIN_FLOAT64};
    const int32_t channelCounts[] = {1, 2, 3, 7, 8};
    const int32_t frameCounts[] = {1, 3, 8, 13, 16, 64, 133};
    // The loops for every processor, and the 256-bit ones where this processor can run them.
    std::vector<VectorUnit> units = {VectorUnit::Baseline};
    if (ProcessorVectorUnit() == VectorUnit::Avx2)
        units.push_back(VectorUnit::Avx2);
    struct Adjustment { bool adjust; int32_t host; };
    const Adjustment adjustments[] = {{false, HOST_SAMPLES_16BIT}, {true, HOST_SAMPLES_16BIT},
                                      {true, HOST_SAMPLES_32BIT}, {true, 0}};
    for (int32_t type : types) {
        const size_t sampleBytes = size_t(RawSampleBytes(type == Wave16 ? Integer16 : type));
        for (uint32_t flags : flagsOf) {
            const PinDestination dest = DecidingDestination(flags);
            const size_t width = size_t(PinElementWidth(flags));
            for (const Adjustment& a : adjustments) {
                for (int32_t channels : channelCounts) {
                    for (int32_t frames : frameCounts) {
                        // Every pin, then the same with the last pin's buffer missing.
                        for (const VectorUnit unit : units)
                        for (bool nullLast : {false, true}) {
                            SCOPED_TRACE(std::string(unit == VectorUnit::Avx2 ? "AVX2 " : "") + "type " + std::to_string(type) + " flags " + std::to_string(flags) +
                                         " adjust " + std::to_string(a.adjust) + " host " + std::to_string(a.host) +
                                         " channels " + std::to_string(channels) + " frames " +
                                         std::to_string(frames) + (nullLast ? " last pin null" : ""));
                            const std::vector<uint8_t> block = Block(type, size_t(channels) * size_t(frames));
                            std::vector<std::vector<uint8_t>> storage(size_t(channels),
                                                                      std::vector<uint8_t>(size_t(frames) * width + kGuard, 0xC3));
                            std::vector<PinFormat> records(static_cast<size_t>(channels));
                            std::vector<PinFormat*> pins;
                            for (int32_t k = 0; k < channels; ++k) {
                                records[size_t(k)].Flags = flags;
                                records[size_t(k)].Count = records[size_t(k)].Length = frames;
                                records[size_t(k)].Buffer = storage[size_t(k)].data();
                                pins.push_back(&records[size_t(k)]);
                            }
                            if (nullLast)
                                records.back().Buffer = nullptr;
                            const ConvertBlockFn convert = SelectConversion(type, flags, a.adjust, a.host, channels, unit);
                            ASSERT_NE(convert, nullptr);
                            convert(block.data(), pins.data(), channels, frames);
                            for (int32_t k = 0; k < channels; ++k) {
                                const std::vector<uint8_t>& got = storage[size_t(k)];
                                if (nullLast && k == channels - 1) {
                                    EXPECT_EQ(got, std::vector<uint8_t>(got.size(), 0xC3)) << "pin without a buffer";
                                    continue;
                                }
                                for (int32_t j = 0; j < frames; ++j) {
                                    const uint8_t* sample = &block[(size_t(j) * size_t(channels) + size_t(k)) * sampleBytes];
                                    const std::vector<uint8_t> want = Reference(type, dest, a.adjust, a.host, sample);
                                    const std::vector<uint8_t> have(got.begin() + std::ptrdiff_t(size_t(j) * width),
                                                                    got.begin() + std::ptrdiff_t(size_t(j + 1) * width));
                                    ASSERT_EQ(have, want) << "pin " << k << " frame " << j;
                                }
                                for (size_t g = size_t(frames) * width; g < got.size(); ++g)
                                    ASSERT_EQ(got[g], 0xC3) << "written beyond pin " << k;
                            }
                        }
                    }
                }
            }
        }
    }
}

// Floating-point samples beyond what the pins hold, among ordinary ones: the vector loops take
// such a step apart from the others, and must deliver what the same samples give one frame at a
// time (the cells of the table). Every lane of a step meets each kind of sample.
TEST(ConversionPaths, VectorLoopsKeepThePinLimitsOfFloatSamples)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double specials[] = {2147483648.0, -2147483648.0, -2147483649.0, -2147483648.5, 2147483647.75,
                               1e30, -1e30, inf, -inf, nan, -0.0, 32767.9, -32768.9, 127.5, -128.5, 40000.25};
    std::vector<VectorUnit> units = {VectorUnit::Baseline};
    if (ProcessorVectorUnit() == VectorUnit::Avx2)
        units.push_back(VectorUnit::Avx2);
    for (const int32_t type : {Float32, Float64})
    for (const uint32_t flags : {PIN_VECTOR | PIN_INT8, PIN_VECTOR | PIN_INT16, PIN_VECTOR | PIN_INT32,
                                 PIN_VECTOR | PIN_FLOAT32, PIN_PLAY_BUFFER})
    for (const int32_t channels : {1, 2})
    for (const VectorUnit unit : units) {
        SCOPED_TRACE(std::string(unit == VectorUnit::Avx2 ? "AVX2 " : "") + "type " + std::to_string(type) +
                     " flags " + std::to_string(flags) + " channels " + std::to_string(channels));
        // Each special value at every lane of every channel's step, the other lanes ordinary.
        std::vector<double> values;
        for (const double special : specials)
            for (int at = 0; at < 8 * channels; ++at)
                for (int i = 0; i < 8 * channels; ++i)
                    values.push_back(i == at ? special : 1000.5 * (i - 5));
        const size_t sampleBytes = type == Float32 ? 4 : 8;
        std::vector<uint8_t> block(values.size() * sampleBytes);
        for (size_t i = 0; i < values.size(); ++i) {
            const float f = float(values[i]);
            std::memcpy(&block[i * sampleBytes], type == Float32 ? static_cast<const void*>(&f)
                                                                : static_cast<const void*>(&values[i]), sampleBytes);
        }
        const int32_t frames = int32_t(values.size()) / channels;
        const size_t width = size_t(PinElementWidth(flags));
        std::vector<std::vector<uint8_t>> whole(size_t(channels), std::vector<uint8_t>(size_t(frames) * width));
        std::vector<std::vector<uint8_t>> single = whole;
        std::vector<PinFormat> records(static_cast<size_t>(channels));
        std::vector<PinFormat*> pins;
        for (PinFormat& r : records) {
            r.Flags = flags;
            r.Count = r.Length = frames;
            pins.push_back(&r);
        }
        const ConvertBlockFn convert = SelectConversion(type, flags, false, HOST_SAMPLES_16BIT, channels, unit);
        ASSERT_NE(convert, nullptr);
        for (int32_t k = 0; k < channels; ++k)
            records[size_t(k)].Buffer = whole[size_t(k)].data();
        convert(block.data(), pins.data(), channels, frames);
        for (int32_t j = 0; j < frames; ++j) { // a block of one frame has no whole step
            for (int32_t k = 0; k < channels; ++k)
                records[size_t(k)].Buffer = single[size_t(k)].data() + size_t(j) * width;
            convert(block.data() + size_t(j) * size_t(channels) * sampleBytes, pins.data(), channels, 1);
        }
        for (int32_t k = 0; k < channels; ++k)
            for (int32_t j = 0; j < frames; ++j)
                ASSERT_EQ(0, std::memcmp(&whole[size_t(k)][size_t(j) * width], &single[size_t(k)][size_t(j) * width], width))
                    << "pin " << k << " frame " << j << " sample " << values[size_t(j) * size_t(channels) + size_t(k)];
    }
}

// Where the file stands after each block, as the block rules move it: whole reads, the short read
// at the end (a partial frame and a stray byte included), the block that meets the end, looping
// (a raw file rewinds in the block that meets the end and reads on in the next; a WAV file
// completes that block from the start of its data) and seeks in between.
struct PositionModel {
    bool Wav;
    int64_t DataStart, DataEnd; // the data's bytes; a raw file's data is the whole file
    int64_t Position;
    bool AtEnd = false;

    void Block(int64_t blockBytes, bool loop)
    {
        if (!Wav) {
            if (AtEnd) {
                if (loop) {
                    Position = 0;
                    AtEnd = false;
                }
                return;
            }
            if (DataEnd - Position < blockBytes) {
                Position = DataEnd;
                AtEnd = true;
            } else {
                Position += blockBytes;
            }
            return;
        }
        const int64_t wholeSamplesLeft = AtEnd ? 0 : (DataEnd - Position) / 2;
        const int64_t got = std::min(wholeSamplesLeft, blockBytes / 2) * 2;
        Position += got;
        AtEnd = AtEnd || got < blockBytes;
        if (AtEnd && loop) {
            const int64_t framesGot = got / 4;
            Position = DataStart + (blockBytes / 4 - framesGot) * 4;
            AtEnd = false;
        }
    }
};

TEST(StreamPosition, BlocksMoveTheFileAsTheBlockRulesSay)
{
    const std::string dir = RunningTestDir();
    std::vector<int16_t> samples(2 * 1000 + 1); // a stray sample at the end: the last frame is partial
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = int16_t(i * 37);
    Bytes raw = Samples16(samples);
    raw.push_back(0x7F); // and a stray byte: a partial sample
    WriteFileBytes(dir + "odd.i16", raw);
    WriteFileBytes(dir + "odd.wav", SimpleWav(2, 8000, samples));
    struct Case { const char* file; int32_t type; int32_t block; bool loop; };
    const Case cases[] = {
        {"odd.i16", Integer16, 300, false}, {"odd.i16", Integer16, 300, true}, {"odd.i16", Integer16, 7, true},
        {"odd.wav", Wave16, 300, false},    {"odd.wav", Wave16, 300, true},    {"odd.wav", Wave16, 7, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " block " + std::to_string(c.block) + (c.loop ? " loop" : ""));
        StreamHost host(2, PIN_PLAY_BUFFER, c.block);
        host.Play(dir + c.file, c.type, 2, c.loop);
        PlugIn& plug = host.Plug();
        const bool wav = c.type == Wave16;
        const int64_t dataBytes = int64_t(samples.size()) * 2;
        PositionModel model{wav, wav ? 44 : 0, wav ? 44 + dataBytes : int64_t(raw.size()), wav ? 44 : 0};
        for (int b = 0; b < 1200 / c.block + 4; ++b) {
            // The seeks land where their own tests say; the blocks go on from there.
            if (b == 2 || b == 4) {
                b == 2 ? plug.SeekStreamToPercent(50) : plug.SetBlockPosition(1);
                model.Position = plug.Stream.Position();
                model.AtEnd = false;
            }
            host.Process();
            model.Block(int64_t(c.block) * 4, c.loop);
            ASSERT_EQ(plug.Stream.Position(), model.Position) << "block " << b;
        }
        host.Stop();
    }
}

} // namespace
} // namespace streamtest
