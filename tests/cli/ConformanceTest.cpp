// WAV files as other tools write them, and raw files of every type, played through tessaron-host:
// what comes out equals what libsndfile or sox decode from the same file, except what the plug-in's
// own rules leave out (a WAV file's last, partial block without loop; Integer8 read unsigned).

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sndfile.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "Cli.h"
#include "SndfileDecode.h"
#include "support/ScratchDir.h"
#include "support/WavBuilder.h"

namespace {

using clitest::Decoded;
using clitest::DecodeWithSndfile;

// The rate and channels go before -n, so that sox synthesises at the file's own rate.
int Sox(const std::string& arguments)
{
    return std::system(("sox -q " + arguments + " 2>&1").c_str());
}

struct Result {
    int status;
    std::string out, err;
};

Result Play(std::vector<std::string> args)
{
    std::ostringstream out, err;
    args.insert(args.begin(), "render");
    const int status = refhost::cli::Run(args, out, err);
    return {status, out.str(), err.str()};
}

void ExpectSameFrames(const Decoded& played, const Decoded& source, size_t frames, double offset = 0.0)
{
    ASSERT_EQ(played.channels, source.channels);
    ASSERT_EQ(played.samples.size(), frames * size_t(source.channels));
    for (size_t i = 0; i < played.samples.size(); ++i)
        ASSERT_EQ(played.samples[i] - offset, source.samples[i])
            << "frame " << i / size_t(source.channels) << " channel " << i % size_t(source.channels);
}

class Conformance : public ::testing::Test {
protected:
    testsupport::ScratchDir Dir;
    std::string File(const std::string& name) const { return Dir.File(name); }
};

// sox writes WAVE_FORMAT_EXTENSIBLE for more than two channels; libsndfile writes either form on
// request and a LIST chunk for its strings; the hand-made file has fact and LIST chunks ahead of its
// data.
TEST_F(Conformance, WavFilesOfOtherToolsPlayAsLibsndfileDecodesThem)
{
    constexpr int kBlock = 512;
    struct Case { std::string name; int channels; std::string how; };
    std::vector<Case> cases;
    for (int channels : {1, 2, 6, 8})
        cases.push_back({"sox-" + std::to_string(channels) + ".wav", channels, "sox"});
    cases.push_back({"sndfile-wavex-6.wav", 6, "sndfile-wavex"});
    cases.push_back({"sndfile-list-2.wav", 2, "sndfile-list"});
    cases.push_back({"chunks-3.wav", 3, "hand"});

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string input = File(c.name);
        const int frames = 4000 + 37 * c.channels; // not a whole number of blocks
        if (c.how == "sox") {
            ASSERT_EQ(Sox("-r 22050 -c " + std::to_string(c.channels) + " -n -b 16 " + input + " synth " +
                          std::to_string(frames) + "s sine 300-3000 sine 440 noise gain -1"), 0);
        } else if (c.how == "hand") {
            std::vector<int16_t> samples(size_t(frames) * 3);
            for (size_t i = 0; i < samples.size(); ++i)
                samples[i] = int16_t((i * 7919) % 65536 - 32768);
            testsupport::Bytes data;
            for (int16_t s : samples)
                testsupport::Put16(data, uint16_t(s));
            testsupport::Bytes fact;
            testsupport::Put32(fact, uint32_t(frames));
            testsupport::WriteBytes(input, testsupport::Riff({testsupport::Chunk("fmt ", testsupport::FormatBody(3, 22050, 16)),
                                                              testsupport::Chunk("fact", fact),
                                                              testsupport::Chunk("LIST", testsupport::Bytes(10, 'x')),
                                                              testsupport::Chunk("data", data)}));
        } else {
            SF_INFO info{};
            info.samplerate = 22050;
            info.channels = c.channels;
            info.format = (c.how == "sndfile-wavex" ? SF_FORMAT_WAVEX : SF_FORMAT_WAV) | SF_FORMAT_PCM_16;
            SNDFILE* out = sf_open(input.c_str(), SFM_WRITE, &info);
            ASSERT_NE(out, nullptr) << sf_strerror(nullptr);
            if (c.how == "sndfile-list")
                sf_set_string(out, SF_STR_COMMENT, "a LIST chunk before the data");
            std::vector<short> samples(size_t(frames) * size_t(c.channels));
            for (size_t i = 0; i < samples.size(); ++i)
                samples[i] = short((i * 104729) % 65536 - 32768);
            sf_writef_short(out, samples.data(), frames);
            sf_close(out);
        }
        const std::string output = File(c.name + ".out.wav");
        const Result r = Play({input, "--block", std::to_string(kBlock), "-o", output});
        ASSERT_EQ(r.status, 0) << r.err;
        const Decoded source = DecodeWithSndfile(input, 32768.0);
        ASSERT_EQ(source.channels, c.channels);
        const Decoded played = DecodeWithSndfile(output, 32768.0);
        EXPECT_EQ(played.rate, 22050);
        // Without loop the plug-in drops a WAV file's last, partial block.
        ExpectSameFrames(played, source, size_t(frames / kBlock * kBlock));
    }
}

