// tessaron-host run in-process: what it plays into its output file, and that every mistake on its
// command line or with its files ends in one clear line and no output file.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "Cli.h"
#include "OutputReadBack.h"
#include "support/WavBuilder.h"

using ::testing::HasSubstr;
using ::testing::StartsWith;

namespace {

struct Result {
    int status;
    std::string out, err;
};

Result RunCli(std::vector<std::string> args)
{
    std::ostringstream out, err;
    const int status = refhost::cli::Run(args, out, err);
    return {status, out.str(), err.str()};
}

bool Exists(const std::string& path) { return std::filesystem::exists(path); }

void WriteAll(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!bytes.empty())
        std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
}

using testsupport::Put16;

std::vector<int16_t> Ramp(size_t samples)
{
    std::vector<int16_t> ramp(samples);
    for (size_t i = 0; i < samples; ++i)
        ramp[i] = int16_t(int(i * 37 % 65536) - 32768);
    return ramp;
}

std::vector<uint8_t> Bytes(const std::vector<int16_t>& samples)
{
    std::vector<uint8_t> bytes;
    for (int16_t s : samples)
        Put16(bytes, uint16_t(s));
    return bytes;
}

std::vector<uint8_t> Wav(const std::vector<int16_t>& samples, uint16_t channels, uint32_t rate)
{
    return testsupport::SimpleWav(channels, rate, samples);
}

// Files made for one test and removed after it.
class CliFiles : public ::testing::Test {
protected:
    void TearDown() override
    {
        for (const std::string& path : Made)
            std::remove(path.c_str());
        std::remove(Output.c_str());
        std::remove((Output + ".partial").c_str());
    }
    std::string Make(const std::string& name, const std::vector<uint8_t>& bytes)
    {
        const std::string path = std::filesystem::absolute(name).string();
        WriteAll(path, bytes);
        Made.push_back(path);
        return path;
    }
    std::vector<std::string> Made;
    // CTest runs each case in a process of its own, side by side: every case has its own output.
    const std::string Output = std::filesystem::absolute(
        std::string("cli-test-") + ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".wav").string();
};

