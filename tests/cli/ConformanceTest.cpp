// WAV files as other tools write them, and raw files of every type, played through tessaron-host as
// a user runs it: what comes out equals what libsndfile or sox decode from the same file, except what
// the plug-in's own rules leave out (a WAV file's last, partial block without loop; Integer8 read
// unsigned).

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sndfile.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "HostRun.h"
#include "OutputReadBack.h"
#include "SndfileDecode.h"
#include "output/OutputTestHooks.h"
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

// Another tool, quietly; false when it fails or is not there.
bool Tool(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

clitest::HostRun Play(std::vector<std::string> args)
{
    args.insert(args.begin(), "render");
    return clitest::RunHost(args);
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
        const clitest::HostRun r = Play({input, "--block", std::to_string(kBlock), "-o", output});
        ASSERT_EQ(r.Status, 0) << r.Text;
        const Decoded source = DecodeWithSndfile(input, 32768.0);
        ASSERT_EQ(source.channels, c.channels);
        const Decoded played = DecodeWithSndfile(output, 32768.0);
        EXPECT_EQ(played.rate, 22050);
        // Without loop the plug-in drops a WAV file's last, partial block.
        ExpectSameFrames(played, source, size_t(frames / kBlock * kBlock));
    }
}

// Plays `input` at blocks of 512 frames and compares with libsndfile's decoding of it.
void ExpectPlaysAsLibsndfileDecodes(const std::string& input, int channels, const testsupport::ScratchDir& dir)
{
    constexpr int kBlock = 512;
    const std::string output = dir.File("played.wav");
    const clitest::HostRun r = Play({input, "--block", std::to_string(kBlock), "-o", output});
    ASSERT_EQ(r.Status, 0) << r.Text;
    const Decoded source = DecodeWithSndfile(input, 32768.0);
    ASSERT_EQ(source.channels, channels);
    const Decoded played = DecodeWithSndfile(output, 32768.0);
    EXPECT_EQ(played.rate, source.rate);
    const size_t frames = source.samples.size() / size_t(channels);
    ASSERT_GE(frames, size_t(kBlock));
    ExpectSameFrames(played, source, frames / kBlock * kBlock);
}

// Whether a chunk of odd size lies ahead of the data (as the fixture is meant to have).
bool HasOddChunk(const outputtest::WavFile& file)
{
    for (const outputtest::Chunk& chunk : file.Chunks)
        if (chunk.Id != "data" && (chunk.Size & 1))
            return true;
    return false;
}

// libsndfile's RF64 and its "bext" (which it rounds to an even size itself), RF64 from our own
// writer, a chunk ahead of "fmt ", and an odd chunk whose writer left its pad byte out (which
// libsndfile does not decode: it is held to the same samples behind a padded chunk).
TEST_F(Conformance, RiffLayoutsOfLibsndfileOurWriterAndOthersPlay)
{
    constexpr int kFrames = 3000 + 77;
    const auto sndfile = [&](const std::string& name, int format, int channels, const char* history) {
        const std::string path = File(name);
        SF_INFO info{};
        info.samplerate = 22050;
        info.channels = channels;
        info.format = format | SF_FORMAT_PCM_16;
        SNDFILE* out = sf_open(path.c_str(), SFM_WRITE, &info);
        EXPECT_NE(out, nullptr) << sf_strerror(nullptr);
        if (!out)
            return path;
        if (history) {
            SF_BROADCAST_INFO_VAR(256) bext{};
            bext.coding_history_size = uint32_t(std::strlen(history));
            std::memcpy(bext.coding_history, history, bext.coding_history_size);
            EXPECT_EQ(sf_command(out, SFC_SET_BROADCAST_INFO, &bext, sizeof bext), SF_TRUE);
        }
        std::vector<short> samples(size_t(kFrames) * size_t(channels));
        for (size_t i = 0; i < samples.size(); ++i)
            samples[i] = short((i * 104729) % 65536 - 32768);
        sf_writef_short(out, samples.data(), kFrames);
        sf_close(out);
        return path;
    };
    struct Case { std::string path; int channels; std::vector<std::string> order; };
    std::vector<Case> cases;
    cases.push_back({sndfile("sndfile-rf64.wav", SF_FORMAT_RF64, 2, nullptr), 2, {}});
    cases.push_back({sndfile("sndfile-bext.wav", SF_FORMAT_WAV, 2, "A=PCM,F=22050,W=16,M=stereo,T=test"), 2, {}});
    {
        // Our own writer turns a file RF64 past its limit: 4 KiB here instead of 4 GiB.
        refhost::cli::testhooks::SetRiffSizeLimit(4096);
        refhost::cli::OutputRequest request{File("own-rf64.wav"), 3, 22050, refhost::cli::Encoding::Pcm16};
        std::string reason;
        auto output = refhost::cli::AudioOutput::Open(refhost::cli::OutputBackend::OwnWriter, request, &reason);
        ASSERT_TRUE(output) << reason;
        ASSERT_TRUE(outputtest::WriteSignal(*output, 3, kFrames, 1000, &reason)) << reason;
        ASSERT_TRUE(output->Commit(&reason)) << reason;
        refhost::cli::testhooks::SetRiffSizeLimit(0);
        cases.push_back({request.Path, 3, {"ds64", "fmt ", "fact", "data"}});
    }
    {
        using namespace testsupport;
        Bytes data;
        for (int i = 0; i < kFrames * 2; ++i)
            Put16(data, uint16_t(i * 7919));
        Bytes bext(603, ' ');
        WriteBytes(File("bext-first.wav"), Riff({Chunk("bext", bext), {0}, Chunk("fmt ", FormatBody(2, 22050, 16)), Chunk("data", data)}));
        cases.push_back({File("bext-first.wav"), 2, {"bext", "fmt ", "data"}});
        WriteBytes(File("pad-left-out.wav"),
                   Riff({Chunk("fmt ", FormatBody(2, 22050, 16)), Chunk("LIST", Bytes(13, 'i')), Chunk("data", data)}));
        const std::string played = File("pad-left-out.out.wav");
        const clitest::HostRun r = Play({File("pad-left-out.wav"), "--block", "512", "-o", played});
        ASSERT_EQ(r.Status, 0) << r.Text;
        ExpectSameFrames(DecodeWithSndfile(played, 32768.0), DecodeWithSndfile(File("bext-first.wav"), 32768.0), kFrames / 512 * 512);
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        if (!c.order.empty()) {
            EXPECT_EQ(outputtest::ReadWav(c.path).Order(), c.order);
        }
        ExpectPlaysAsLibsndfileDecodes(c.path, c.channels, Dir);
    }
    EXPECT_TRUE(outputtest::ReadWav(cases[0].path).Rf64);
}

