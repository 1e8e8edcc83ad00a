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
#include "support/WavBuilder.h"

using ::testing::HasSubstr;
using ::testing::StartsWith;

namespace {

// What one run leaves behind: the exit status and the text of its two streams, kept apart so that
// a test can require one to be empty while it checks the other.
struct Result {
    int status;
    std::string out, err;
};

// Calls the command line's entry point directly with string streams, so no child process is
// started. The arguments begin with the command itself ("play", "info"), with no program name
// ahead of it.
Result RunCli(std::vector<std::string> args)
{
    std::ostringstream out, err;
    const int status = refhost::cli::Run(args, out, err);
    return {status, out.str(), err.str()};
}

bool Exists(const std::string& path) { return std::filesystem::exists(path); }

// A file that cannot be opened comes back as an empty vector, the same as an empty file. A test
// that compares the result with expected bytes, or with a size, then fails on the comparison.
std::vector<uint8_t> ReadAll(const std::string& path)
{
    std::vector<uint8_t> bytes;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return bytes;
    uint8_t buffer[4096];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        bytes.insert(bytes.end(), buffer, buffer + got);
    std::fclose(file);
    return bytes;
}

void WriteAll(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    // An empty vector may hand out a null data pointer, so the write is skipped. The file has been
    // created by then and stays at zero bytes, which is what the empty-input case needs.
    if (!bytes.empty())
        std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
}

using testsupport::Put16;

// Steps of 37 through the 16-bit range from the bottom: -32768, -32731, -32694 and so on. Sample
// 1771 is 32759 and sample 1772 wraps to -32740. As 37 is odd, no value recurs within 65536
// samples, so a lost, repeated or swapped sample shows in a comparison.
std::vector<int16_t> Ramp(size_t samples)
{
    std::vector<int16_t> ramp(samples);
    for (size_t i = 0; i < samples; ++i)
        ramp[i] = int16_t(int(i * 37 % 65536) - 32768);
    return ramp;
}

// The samples as a raw file holds them, two bytes each and no header. The cast to unsigned keeps
// the bit pattern of negative samples.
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
    // Runs after a failed ASSERT too, so a broken case leaves no files for the next run. Removing
    // a path that does not exist merely returns an error, which is ignored: many cases never
    // produce an output.
    void TearDown() override
    {
        for (const std::string& path : Made)
            std::remove(path.c_str());
        std::remove(Output.c_str());
        std::remove((Output + ".partial").c_str());
    }
    // Writes an input file and notes it for TearDown. Unlike Output, the name is not derived from
    // the test, so tests that may run side by side must each pass names of their own.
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
    // The same bytes as the .i16 file: only the extension differs, and it does not tell the sample
    // type.
    const std::string unnamed = Make("cli-test.raw", Bytes(Ramp(100)));
    const std::string empty = Make("cli-test-empty.i16", {});
    const std::string notWav = Make("cli-test-bad.wav", Bytes(Ramp(100)));
    // Never created. It serves both as an input that cannot be read and as a module that cannot be
    // loaded.
    const std::string missing = std::filesystem::absolute("cli-test-missing.i16").string();
    struct Case { std::vector<std::string> args; int status; const char* says; };
    // Status 2 stands for a mistake in the command line itself, 1 for a well-formed command whose
    // input, module or output file fails.
    const Case cases[] = {
        {{"play", raw, "-o", Output, "--bogus"}, 2, "unknown option --bogus"},
        {{"play", raw, "-o", Output, "--channels", "9"}, 2, "is not a channel count from 1 to 8"},
        {{"play", raw, "-o", Output, "--channels", "2x"}, 2, "is not a channel count"},
        {{"play", raw, "-o", Output, "--block", "0"}, 2, "is not a block length"},
        {{"play", raw, "-o", Output, "--block"}, 2, "needs a value"},
        {{"play", raw, "-o", Output, "--format", "mp3"}, 2, "is not pcm16 or float32"},
        {{"play", raw, "-o", Output, "--pins", "vector"}, 2, "is not playbuffer"},
        {{"play", raw, "-o", Output, "--rate", "-5"}, 2, "is not a sample rate"},
        {{"play", raw, "-o", Output, "--loop-seconds", "0"}, 2, "is not a duration"},
        {{"play", raw, "-o", Output, "--speed", "0"}, 2, "is not a speed"},
        {{"play", raw, "-o", Output, "--blocks", "3", "--loop-seconds", "1"}, 2, "exclude each other"},
        {{"play", raw, "-o", Output, "--type", "mp3"}, 2, "is not one of wav"},
        {{"play", unnamed, "-o", Output}, 2, "give --type"},
        {{"play", raw}, 2, "needs an output file"},
        {{"play", "-o", Output}, 2, "needs a sample file"},
        {{"play", raw, "extra", "-o", Output}, 2, "unexpected argument 'extra'"},
        {{"frobnicate"}, 2, "unknown command 'frobnicate'"},
        {{"info", "--bogus"}, 2, "unknown option --bogus"},
        {{"play", missing, "-o", Output}, 1, "cannot read"},
        {{"play", empty, "-o", Output}, 1, "holds no complete frame"},
        {{"play", notWav, "-o", Output}, 1, "is not a 16-bit PCM WAV file"},
        {{"play", notWav, "-o", Output, "--channels", "2"}, 2, "--channels is for raw files"},
        {{"play", raw, "-o", Output, "--module", missing}, 1, "cannot load"},
        {{"play", raw, "-o", std::filesystem::absolute("no-such-dir/out.wav").string()}, 1, "cannot write"},
    };
    for (const Case& c : cases) {
        std::string line;
        for (const auto& a : c.args)
            line += a + " ";
        // The checks below are EXPECTs, so the loop goes on after a failure; the trace tells which
        // command line failed.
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
    // Compared byte for byte, header included: 1000 frames in ten blocks of 100, with nothing
    // added for the blocks after the end.
    EXPECT_EQ(ReadAll(Output), Wav(samples, 3, 8000));
    EXPECT_FALSE(Exists(Output + ".partial"));
}

TEST_F(CliFiles, PlaysAWavFileAtItsOwnRateAndAsFloats)
{
    // 250 frames: two whole blocks of 100, and 50 frames that do not fill the third.
    const std::vector<int16_t> samples = Ramp(2 * 250);
    const std::string input = Make("cli-test-two.wav", Wav(samples, 2, 22050));
    const Result r = RunCli({"play", input, "--block", "100", "--format", "float32", "-o", Output});
    ASSERT_EQ(r.status, 0) << r.err;
    // Without Loop the block that meets the end is silent: the last partial block is dropped.
    EXPECT_EQ(r.out, "status rose in block 3\n");
    const std::vector<uint8_t> wav = ReadAll(Output);
    // 44 header bytes, then 200 frames of two channels at 4 bytes: 1644 in all. An ASSERT, because
    // the reads below index into the vector.
    ASSERT_EQ(wav.size(), 44u + 2 * 200 * 4);
    uint32_t rate;
    uint16_t tag, bits;
    std::memcpy(&tag, &wav[20], 2);
    std::memcpy(&rate, &wav[24], 4);
    std::memcpy(&bits, &wav[34], 2);
    // Format tag 3 is IEEE float in a WAV header.
    EXPECT_EQ(tag, 3);
    EXPECT_EQ(rate, 22050u);
    EXPECT_EQ(bits, 32);
    for (size_t i = 0; i < 400; ++i) {
        float value;
        std::memcpy(&value, &wav[44 + 4 * i], 4);
        // Exact equality holds: a 16-bit integer fits a float's significand and dividing by a
        // power of two does not round. The first sample, -32768, becomes -1.0.
        ASSERT_EQ(value, float(samples[i]) / 32768.0f) << i;
    }
}

TEST_F(CliFiles, PlaysACountOfBlocksOrATimeWithLoop)
{
    // 100 mono frames, exactly one block of the length used below, so any longer output has to go
    // past the end of the file.
    const std::string input = Make("cli-test-one.i16", Bytes(Ramp(100)));
    struct Case { std::vector<std::string> extra; size_t frames; const char* out; };
    // The frames expected are blocks times 100, or seconds times rate: 0.25 s at 1000 Hz is 250,
    // so the third block is written only in part. The status rises in block 3, hence the run of
    // two blocks prints nothing. The speed leaves the frame count alone.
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
        // Checks the length only: 2 bytes a frame after the 44-byte header, so 500 frames make
        // 1044 bytes.
        EXPECT_EQ(ReadAll(Output).size(), 44 + c.frames * 2);
    }
}

} // namespace