TEST_F(CliFiles, MistakesEndInOneLineAndNoOutputFile)
{
    const std::string raw = Make("cli-test.i16", Bytes(Ramp(100)));
    const std::string unnamed = Make("cli-test.raw", Bytes(Ramp(100)));
    const std::string empty = Make("cli-test-empty.i16", {});
    const std::string notWav = Make("cli-test-bad.wav", Bytes(Ramp(100)));
    const std::string missing = std::filesystem::absolute("cli-test-missing.i16").string();
    const std::string capital = Make("cli-test-capital.WAV", Wav(Ramp(200), 2, 8000));
    const std::string bits24 = Make("cli-test-24.wav", testsupport::Riff({testsupport::Chunk("fmt ", testsupport::FormatBody(2, 8000, 24)),
                                                                         testsupport::Chunk("data", Bytes(Ramp(600)))}));
    struct Case { std::vector<std::string> args; int status; const char* says; };
    const Case cases[] = {
        {{"play", raw, "-o", Output, "--bogus"}, 2, "not expected: --bogus"},
        {{"play", raw, "-o", Output, "--channels", "9"}, 2, "--channels: Value 9 not in range 1 to 8"},
        {{"play", raw, "-o", Output, "--channels", "2x"}, 2, "--channels: Value 2x"},
        {{"play", raw, "-o", Output, "--block", "0"}, 2, "--block: Value 0 not in range 1 to 65536"},
        {{"play", raw, "-o", Output, "--block"}, 2, "--block: 1 required"},
        {{"play", raw, "-o", Output, "--format", "mp3"}, 2, "--format: mp3 not in"},
        {{"play", raw, "-o", Output, "--pins", "vector"}, 2, "not playbuffer, vector-T or scalar-T"},
        {{"play", raw, "-o", Output, "--rate", "-5"}, 2, "--rate"},
        {{"play", raw, "-o", Output, "--loop-seconds", "-1"}, 2, "--loop-seconds"},
        {{"play", raw, "-o", Output, "--speed", "2000"}, 2, "--speed"},
        {{"play", raw, "-o", Output, "--blocks", "3", "--loop-seconds", "1"}, 2, "--blocks excludes --loop-seconds"},
        {{"play", raw, "-o", Output, "--type", "mp3"}, 2, "--type: mp3 not in"},
        {{"play", raw, "-o", Output, "-b", "24", "--format", "float"}, 2, "excludes"},
        {{"play", unnamed, "-o", Output}, 2, "no type by the extension '.raw'"},
        {{"play", raw}, 2, "--output is required"},
        {{"play", "-o", Output}, 2, "file is required"},
        {{"play", raw, "extra", "-o", Output}, 2, "not expected: extra"},
        {{"frobnicate"}, 2, "unknown command 'frobnicate'"},
        {{"info", "--bogus"}, 2, "not expected: --bogus"},
        {{"play", missing, "-o", Output}, 1, "cannot read"},
        {{"play", empty, "-o", Output}, 1, "holds no complete frame"},
        // The plug-in's rules, named: the extension a type needs, case by case, and 16-bit WAV data.
        {{"play", unnamed, "-t", "i16", "-o", Output}, 1, "opens Integer16 files only by the extension .i16"},
        {{"play", capital, "-o", Output}, 2, "case-sensitive: '.WAV' is not '.wav'"},
        {{"play", capital, "-t", "wav", "-o", Output}, 1, "only by the extension .wav, compared case by case"},
        {{"play", bits24, "-o", Output}, 1, "16-bit samples only"},
        {{"play", notWav, "-o", Output}, 1, "is not a WAV file the plug-in reads: no RIFF header"},
        {{"play", notWav, "-o", Output, "--channels", "2"}, 2, "--channels is for raw files"},
        {{"play", raw, "-o", Output, "--module", missing}, 1, "cannot load"},
        {{"play", raw, "-o", std::filesystem::absolute("no-such-dir/out.wav").string()}, 1, "cannot write"},
    };
    for (const Case& c : cases) {
        std::string line;
        for (const auto& a : c.args)
            line += a + " ";
        SCOPED_TRACE(line);
        const Result r = RunCli(c.args);
        EXPECT_EQ(r.status, c.status);
        EXPECT_THAT(r.err, StartsWith("tessaron-host: "));
        EXPECT_THAT(r.err, HasSubstr(c.says));
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_FALSE(Exists(Output));
        EXPECT_FALSE(Exists(Output + ".partial"));
    }
}

