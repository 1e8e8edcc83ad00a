// One verdict on a file, through the executable as a user runs it: info and render agree on whether
// a file plays, info exits 1 with the rule for one that does not and counts its frames at the
// file's own sample width, a bare name gets its type's extension, and nothing that is not a
// regular file is opened for a blocking read.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "HostRun.h"
#include "OutputReadBack.h"
#include "support/ScratchDir.h"
#include "support/WavBuilder.h"

using ::testing::HasSubstr;
using ::testing::Not;
using namespace testsupport;

namespace {

using clitest::RunHost;

Bytes Frames16(uint64_t frames, int channels)
{
    Bytes b;
    for (uint64_t i = 0; i < frames * uint64_t(channels); ++i)
        Put16(b, uint16_t(i * 97));
    return b;
}

Bytes Raw16(size_t samples) { return Frames16(samples, 1); }

class FileVerdict : public ::testing::Test {
protected:
    ScratchDir Dir;
    std::string Make(const std::string& name, const Bytes& bytes) const
    {
        const std::string path = Dir.File(name);
        WriteBytes(path, bytes);
        return path;
    }
};

TEST_F(FileVerdict, InfoAndRenderAgreeOnEveryFile)
{
    const Bytes fmt2 = Chunk("fmt ", FormatBody(2, 8000, 16));
    Bytes rifx = Riff({fmt2, Chunk("data", Frames16(300, 2))});
    std::memcpy(rifx.data(), "RIFX", 4);
    Bytes truncated = Riff({fmt2, Chunk("data", Frames16(250, 2), 4000)});
    const uint64_t huge = (uint64_t(5) << 30) + 12;
    struct Case {
        const char* name;
        Bytes file;
        int status;          // of info, and of render
        std::string says;    // in info's text
        uint64_t frames;     // info's count, at the file's own width
    };
    const Case cases[] = {
        {"plain.wav", Riff({fmt2, Chunk("data", Frames16(300, 2))}), 0, "FILE OPENED, plays", 300},
        {"junk-first.wav", Riff({Chunk("JUNK", Bytes(28, 0)), fmt2, Chunk("data", Frames16(300, 2))}), 0, "plays", 300},
        {"list-first-odd.wav", Riff({Chunk("LIST", Bytes(5, 'i')), {0}, fmt2, Chunk("data", Frames16(300, 2))}), 0, "plays", 300},
        {"rf64.wav", WideRiff("RF64", {Chunk("ds64", Ds64Body(0, 1200, 300)), fmt2, Chunk("data", Frames16(300, 2), 0xFFFFFFFFu)}),
         0, "header: RF64", 300},
        {"streamed.wav", Riff({fmt2, Chunk("data", Frames16(300, 2), 0xFFFFFFFFu)}), 0, "a streamed header", 300},
        {"truncated.wav", truncated, 0, "truncated: 250 frames present of the 1000 its header claims", 250},
        {"rf64-truncated.wav", WideRiff("BW64", {Chunk("ds64", Ds64Body(0, huge, 0)), fmt2, Chunk("data", Frames16(250, 2), 0xFFFFFFFFu)}),
         0, "truncated: 250 frames present of the " + std::to_string(huge / 4), 250},
        {"24bit.wav", Riff({Chunk("fmt ", FormatBody(2, 8000, 24)), Chunk("data", Bytes(54441 * 6, 1))}), 1,
         "does not play: the plug-in plays WAV data of 16-bit samples only, and", 54441},
        {"8bit.wav", Riff({Chunk("fmt ", FormatBody(1, 8000, 8)), Chunk("data", Bytes(777, 0x80))}), 1, "holds 8-bit samples", 777},
        {"nine.wav", Riff({Chunk("fmt ", FormatBody(9, 8000, 16)), Chunk("data", Frames16(10, 9))}), 1, "at most 8 channels", 10},
        // The plug-in opens it (its empty data chunk ends the file), and there is nothing to play.
        {"empty-data.wav", Riff({fmt2, Chunk("data", {})}), 1, "is empty: it holds no complete frame", 0},
        {"rifx.wav", rifx, 1, "plug-in's status line: Refused : big-endian RIFX", 0},
        {"format-after.wav", Riff({Chunk("data", Frames16(30, 2)), fmt2}), 1, "no \"fmt \" chunk before the data", 0},
        {"empty.i16", {}, 1, "is empty", 0},
        {"odd.i16", Bytes(3, 7), 0, "dropped: the last 1 bytes make no whole frame", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = Make(c.name, c.file);
        const clitest::HostRun info = RunHost({"info", path, "--block", "100"});
        EXPECT_EQ(info.Status, c.status) << info.Text;
        EXPECT_THAT(info.Text, HasSubstr(c.says));
        EXPECT_THAT(info.Text, HasSubstr("\nframes: " + std::to_string(c.frames) + "\n"));
        if (c.status != 0) {
            EXPECT_THAT(info.Text, HasSubstr("does not play"));
        }
        const clitest::HostRun frames = RunHost({"info", "-s", path});
        EXPECT_EQ(frames.Status, c.status);
        EXPECT_THAT("\n" + frames.Text, HasSubstr("\n" + std::to_string(c.frames) + "\n"));

        // render takes the same verdict: it plays what info calls playable, and only that.
        const std::string output = Dir.File(std::string(c.name) + ".out.wav");
        const clitest::HostRun render = RunHost({"render", path, "--block", "100", "-o", output});
        EXPECT_EQ(render.Status, c.status) << render.Text;
        if (c.status == 0) {
            // Without loop the last, partial block of a WAV file is dropped.
            const bool wav = std::string(c.name).find(".wav") != std::string::npos;
            const uint64_t played = wav ? c.frames / 100 * 100 : c.frames;
            EXPECT_EQ(outputtest::ReadWav(output).DataBytes, played * (wav ? 4 : 2));
        } else {
            // The same rule, word for word.
            const size_t rule = info.Text.find("does not play: ");
            ASSERT_NE(rule, std::string::npos);
            const size_t end = info.Text.find('\n', rule);
            EXPECT_THAT(render.Text, HasSubstr(info.Text.substr(rule + 15, end - rule - 15)));
        }
    }
}

// With only only/tone.i16 present, "only/tone" of type i16 plays: the plug-in adds the extension.
TEST_F(FileVerdict, ABareNameGetsItsTypesExtension)
{
    const std::string path = Make("only/tone.i16", Raw16(500));
    const std::string bare = path.substr(0, path.size() - 4);
    const std::string output = Dir.File("tone.wav");
    const clitest::HostRun render = RunHost({"render", bare, "-t", "i16", "--block", "100", "-o", output});
    ASSERT_EQ(render.Status, 0) << render.Text;
    EXPECT_EQ(outputtest::ReadWav(output).DataBytes, 1000u);
    const clitest::HostRun info = RunHost({"info", bare, "-t", "i16"});
    EXPECT_EQ(info.Status, 0) << info.Text;
    EXPECT_THAT(info.Text, HasSubstr("(the plug-in adds .i16 to a name without an extension)"));
    const clitest::HostRun missing = RunHost({"info", bare, "-t", "i32"});
    EXPECT_EQ(missing.Status, 1);
    EXPECT_THAT(missing.Text, HasSubstr("tone.i32': "));
}

// soxi's fields, one line per file; several files; -q leaves only the failure and the status.
TEST_F(FileVerdict, InfoPrintsOneFieldPerFileAndIsQuietWithQ)
{
    const std::string wav = Make("a.wav", SimpleWav(2, 8000, std::vector<int16_t>(600, 5)));
    const std::string raw = Make("b.i16", Raw16(300));
    const std::string wide = Make("c.wav", Riff({Chunk("fmt ", FormatBody(1, 48000, 24)), Chunk("data", Bytes(30, 0))}));
    struct Case { std::vector<std::string> args; int status; std::string out; };
    const Case cases[] = {
        {{"-c", wav, raw, "--channels", "3"}, 0, "2\n3\n"},
        {{"-r", wav, raw}, 0, "8000\n44100\n"},
        {{"-s", wav, raw, "--channels", "3"}, 0, "300\n100\n"},
        {{"-b", wav}, 0, "16\n"},
        {{"-b", wide}, 1, "24\n"},
        {{"-D", wav, raw, "--rate", "100"}, 0, "0.037500\n3.000000\n"},
        {{"-q", wav, raw}, 0, ""},
        {{"-q", wide}, 1, "tessaron-host: '" + wide + "' does not play: the plug-in plays WAV data of 16-bit samples only"},
        {{"-c", "-s", wav}, 2, "excludes"},
        {{"-c"}, 2, "-c prints a field of a file"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args{"info"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        SCOPED_TRACE(c.args[0]);
        const clitest::HostRun run = RunHost(args);
        EXPECT_EQ(run.Status, c.status) << run.Text;
        if (c.status == 0) {
            EXPECT_EQ(run.Text, c.out);
        } else {
            EXPECT_THAT(run.Text, HasSubstr(c.out));
        }
    }
    // Two descriptions, and Adjust as the plug-in has it: offered for a 16-bit file on a 32-bit
    // device only.
    const clitest::HostRun both = RunHost({"info", wav, raw, "--adjust", "--device", "32"});
    EXPECT_EQ(both.Status, 0) << both.Text;
    EXPECT_THAT(both.Text, HasSubstr("file: " + wav + "\n"));
    EXPECT_THAT(both.Text, HasSubstr("\n\nfile: " + raw + "\n"));
    EXPECT_THAT(both.Text, HasSubstr("adjust bits: on\n"));
    EXPECT_THAT(RunHost({"info", raw, "--adjust"}).Text, HasSubstr("adjust bits: off (not available"));
}

#ifndef _WIN32
// A FIFO or a device is refused before it is opened for a blocking read: the commands end at once,
// though no writer ever comes.
TEST_F(FileVerdict, AFifoOrADeviceIsRefusedWithoutBlocking)
{
    const std::string fifo = Dir.File("pipe.wav");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // Named as the plug-in would open them (a name without an extension gets its type's).
    const std::string null = Dir.File("null.i16"), zero = Dir.File("zero.i16");
    ASSERT_EQ(symlink("/dev/null", null.c_str()), 0);
    ASSERT_EQ(symlink("/dev/zero", zero.c_str()), 0);
    const std::string output = Dir.File("out.wav");
    struct Case { std::vector<std::string> args; int status; const char* says; };
    const Case cases[] = {
        {{"info", fifo}, 1, "it is a FIFO; the plug-in plays regular files only"},
        {{"render", fifo, "-o", output}, 1, "it is a FIFO"},
        {{"info", null}, 1, "it is a character device"},
        {{"render", zero, "-o", output}, 1, "it is a character device"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.args[1]);
        const clitest::HostRun run = RunHost(c.args, 60);
        EXPECT_EQ(run.Status, c.status) << run.Text;
        EXPECT_THAT(run.Text, HasSubstr(c.says));
    }
    // The script of a JACK run (where the build has JACK) is read before any server is asked.
    const clitest::HostRun jack = RunHost({"jack", Make("x.wav", SimpleWav(1, 8000, {1, 2})), "--script", fifo}, 60);
    if (jack.Text.find("unknown command") == std::string::npos) {
        EXPECT_EQ(jack.Status, 2) << jack.Text;
        EXPECT_THAT(jack.Text, HasSubstr("it is a FIFO"));
    }
}
#endif

} // namespace
