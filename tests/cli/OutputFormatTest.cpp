// The output's files as readers see them: every encoding and channel count read back exactly, the
// header the WAV rules ask for, the same bytes from both writers, the plug-in's own reader taking
// the 16-bit files, and RF64 once the sizes pass the 32-bit fields. Natively libsndfile reads the
// files back; on win32 the files are read chunk by chunk.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "OutputReadBack.h"
#include "output/AudioOutput.h"
#include "output/OutputTestHooks.h"
#include "stream/WavClass.h"
#include "support/ScratchDir.h"

#ifndef _WIN32
#include <sndfile.h>
#endif

namespace {

using refhost::cli::AudioOutput;
using refhost::cli::Encoding;
using refhost::cli::EncodingBytes;
using refhost::cli::EncodingName;
using refhost::cli::OutputBackend;
using refhost::cli::OutputRequest;
using namespace outputtest;

// Decides which checks an encoding gets: floats are read back as doubles and compared by value,
// the others as integers at their own width.
bool IsFloat(Encoding encoding) { return encoding == Encoding::Float || encoding == Encoding::Double; }

// A sample that is not of the signal, with what an integer encoding of `bits` stores for it.
// Floats are given the same input as 16 bits are, and store it as it is.
struct Special {
    const char* What;
    // The amplitude to write. It takes the width because the rounding cases sit at fractions of a
    // step, and a step differs between 16, 24 and 32 bits.
    double (*Input)(int bits);
    int64_t (*Stored)(int bits);
    // Whether the writer must count the sample as clipped. The float encodings do not look at this
    // and must report no clipping at all, even for 1.5 or infinity.
    bool        Clipped;
};

// One step of a signed integer of `bits`, as an amplitude: 1/32768 for 16 bits. It is a power of
// two, so the half steps built from it below are exact doubles and really are ties.
double Step(int bits) { return std::ldexp(1.0, 1 - bits); }
// The highest value `bits` can hold, 32767 for 16; the lowest is -Top - 1. The shift is done in 64
// bits so that a width of 32 gives 2147483647 without overflow.
int64_t Top(int bits) { return (int64_t(1) << (bits - 1)) - 1; }

// A special's position here is also its frame number in the file, which is how the test finds what
// to expect. The rounding cases tell half-to-even from other rules: 0.5, 1.5 and 2.5 steps must
// give 0, 2 and 2, where rounding halves away from zero would give 1, 2 and 3. At the top of 16
// bits, 32767.4 rounds to 32767 and is not clipped, while 32767.5 goes to the even 32768, which
// does not fit, so it is stored as 32767 and counted.
const Special kSpecials[] = {
    {"-1.0 is the lowest value", [](int) { return -1.0; }, [](int bits) { return -Top(bits) - 1; }, false},
    {"+1.0 is one step too high", [](int) { return 1.0; }, Top, true},
    {"beyond +1", [](int) { return 1.5; }, Top, true},
    {"beyond -1", [](int) { return -1.5; }, [](int bits) { return -Top(bits) - 1; }, true},
    {"infinity", [](int) { return std::numeric_limits<double>::infinity(); }, Top, true},
    {"minus infinity", [](int) { return -std::numeric_limits<double>::infinity(); }, [](int bits) { return -Top(bits) - 1; }, true},
    {"NaN is stored as 0", [](int) { return std::numeric_limits<double>::quiet_NaN(); }, [](int) { return int64_t(0); }, true},
    {"half a step rounds to even, 0", [](int bits) { return 0.5 * Step(bits); }, [](int) { return int64_t(0); }, false},
    {"one and a half steps round to 2", [](int bits) { return 1.5 * Step(bits); }, [](int) { return int64_t(2); }, false},
    {"two and a half steps round to 2", [](int bits) { return 2.5 * Step(bits); }, [](int) { return int64_t(2); }, false},
    {"minus one and a half round to -2", [](int bits) { return -1.5 * Step(bits); }, [](int) { return int64_t(-2); }, false},
    {"just below the top rounds to it", [](int bits) { return (double(Top(bits)) + 0.4) * Step(bits); }, Top, false},
    {"half a step above the top rounds past it", [](int bits) { return (double(Top(bits)) + 0.5) * Step(bits); }, Top, true},
};

// What the writer itself reported, to be held against what the file turns out to contain. It stays
// empty when the output could not be opened.
struct Written {
    std::string Path;
    uint64_t    Clipped = 0;
    uint64_t    Frames = 0;
};

constexpr uint64_t kSignalFrames = 1000;
// Also the frame at which the signal starts: signal frame n lies at file frame kSpecialCount + n.
constexpr size_t kSpecialCount = sizeof kSpecials / sizeof kSpecials[0];

// The specials, one frame each, then the signal, in blocks of an odd length.
Written WriteSpecialsAndSignal(OutputBackend backend, const std::string& path, Encoding encoding, int channels)
{
    OutputRequest request;
    request.Path = path;
    request.Channels = channels;
    request.Rate = 48000;
    request.SampleEncoding = encoding;
    std::string reason;
    auto output = AudioOutput::Open(backend, request, &reason);
    // EXPECT and a return by hand, since gtest's ASSERT macros return without a value and so fit
    // only functions that return void.
    EXPECT_TRUE(output) << reason;
    if (!output)
        return {};
    const int bits = EncodingBytes(encoding) * 8;
    for (const Special& s : kSpecials) {
        // Each channel gets the same special. The floats have no step of their own and take the
        // 16-bit inputs, so half a step is 1/65536 for them.
        std::vector<double> frame(size_t(channels), s.Input(IsFloat(encoding) ? 16 : bits));
        EXPECT_TRUE(output->Write(frame.data(), 1, &reason)) << reason;
    }
    // 1000 frames in blocks of 333 make three full blocks and one of a single frame, after
    // thirteen writes of one frame each, so the block edges fall at uneven places.
    EXPECT_TRUE(WriteSignal(*output, channels, kSignalFrames, 333, &reason)) << reason;
    Written written{path, output->Clipped(), output->Frames()};
    EXPECT_TRUE(output->Commit(&reason)) << reason;
    return written;
}

// The stored samples of a file, as integers (integer encodings, at their own width) or as doubles.
struct ReadBack {
    int                  Channels = 0, Rate = 0;
    uint64_t             Frames = 0;
    // Interleaved as in the file: channel c of frame f is at f * Channels + c. IsFloat decides
    // which one of the two vectors is filled; the other stays empty.
    std::vector<int64_t> Integers;
    std::vector<double>  Floats;
};

ReadBack Read(const std::string& path, Encoding encoding)
{
    ReadBack back;
#ifndef _WIN32
    // Zeroed because libsndfile expects the format field to be 0 when it opens a file for reading,
    // unless the file is raw.
    SF_INFO info = {};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    // After a failure the empty ReadBack goes back, and the caller's ASSERT on the channel count
    // ends the test before a sample is indexed.
    EXPECT_TRUE(file) << sf_strerror(nullptr);
    if (!file)
        return back;
    back.Channels = info.channels;
    back.Rate = info.samplerate;
    back.Frames = uint64_t(info.frames);
    // sf_read_double and sf_read_int count single samples, not frames.
    const size_t count = size_t(info.frames) * size_t(info.channels);
    if (IsFloat(encoding)) {
        back.Floats.resize(count);
        EXPECT_EQ(sf_read_double(file, back.Floats.data(), sf_count_t(count)), sf_count_t(count));
    } else {
        // libsndfile hands integers of every width over in the top bits of 32.
        std::vector<int> top(count);
        EXPECT_EQ(sf_read_int(file, top.data(), sf_count_t(count)), sf_count_t(count));
        const int shift = 32 - EncodingBytes(encoding) * 8;
        for (int value : top) {
            // The bits below the stored width must be zero, or the file holds more than was asked
            // for. The shift is 16 for 16 bits and 8 for 24; for 32 it is 0, the mask is empty and
            // this cannot fail.
            EXPECT_EQ(value & ((1 << shift) - 1), 0);
            // The value is signed, so the shift keeps its sign: a 24-bit -1 arrives as -256 and
            // comes out as -1.
            back.Integers.push_back(int64_t(value) >> shift);
        }
    }
    sf_close(file);
#else
    const WavFile file = ReadWav(path);
    EXPECT_TRUE(file.Valid);
    back.Channels = file.Channels;
    back.Rate = int(file.Rate);
    // An incomplete last frame is not counted, and a block align of 0 gives no frames instead of a
    // division by zero.
    back.Frames = file.BlockAlign ? file.DataBytes / file.BlockAlign : 0;
    for (uint64_t i = 0; i < back.Frames * file.Channels; ++i) {
        if (IsFloat(encoding))
            back.Floats.push_back(StoredFloat(file, i));
        else
            back.Integers.push_back(StoredInteger(file, i));
    }
#endif
    return back;
}

// NaN is unequal to itself, so == alone would fail the NaN special. Infinities of the same sign do
// compare equal.
bool SameFloat(double a, double b) { return (std::isnan(a) && std::isnan(b)) || a == b; }

// Compares sample by sample with values computed again from kSpecials and the signal's formula, so
// no copy of the input is kept. The file name is the same for each combination, so a file is read
// before the next one replaces it.
TEST(OutputFormat, EveryEncodingAndChannelCountReadsBackExactly)
{
    testsupport::ScratchDir dir;
    for (OutputBackend backend : Backends())
        for (Encoding encoding : refhost::cli::OfferedEncodings())
            for (int channels : {1, 2, 6, 8}) {
                SCOPED_TRACE(std::string(BackendName(backend)) + ", " + EncodingName(encoding) + ", " +
                             std::to_string(channels) + " channels");
                const Written written = WriteSpecialsAndSignal(backend, dir.File("out.wav"), encoding, channels);
                const uint64_t frames = kSpecialCount + kSignalFrames;
                EXPECT_EQ(written.Frames, frames);
                const ReadBack back = Read(written.Path, encoding);
                // The channel and frame counts are ASSERTs because the loop below indexes the
                // samples by them; a wrong rate spoils nothing but its own check.
                ASSERT_EQ(back.Channels, channels);
                EXPECT_EQ(back.Rate, 48000);
                ASSERT_EQ(back.Frames, frames);
                const int bits = EncodingBytes(encoding) * 8;
                // Counted per sample, not per frame: seven of the specials clip, so an integer
                // file in 6 channels must report 42.
                uint64_t clipped = 0;
                for (size_t f = 0; f < frames; ++f)
                    for (int c = 0; c < channels; ++c) {
                        const size_t i = f * size_t(channels) + size_t(c);
                        const bool special = f < kSpecialCount;
                        const std::string where = special ? kSpecials[f].What : "frame " + std::to_string(f);
                        if (encoding == Encoding::Double) {
                            // Doubles must come back untouched, 1.5 and the infinities included.
                            const double want = special ? kSpecials[f].Input(16) : SignalSample(f - kSpecialCount, c);
                            ASSERT_TRUE(SameFloat(back.Floats[i], want)) << where << ": " << back.Floats[i];
                        } else if (encoding == Encoding::Float) {
                            // A special is rounded to float first, as the file stores it: 32767.4
                            // steps, for one, has no exact float. The signal needs no rounding,
                            // since a 16-bit value over 32768 fits a float exactly.
                            const double want = special ? double(float(kSpecials[f].Input(16))) : SignalSample(f - kSpecialCount, c);
                            ASSERT_TRUE(SameFloat(back.Floats[i], want)) << where << ": " << back.Floats[i];
                        } else {
                            // A wider encoding holds the 16-bit value in its top bits: 1 is stored
                            // as 256 in 24 bits and as 65536 in 32. It is multiplied, not shifted,
                            // because the value can be negative and shifting a negative number
                            // left is undefined before C++20.
                            const int64_t want = special ? kSpecials[f].Stored(bits)
                                                         : int64_t(SignalValue(f - kSpecialCount, c)) * (int64_t(1) << (bits - 16));
                            ASSERT_EQ(back.Integers[i], want) << where << ", channel " << c;
                            clipped += special && kSpecials[f].Clipped ? 1 : 0;
                        }
                    }
                EXPECT_EQ(written.Clipped, clipped);
            }
}

// The chunks of a file in their order. Where its peak chunk would have been larger than our
// reserved one, libsndfile keeps the difference as padding in front of the data.
std::vector<std::string> ChunkIds(const WavFile& file, OutputBackend backend)
{
    // Order() ends with the data, so padding in front of it is the last but one: fmt, JUNK, PAD,
    // data becomes fmt, JUNK, data. A PAD chunk from the own writer stays in the list and fails
    // the comparison.
    std::vector<std::string> ids = file.Order();
    if (backend == OutputBackend::Sndfile && ids.size() > 2 && ids[ids.size() - 2] == "PAD ")
        ids.erase(ids.end() - 2);
    return ids;
}

// A file's chunks but padding, and its samples, byte for byte.
std::vector<uint8_t> ChunksAndSamples(const WavFile& file)
{
    // The 12 bytes of the RIFF header are left out, since the size in them counts the padding too
    // and may differ between the writers.
    std::vector<uint8_t> bytes;
    for (const Chunk& chunk : file.Chunks)
        if (chunk.Id != "PAD ") {
            // Offset points at the chunk's body; the id and size are the 8 bytes before it and are
            // compared as well.
            const auto start = file.Bytes.begin() + std::ptrdiff_t(chunk.Offset - 8);
            // The data's length is taken from DataBytes, which ParseWav keeps within the file, so
            // the copy cannot run past its end. The pad byte after an odd chunk is not copied.
            const uint64_t length = chunk.Id == "data" ? 8 + file.DataBytes : 8 + chunk.Size;
            bytes.insert(bytes.end(), start, start + std::ptrdiff_t(length));
        }
    return bytes;
}

// The header of each shape, and (natively) both writers' chunks.
TEST(OutputFormat, TheHeaderFollowsTheWavRules)
{
    struct Case {
        Encoding Samples;
        int      Channels;
        // 1 is integer PCM, 3 is IEEE float, and 0xFFFE is the extensible format, which carries
        // the real code in its subformat.
        uint16_t Tag;        // of the format chunk
        uint16_t SubFormat;  // extensible only
        bool     Fact;
        // Speaker bits, compared only for the extensible format. 0x33 is front left and right with
        // back left and right; 0 assigns no speakers.
        uint32_t Mask;
    };
    // In this table the extensible format goes with more than two channels or with integers of 24
    // and 32 bits, and only files with tag 1 do without a fact chunk.
    const Case cases[] = {
        {Encoding::Pcm16, 1, 1, 0, false, 0},        {Encoding::Pcm16, 2, 1, 0, false, 0},
        {Encoding::Pcm16, 3, 0xFFFE, 1, true, 0},    {Encoding::Pcm16, 6, 0xFFFE, 1, true, 0x3F},
        {Encoding::Pcm24, 1, 0xFFFE, 1, true, 0x4},  {Encoding::Pcm24, 2, 0xFFFE, 1, true, 0x3},
        {Encoding::Pcm32, 8, 0xFFFE, 1, true, 0xFF}, {Encoding::Float, 1, 3, 0, true, 0},
        {Encoding::Float, 2, 3, 0, true, 0},         {Encoding::Float, 4, 0xFFFE, 3, true, 0x33},
        {Encoding::Double, 2, 3, 0, true, 0},        {Encoding::Double, 6, 0xFFFE, 3, true, 0x3F},
    };
    testsupport::ScratchDir dir;
    for (const Case& c : cases) {
        std::vector<std::vector<uint8_t>> files;
        for (OutputBackend backend : Backends()) {
            SCOPED_TRACE(std::string(BackendName(backend)) + ", " + EncodingName(c.Samples) + ", " +
                         std::to_string(c.Channels) + " channels");
            OutputRequest request{dir.File("h.wav"), c.Channels, 22050, c.Samples};
            std::string reason;
            auto output = AudioOutput::Open(backend, request, &reason);
            ASSERT_TRUE(output) << reason;
            // An odd frame count: 24 bits in one channel leave an odd data size.
            ASSERT_TRUE(WriteSignal(*output, c.Channels, 777, 100, &reason)) << reason;
            ASSERT_TRUE(output->Commit(&reason)) << reason;
            const WavFile file = ReadWav(request.Path);
            ASSERT_TRUE(file.Valid);
            const uint16_t bytes = uint16_t(EncodingBytes(c.Samples));
            std::vector<std::string> order{"fmt "};
            if (c.Fact)
                order.push_back("fact");
            // JUNK is the room kept for 64-bit sizes. These files are far too small to need it, so
            // it must still be there, in front of the data.
            order.insert(order.end(), {"JUNK", "data"});
            EXPECT_EQ(ChunkIds(file, backend), order);
            EXPECT_FALSE(file.Rf64);
            EXPECT_EQ(file.FormatTag, c.Tag);
            EXPECT_EQ(file.Chunks[0].Size, c.Tag == 0xFFFE ? 40u : 16u);
            EXPECT_EQ(file.Channels, c.Channels);
            EXPECT_EQ(file.Rate, 22050u);
            EXPECT_EQ(file.Bits, bytes * 8);
            EXPECT_EQ(file.BlockAlign, bytes * c.Channels);
            EXPECT_EQ(file.ByteRate, 22050u * bytes * uint32_t(c.Channels));
            if (c.Tag == 0xFFFE) {
                EXPECT_EQ(file.ValidBits, bytes * 8);
                EXPECT_EQ(file.SubFormat, c.SubFormat);
                EXPECT_EQ(file.ChannelMask, c.Mask);
            }
            EXPECT_EQ(file.HasFact, c.Fact);
            if (c.Fact) {
                EXPECT_EQ(file.FactFrames, 777u);
            }
            EXPECT_EQ(file.DataBytes, 777u * bytes * uint32_t(c.Channels));
            // 777 frames of 24-bit mono are 2331 bytes, an odd size, so one pad byte must follow.
            // It counts in the RIFF size below but not in the data size.
            EXPECT_EQ(file.Bytes.size(), file.DataOffset + file.DataBytes + (file.DataBytes & 1))
                << "nothing follows the data but its pad byte";
            // The RIFF size leaves out the 8 bytes of the RIFF id and of the size field itself.
            EXPECT_EQ(file.RiffSize, file.Bytes.size() - 8);
            files.push_back(ChunksAndSamples(file));
        }
        // Where only one writer is available there is nothing to compare.
        if (files.size() == 2) {
            EXPECT_TRUE(files[0] == files[1]) << "the two writers' chunks differ for " << EncodingName(c.Samples) << " in "
                                              << c.Channels << " channels";
        }
    }
}

// The plug-in reads what the command line writes: its reader takes the first chunk for the format.
TEST(OutputFormat, ThePluginsReaderTakesTheSixteenBitFiles)
{
    testsupport::ScratchDir dir;
    for (OutputBackend backend : Backends())
        for (int channels : {1, 2}) {
            SCOPED_TRACE(std::string(BackendName(backend)) + ", " + std::to_string(channels) + " channels");
            OutputRequest request{dir.File("p.wav"), channels, 44100, Encoding::Pcm16};
            std::string reason;
            auto output = AudioOutput::Open(backend, request, &reason);
            ASSERT_TRUE(output) << reason;
            ASSERT_TRUE(WriteSignal(*output, channels, 500, 64, &reason)) << reason;
            ASSERT_TRUE(output->Commit(&reason)) << reason;
            WavClass reader;
            WavInfo info;
            ASSERT_EQ(reader.Open(request.Path.c_str(), info), 0);
            EXPECT_EQ(info.FormatTag, 1);
            EXPECT_EQ(info.Channels, channels);
            EXPECT_EQ(info.SampleRate, 44100u);
            EXPECT_EQ(info.DataSize, 500u * 2u * uint32_t(channels));
            std::vector<int16_t> samples(size_t(500 * channels));
            // ReadBlock is asked for a number of samples and answers in bytes: 500 mono samples
            // must give 1000.
            EXPECT_EQ(reader.ReadBlock(samples.data(), uint32_t(samples.size())), int(samples.size() * 2));
            reader.Close();
            // 16 bits store the signal's values as they are, so they are compared with SignalValue
            // without scaling.
            for (size_t i = 0; i < samples.size(); ++i)
                ASSERT_EQ(samples[i], SignalValue(i / size_t(channels), int(i % size_t(channels)))) << i;
        }
}

// Past the limit of the 32-bit sizes (lowered here from 4 GiB), the same room holds RF64's
// 64-bit sizes and the samples stay where they are.
TEST(OutputFormat, PastTheRiffLimitTheFileBecomesRf64)
{
    struct Case {
        Encoding Samples;
        int      Channels;
    };
    // 40 frames are at most 960 bytes of samples in these shapes and 3001 frames at least 9003, so
    // the samples alone pass the limit of 4096 only in the longer take. The 24-bit mono take of
    // 3001 frames has an odd data size as well.
    const Case cases[] = {{Encoding::Pcm16, 2}, {Encoding::Float, 6}, {Encoding::Pcm24, 1}};
    testsupport::ScratchDir dir;
    refhost::cli::testhooks::SetRiffSizeLimit(4096);
    for (OutputBackend backend : Backends())
        for (const Case& c : cases)
            for (uint64_t frames : {uint64_t(40), uint64_t(3001)}) {
                SCOPED_TRACE(std::string(BackendName(backend)) + ", " + EncodingName(c.Samples) + ", " +
                             std::to_string(frames) + " frames");
                OutputRequest request{dir.File("big.wav"), c.Channels, 8000, c.Samples};
                std::string reason;
                auto output = AudioOutput::Open(backend, request, &reason);
                ASSERT_TRUE(output) << reason;
                ASSERT_TRUE(WriteSignal(*output, c.Channels, frames, 1000, &reason)) << reason;
                ASSERT_TRUE(output->Commit(&reason)) << reason;

                const WavFile file = ReadWav(request.Path);
                ASSERT_TRUE(file.Valid);
                const uint64_t dataBytes = frames * uint64_t(EncodingBytes(c.Samples)) * uint64_t(c.Channels);
                // The RIFF size expected without the pad byte: what precedes the samples, less the
                // first 8 bytes, plus the samples. A size of exactly 4096 still stays RIFF.
                const bool rf64 = file.DataOffset - 8 + dataBytes > 4096;
                ASSERT_EQ(file.Rf64, rf64);
                EXPECT_EQ(file.DataBytes, dataBytes);
                if (rf64) {
                    // ds64 must come first, ahead of fmt, and no JUNK may be left, because its
                    // room has gone to the 64-bit sizes.
                    std::vector<std::string> order{"ds64", "fmt "};
                    // Taken from the file itself, so this test does not judge whether a fact chunk
                    // belongs there; the header test does.
                    if (file.HasFact)
                        order.push_back("fact");
                    order.push_back("data");
                    EXPECT_EQ(ChunkIds(file, backend), order);
                    // All ones in a 32-bit size field send the reader to ds64 for the real size.
                    EXPECT_EQ(file.RiffSize, 0xFFFFFFFFu);
                    EXPECT_EQ(file.Chunks.back().Size, 0xFFFFFFFFu);
                    // This size includes the pad byte, while the data size below does not: they
                    // part for the 9003 bytes of 24-bit mono.
                    EXPECT_EQ(file.Ds64RiffSize, file.Bytes.size() - 8);
                    EXPECT_EQ(file.Ds64DataSize, dataBytes);
                    EXPECT_EQ(file.Ds64Frames, frames);
                }
#ifndef _WIN32
                SF_INFO info = {};
                SNDFILE* sound = sf_open(request.Path.c_str(), SFM_READ, &info);
                ASSERT_TRUE(sound) << sf_strerror(nullptr);
                // libsndfile reports an extensible header as WAVEX; of the shapes here, those with
                // six channels or 24 bits have one.
                EXPECT_EQ(info.format & SF_FORMAT_TYPEMASK, rf64 ? SF_FORMAT_RF64 : (c.Channels > 2 || c.Samples == Encoding::Pcm24) ? SF_FORMAT_WAVEX : SF_FORMAT_WAV);
                EXPECT_EQ(uint64_t(info.frames), frames);
                std::vector<double> samples(size_t(frames) * size_t(c.Channels));
                // libsndfile scales integers by a power of two into -1 to 1, so 16 and 24 bits
                // give exactly the SignalSample values, and floats come as stored.
                EXPECT_EQ(sf_read_double(sound, samples.data(), sf_count_t(samples.size())), sf_count_t(samples.size()));
                sf_close(sound);
                for (size_t i = 0; i < samples.size(); ++i)
                    ASSERT_EQ(samples[i], SignalSample(i / size_t(c.Channels), int(i % size_t(c.Channels)))) << i;
#endif
            }
    refhost::cli::testhooks::SetRiffSizeLimit(0);
}

} // namespace