TEST_F(CliFiles, InfoDescribesThePlugIn)
{
    const Result r = RunCli({"info"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_THAT(r.out, HasSubstr("name: Tessaron\n"));
    EXPECT_THAT(r.out, HasSubstr("value: 80\n"));
    EXPECT_THAT(r.out, HasSubstr("pin 0: \"Out 0 \" Play Buffer"));
    EXPECT_THAT(r.out, HasSubstr("pin 1: \"Out 1 \" Scalar|Integer 32bit, length 1, count 1"));
    EXPECT_THAT(r.out, HasSubstr("parameter 9: \"Position\" int32"));
    EXPECT_THAT(r.out, HasSubstr("\"Wave16\"=0"));
    EXPECT_EQ(r.err, "");
}

// A raw file of three channels played whole comes back sample for sample.
TEST_F(CliFiles, PlaysARawFileWholeIntoA16BitWav)
{
    const std::vector<int16_t> samples = Ramp(3 * 1000);
    const std::string input = Make("cli-test-three.i16", Bytes(samples));
    const Result r = RunCli({"play", input, "--channels", "3", "--block", "100", "--rate", "8000", "-o", Output});
    ASSERT_EQ(r.status, 0) << r.err;
    // Block 10 ends at the end of the file, block 11 reads nothing, block 12 meets the end.
    EXPECT_EQ(r.out, "status rose in block 12\n");
    const outputtest::WavFile wav = outputtest::ReadWav(Output);
    ASSERT_TRUE(wav.Valid);
    EXPECT_EQ(wav.Channels, 3);
    EXPECT_EQ(wav.Rate, 8000u);
    EXPECT_EQ(std::vector<uint8_t>(wav.Bytes.begin() + std::ptrdiff_t(wav.DataOffset), wav.Bytes.end()), Bytes(samples));
}

TEST_F(CliFiles, PlaysAWavFileAtItsOwnRateAndAsFloats)
{
    const std::vector<int16_t> samples = Ramp(2 * 250);
    const std::string input = Make("cli-test-two.wav", Wav(samples, 2, 22050));
    const Result r = RunCli({"play", input, "--block", "100", "--format", "float", "-o", Output});
    ASSERT_EQ(r.status, 0) << r.err;
    // Without Loop the block that meets the end is silent: the last partial block is dropped.
    EXPECT_EQ(r.out, "status rose in block 3\n");
    const outputtest::WavFile wav = outputtest::ReadWav(Output);
    ASSERT_TRUE(wav.Valid);
    EXPECT_EQ(wav.FormatTag, 3);
    EXPECT_EQ(wav.Rate, 22050u);
    EXPECT_EQ(wav.Bits, 32);
    EXPECT_TRUE(wav.HasFact); // a float file says how many frames it holds
    EXPECT_EQ(wav.FactFrames, 200u);
    ASSERT_EQ(wav.DataBytes, 2u * 200 * 4);
    for (size_t i = 0; i < 400; ++i)
        ASSERT_EQ(outputtest::StoredFloat(wav, i), double(float(samples[i]) / 32768.0f)) << i;
}

// The full scale follows the pins: vector pins are never adjusted, so a 16-bit file on float pins
// plays at its own width whatever the device; what does not fit the output is clipped and counted.
TEST_F(CliFiles, TheScaleFollowsThePinKindAndClippingIsCounted)
{
    const std::vector<int16_t> samples = Ramp(2 * 300);
    const std::string wide = Make("cli-test-wide.i32", [] {
        std::vector<uint8_t> bytes;
        for (int i = 0; i < 600; ++i)
            testsupport::Put32(bytes, uint32_t(i % 2 ? 0x7FFF0000 : -0x7FFF0000));
        return bytes;
    }());
    const std::string input = Make("cli-test-scale.wav", Wav(samples, 2, 8000));
    {
        const Result r = RunCli({"play", input, "--device", "32", "--pins", "vector-f32", "--block", "100", "--format", "float", "-o", Output});
        ASSERT_EQ(r.status, 0) << r.err;
        const outputtest::WavFile wav = outputtest::ReadWav(Output);
        ASSERT_TRUE(wav.Valid);
        for (size_t i = 0; i < 400; ++i) {
            const float value = float(outputtest::StoredFloat(wav, i));
            ASSERT_EQ(value, float(samples[i]) / 32768.0f) << i;
        }
    }
    {
        // A 32-bit file's samples on a 16-bit device's Play Buffer pins: the device would clip them.
        const Result r = RunCli({"play", wide, "--channels", "2", "--block", "100", "-o", Output});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_THAT(r.err, HasSubstr("warning: clipped 600 samples"));
        EXPECT_THAT(r.err, HasSubstr("--adjust"));
        const Result adjusted = RunCli({"play", wide, "--channels", "2", "--block", "100", "--adjust", "-o", Output});
        ASSERT_EQ(adjusted.status, 0) << adjusted.err;
        EXPECT_EQ(adjusted.err, "");
    }
}

// info FILE reports the plug-in's own view of the file: its probe's channels and data start, and
// what a run without loop leaves out at the block length.
TEST_F(CliFiles, InfoDescribesAFileAsThePlugInSeesIt)
{
    const std::string input = Make("cli-test-info.wav", Wav(Ramp(2 * 250), 2, 8000));
    const Result r = RunCli({"info", input, "--block", "100"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_THAT(r.out, HasSubstr("type: Wave16 (by its extension .wav)"));
    EXPECT_THAT(r.out, HasSubstr("plug-in status: FILE OPENED, plays"));
    EXPECT_THAT(r.out, HasSubstr("channels: 2 (the plug-in's probe)"));
    EXPECT_THAT(r.out, HasSubstr("data start: 44 bytes"));
    EXPECT_THAT(r.out, HasSubstr("frames: 250\n"));
    EXPECT_THAT(r.out, HasSubstr("duration: 0.031 s at 8000 Hz"));
    EXPECT_THAT(r.out, HasSubstr("dropped without loop: the last 50 frames"));

    const Result json = RunCli({"info", input, "--json"});
    ASSERT_EQ(json.status, 0) << json.err;
    EXPECT_THAT(json.out, HasSubstr("\"channels\":2,\"data_start\":44,"));
    EXPECT_EQ(std::count(json.out.begin(), json.out.end(), '\n'), 1);

    const std::string raw = Make("cli-test-info.i16", Bytes(Ramp(3 * 100 + 1)));
    const Result rawInfo = RunCli({"info", raw, "--channels", "3", "--rate", "100"});
    ASSERT_EQ(rawInfo.status, 0) << rawInfo.err;
    EXPECT_THAT(rawInfo.out, HasSubstr("frames: 100\n"));
    EXPECT_THAT(rawInfo.out, HasSubstr("dropped: the last 2 bytes make no whole frame"));
}

// An output that is there but no regular file is refused before anything plays, and keeps what it
// holds; a symbolic link is written through to its file and stays a link.
TEST_F(CliFiles, AnOutputThatIsNoFileIsRefusedAndALinkIsWrittenThrough)
{
    const std::string input = Make("cli-test-target.i16", Bytes(Ramp(100)));
    const std::string folder = Output + ".d";
    std::filesystem::create_directory(folder);
    Make(folder + "/kept", {1, 2, 3});
    const Result r = RunCli({"render", input, "-o", folder});
    EXPECT_EQ(r.status, 1);
    EXPECT_THAT(r.err, HasSubstr("is a directory"));
    EXPECT_TRUE(std::filesystem::is_directory(folder));
    EXPECT_TRUE(Exists(folder + "/kept"));
    EXPECT_EQ(r.out, "") << "nothing was played";
    std::filesystem::remove_all(folder);
#ifndef _WIN32
    const std::string link = Output + ".link";
    std::filesystem::create_symlink(Output, link);
    const Result linked = RunCli({"render", input, "--block", "100", "-o", link});
    ASSERT_EQ(linked.status, 0) << linked.err;
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(outputtest::ReadWav(Output).DataBytes, 200u);
    std::filesystem::remove(link);
#endif
}

// --json: every event and the result one JSON object per line; the samples to standard output move
// the results to stderr.
TEST_F(CliFiles, JsonResultsAreOneObjectPerLine)
{
    const std::string input = Make("cli-test-json.i16", Bytes(Ramp(100)));
    const Result r = RunCli({"--json", "render", input, "--block", "100", "-o", Output});
    ASSERT_EQ(r.status, 0) << r.err;
    std::string output; // as JSON writes it: a Windows path's backslashes escaped
    for (const char c : Output)
        output += c == '\\' ? std::string("\\\\") : std::string(1, c);
    EXPECT_EQ(r.out, "{\"event\":\"status_rose\",\"block\":3}\n"
                     "{\"event\":\"done\",\"output\":\"" + output + "\",\"frames\":100,\"channels\":1,\"rate\":44100,"
                     "\"seconds\":0.0022675736961451248,\"clipped\":0,\"status_rose\":[3]}\n");
    const Result bad = RunCli({"render", input, "--block", "100", "--module", "no-such-module", "-o", Output, "--json"});
    EXPECT_EQ(bad.status, 1);
    EXPECT_THAT(bad.err, StartsWith("{\"event\":\"error\",\"message\":\"cannot load"));
}

TEST_F(CliFiles, PlaysACountOfBlocksOrATimeWithLoop)
{
    const std::string input = Make("cli-test-one.i16", Bytes(Ramp(100)));
    struct Case { std::vector<std::string> extra; size_t frames; const char* out; };
    const Case cases[] = {
        {{"--blocks", "5"}, 500, "status rose in block 3\n"},
        {{"--loop-seconds", "0.25", "--rate", "1000"}, 250, "status rose in block 3\n"},
        {{"--pins", "vector-i16", "--blocks", "2"}, 200, ""},
        {{"--blocks", "4", "--rate", "8000", "--speed", "100"}, 400, "status rose in block 3\n"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args{"play", input, "--block", "100", "-o", Output};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        const Result r = RunCli(args);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(outputtest::ReadWav(Output).DataBytes, c.frames * 2);
    }
}

} // namespace