// The plug-in skips a chunk by its stored size alone, so a chunk of odd size ahead of the data, with
// its pad byte, throws its walk one byte off: the tool names that rule instead of playing silence.
TEST_F(Conformance, AnOddSizedChunkAheadOfTheDataIsRefusedWithItsRule)
{
    const std::string input = File("odd.wav");
    testsupport::Bytes data(400, 0x11);
    testsupport::WriteBytes(input, testsupport::Riff({testsupport::Chunk("fmt ", testsupport::FormatBody(2, 8000, 16)),
                                                      testsupport::Chunk("odd ", testsupport::Bytes{1, 2, 3}), {0},
                                                      testsupport::Chunk("data", data)}));
    const Result r = Play({input, "-o", File("odd.out.wav")});
    EXPECT_EQ(r.status, 1);
    EXPECT_THAT(r.err, ::testing::HasSubstr("chunk \"odd \" has an odd size"));
    EXPECT_THAT(r.err, ::testing::HasSubstr("without its pad byte"));
}

// Raw files made by sox, decoded by sox into WAV files of the same width, against what the plug-in
// delivers into pcm32 (32-bit integers) or double (64-bit floats) outputs.
TEST_F(Conformance, RawFilesOfEveryTypePlayAsSoxDecodesThem)
{
    struct Case {
        const char* extension;
        const char* soxType;   // how sox writes and reads the raw samples
        std::vector<std::string> play; // the pins and device for an exact output
        const char* format;
        const char* soxOut;    // sox's decoding, of the same width
        double scale;          // of the decoded integers, to full scale
        double offset;         // the plug-in's rule that the decoding does not share
    };
    const Case cases[] = {
        {".i08", "-e unsigned -b 8", {"--adjust"}, "float", "-e floating-point -b 32", 1.0, 1.0},
        {".i16", "-e signed -b 16", {}, "pcm16", "-b 16", 32768.0, 0.0},
        {".i32", "-e signed -b 32", {"--device", "32"}, "pcm32", "-b 32", 2147483648.0, 0.0},
        {".i32", "-e signed -b 32", {"--pins", "vector-i32"}, "pcm32", "-b 32", 2147483648.0, 0.0},
        {".f32", "-e floating-point -b 32", {"--pins", "vector-f32"}, "float", "-e floating-point -b 32", 1.0, 0.0},
        {".f64", "-e floating-point -b 64", {}, "double", "-e floating-point -b 64", 1.0, 0.0},
        {".f64", "-e floating-point -b 64", {"--pins", "vector-f64"}, "double", "-e floating-point -b 64", 1.0, 0.0},
    };
    constexpr int kFrames = 3001;
    int n = 0;
    for (const Case& c : cases) {
        const std::string input = File("raw" + std::to_string(n) + c.extension);
        const std::string reference = File("raw" + std::to_string(n) + ".sox.wav");
        const std::string output = File("raw" + std::to_string(n) + ".out.wav");
        ++n;
        SCOPED_TRACE(input);
        ASSERT_EQ(Sox("-r 8000 -c 2 -n -t raw " + std::string(c.soxType) + " " + input + " synth " + std::to_string(kFrames) +
                      "s sine 100-2000 noise gain -2"), 0);
        ASSERT_EQ(Sox("-t raw -r 8000 -c 2 " + std::string(c.soxType) + " " + input + " " + c.soxOut + " " + reference), 0);
        std::vector<std::string> args{input, "--channels", "2", "--rate", "8000", "--block", "256", "--format", c.format, "-o", output};
        for (const std::string& a : c.play)
            args.insert(args.end() - 4, a);
        const Result r = Play(args);
        ASSERT_EQ(r.status, 0) << r.err;
        const bool integers = std::string(c.format).rfind("pcm", 0) == 0;
        const Decoded source = DecodeWithSndfile(reference, integers ? c.scale : 1.0);
        const Decoded played = DecodeWithSndfile(output, integers ? c.scale : 1.0);
        // Integer8 is read unsigned, 0 to 255, and not centred: one full scale above sox's reading.
        ExpectSameFrames(played, source, kFrames, c.offset);
    }
}

} // namespace