// ffmpeg: its LIST after the format, JUNK first ("-rf64 auto"), RF64 ("-rf64 always"), a "bext" of
// odd size ("-write_bext 1" with a coding history of even length), 6 and 8 channels, and its header
// on a pipe (sizes unknown).
TEST_F(Conformance, FilesOfFfmpegPlay)
{
    if (!Tool("ffmpeg -version"))
        GTEST_SKIP() << "ffmpeg is not installed (scripts/install-deps native installs it)";
    const auto ffmpeg = [&](const std::string& name, int channels, const std::string& options) {
        const std::string path = File(name);
        const std::string command = "ffmpeg -nostdin -loglevel error -y -f lavfi -i sine=f=440:d=0.4:r=22050 -f lavfi "
                                    "-i anoisesrc=d=0.4:r=22050 -filter_complex amerge=inputs=2 -ac " +
                                    std::to_string(channels) + " -c:a pcm_s16le " + options;
        // "-" writes to standard output, a pipe: ffmpeg cannot go back to fill the sizes in.
        const bool piped = options.size() >= 2 && options.compare(options.size() - 2, 2, " -") == 0;
        EXPECT_TRUE(Tool(piped ? "(" + command + " | cat > " + path + ")" : command + " " + path)) << command;
        return path;
    };
    struct Case { std::string path; int channels; std::string first; bool odd; };
    std::vector<Case> cases{
        {ffmpeg("ff-plain.wav", 2, ""), 2, "fmt ", false},
        {ffmpeg("ff-junk.wav", 2, "-rf64 auto"), 2, "JUNK", false},
        {ffmpeg("ff-rf64.wav", 2, "-rf64 always"), 2, "ds64", false},
        {ffmpeg("ff-bext.wav", 2, "-write_bext 1 -metadata coding_history=AB"), 2, "fmt ", true},
        {ffmpeg("ff-six.wav", 6, ""), 6, "fmt ", false},
        {ffmpeg("ff-eight.wav", 8, ""), 8, "fmt ", false},
        {ffmpeg("ff-pipe.wav", 1, "-f wav -"), 1, "fmt ", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const outputtest::WavFile file = outputtest::ReadWav(c.path);
        ASSERT_FALSE(file.Chunks.empty());
        EXPECT_EQ(file.Chunks[0].Id, c.first);
        EXPECT_EQ(HasOddChunk(file), c.odd);
        if (c.path == File("ff-pipe.wav")) {
            EXPECT_EQ(file.Chunks.back().Size, 0xFFFFFFFFu) << "a streamed header leaves the size open";
        }
        ExpectPlaysAsLibsndfileDecodes(c.path, c.channels, Dir);
    }
}

// flac's round trip that keeps the foreign chunks: a file with odd chunks (padded) ahead of its data
// and behind it comes back with them.
TEST_F(Conformance, AFlacRoundTripWithItsForeignChunksPlays)
{
    if (!Tool("flac --version"))
        GTEST_SKIP() << "flac is not installed (scripts/install-deps native installs it)";
    using namespace testsupport;
    Bytes data;
    for (int i = 0; i < 4000 * 2; ++i)
        Put16(data, uint16_t(i * 7919));
    const std::string source = File("odd-chunks.wav"), flac = File("odd-chunks.flac"), back = File("flac-back.wav");
    WriteBytes(source, Riff({Chunk("fmt ", FormatBody(2, 22050, 16)), Chunk("bext", Bytes(605, ' ')), {0},
                             Chunk("LIST", Bytes(27, 'i')), {0}, Chunk("data", data), Chunk("id3 ", Bytes(11, 3)), {0}}));
    ASSERT_TRUE(Tool("flac -s -f --keep-foreign-metadata " + source + " -o " + flac));
    ASSERT_TRUE(Tool("flac -s -f -d --keep-foreign-metadata " + flac + " -o " + back));
    EXPECT_EQ(outputtest::ReadWav(back).Order(), (std::vector<std::string>{"fmt ", "bext", "LIST", "data"}));
    EXPECT_TRUE(HasOddChunk(outputtest::ReadWav(back)));
    ExpectPlaysAsLibsndfileDecodes(back, 2, Dir);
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
        const clitest::HostRun r = Play(args);
        ASSERT_EQ(r.Status, 0) << r.Text;
        const bool integers = std::string(c.format).rfind("pcm", 0) == 0;
        const Decoded source = DecodeWithSndfile(reference, integers ? c.scale : 1.0);
        const Decoded played = DecodeWithSndfile(output, integers ? c.scale : 1.0);
        // Integer8 is read unsigned, 0 to 255, and not centred: one full scale above sox's reading.
        ExpectSameFrames(played, source, kFrames, c.offset);
    }
}

} // namespace
