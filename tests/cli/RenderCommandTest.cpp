// tessaron-host render as a user runs it: the executable, its words on standard error, its samples
// in the files it writes or on standard output. What it refuses before playing, the containers it
// writes, the exact stream on a pipe, and what --stat, --start, --no-adjust and the loop marks say.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "HelperProcess.h"
#include "OutputReadBack.h"
#include "support/ScratchDir.h"
#include "support/WavBuilder.h"
#ifndef _WIN32
#include <csignal>

#include "SndfileDecode.h"
#endif

using ::testing::HasSubstr;
using ::testing::StartsWith;

namespace {

#ifdef _WIN32
const std::string kHost = "tessaron-host.exe";
#else
const std::string kHost = "tessaron-host";
#endif

struct Said {
    int Status = -1;
    std::string Out; // standard output, bytes and all
    std::string Err;
};

std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Text as written on either system: a Windows console stream ends its lines in CR LF.
std::string Unix(std::string text)
{
    text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
    return text;
}

size_t Lines(const std::string& text) { return size_t(std::count(text.begin(), text.end(), '\n')); }

// The executable with `args`; standard error is kept in the scratch folder.
Said RunHost(const testsupport::ScratchDir& dir, const std::vector<std::string>& args)
{
    const std::string errors = dir.File("stderr.txt");
    outputtest::HelperProcess host(kHost, args, outputtest::HelperProcess::ErrorTo{errors});
    Said said;
    said.Out = host.Read(size_t(-1));
    said.Status = host.Wait();
    said.Err = ReadText(errors);
    return said;
}

std::vector<uint8_t> Bytes16(const std::vector<int16_t>& samples) { return testsupport::Samples16(samples); }

// A ramp different in every sample, so that a lost, doubled or swapped sample shows.
std::vector<int16_t> Ramp(size_t samples, int step = 37)
{
    std::vector<int16_t> ramp(samples);
    for (size_t i = 0; i < samples; ++i)
        ramp[i] = int16_t(int((i * size_t(step)) % 65536) - 32768);
    return ramp;
}

std::vector<uint8_t> DataOf(const outputtest::WavFile& wav)
{
    return std::vector<uint8_t>(wav.Bytes.begin() + std::ptrdiff_t(wav.DataOffset),
                                wav.Bytes.begin() + std::ptrdiff_t(wav.DataOffset + wav.DataBytes));
}

// The size a data chunk states.
uint64_t StatedDataSize(const outputtest::WavFile& wav)
{
    if (wav.Rf64)
        return wav.Ds64DataSize;
    for (const outputtest::Chunk& chunk : wav.Chunks)
        if (chunk.Id == "data")
            return chunk.Size;
    return 0;
}

// The number after `"name":` in a JSON line.
double JsonNumber(const std::string& line, const std::string& name)
{
    const size_t at = line.find("\"" + name + "\":");
    return at == std::string::npos ? NAN : std::strtod(line.c_str() + at + name.size() + 3, nullptr);
}

// The JSON line of the event `name`, or "".
std::string JsonEvent(const std::string& text, const std::string& name, int nth = 0)
{
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
        if (line.find("{\"event\":\"" + name + "\"") == 0 && nth-- == 0)
            return line;
    return "";
}

TEST(RenderCommand, OptionsOutsideTheirDomainAreRefusedBeforeAnythingPlays)
{
    testsupport::ScratchDir dir;
    const std::string wav = dir.File("in.wav");
    testsupport::WriteBytes(wav, testsupport::SimpleWav(1, 8000, Ramp(1000)));
    const std::string raw = dir.File("in.i16");
    testsupport::WriteBytes(raw, Bytes16(Ramp(1000)));
    const std::string out = dir.File("out.wav");
    struct Case {
        std::vector<std::string> Args;
        int Status;
        std::string Says;
        std::string Output; // the file that must not be there afterwards
    };
    const std::vector<Case> cases = {
        {{"render", raw, "-o", out, "--loop-seconds", "nan"}, 2, "--loop-seconds: Value nan is not a finite number", out},
        {{"render", raw, "-o", out, "--speed", "nan"}, 2, "--speed: Value nan is not a finite number", out},
        {{"render", raw, "-o", out, "--speed", "inf"}, 2, "--speed: Value inf is not a finite number", out},
        {{"render", raw, "-o", out, "--full-scale", "1e999"}, 2, "not a finite number", out},
        {{"render", raw, "-o", out, "--speed", "1e-9"}, 2, "not 0 or in range 0.01 to 1000", out},
        {{"render", wav, "-o", dir.File("out.mp3")}, 2, "writes no files ending in '.mp3'", dir.File("out.mp3")},
        {{"render", wav, "-o", out, "-r", "96000"}, 2, "--rate is for raw files: a WAV file's header gives its rate (8000 Hz", out},
        {{"render", wav, "-o", out, "--start", "12.5%"}, 2, "whole percentage", out},
        {{"render", wav, "-o", out, "--start=-1"}, 2, "--start takes seconds from 0", out},
        {{"render", wav, "-o", out, "--start", "100%"}, 2, "at or past the end", out},
        {{"render", wav, "-o", out, "--start", "5"}, 2, "at or past the end", out},
        {{"render", wav, "-o", out, "-n"}, 2, "excludes", out},
        {{"render", wav}, 2, "--output is required (or -n/--null", out},
        {{"render", wav, "-o", out, "--adjust", "--no-adjust"}, 2, "excludes", out},
#ifdef _WIN32
        // The win32 build writes WAV and RF64 only.
        {{"render", wav, "-o", dir.File("out.flac")}, 2, "it writes .wav .rf64", dir.File("out.flac")},
        {{"render", wav, "-o", dir.File("out.aiff")}, 2, "writes no files ending in '.aiff'", dir.File("out.aiff")},
#else
        {{"render", wav, "-o", dir.File("out.flac"), "-b", "32"}, 2, "FLAC holds integer samples of 16 or 24 bits", dir.File("out.flac")},
#endif
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Args[c.Args.size() - 1] + " " + c.Says);
        const Said said = RunHost(dir, c.Args);
        EXPECT_EQ(said.Status, c.Status);
        EXPECT_THAT(said.Err, StartsWith("tessaron-host: "));
        EXPECT_THAT(said.Err, HasSubstr(c.Says));
        EXPECT_EQ(Lines(said.Err), 1u) << said.Err;
        EXPECT_EQ(said.Out, "") << "nothing played";
        EXPECT_FALSE(std::filesystem::exists(c.Output));
    }
}

// The container follows the extension, in any letters; the samples are the same in each.
TEST(RenderCommand, TheContainerFollowsTheExtension)
{
    testsupport::ScratchDir dir;
    const std::vector<int16_t> samples = Ramp(2 * 3000);
    const std::string raw = dir.File("in.i16");
    testsupport::WriteBytes(raw, Bytes16(samples));
    struct Case {
        const char* Name;
        const char* Magic;
    };
    const std::vector<Case> cases = {
        {"out.wav", "RIFF"}, {"OUT.RF64", "RF64"},
#ifndef _WIN32
        {"out.w64", "riff"}, {"out.aiff", "FORM"}, {"out.aif", "FORM"}, {"out.caf", "caff"}, {"out.flac", "fLaC"},
#endif
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string out = dir.File(c.Name);
        const Said said = RunHost(dir, {"render", raw, "-c", "2", "-r", "8000", "--block", "100", "-o", out});
        ASSERT_EQ(said.Status, 0) << said.Err;
        const std::vector<uint8_t> bytes = [&] {
            const std::string text = ReadText(out);
            return std::vector<uint8_t>(text.begin(), text.end());
        }();
        ASSERT_GE(bytes.size(), 4u);
        EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), c.Magic);
#ifndef _WIN32
        const clitest::Decoded decoded = clitest::DecodeWithSndfile(out, 32768.0);
        EXPECT_EQ(decoded.channels, 2);
        EXPECT_EQ(decoded.rate, 8000);
        ASSERT_EQ(decoded.samples.size(), samples.size());
        for (size_t i = 0; i < samples.size(); ++i)
            ASSERT_EQ(decoded.samples[i], samples[i] / 32768.0) << i;
#else
        const outputtest::WavFile wav = outputtest::ParseWav(bytes);
        ASSERT_TRUE(wav.Valid);
        EXPECT_EQ(DataOf(wav), Bytes16(samples));
#endif
    }
}

// With the length known before playing, standard output is a WAV stream with its exact sizes and
// nothing else: every text line goes to standard error, also past the output's 256 KiB buffer.
TEST(RenderCommand, StandardOutputIsExactlyTheHeaderAndTheSamples)
{
    testsupport::ScratchDir dir;
    const std::vector<int16_t> big = Ramp(3 * 100000); // 600 000 bytes of samples
    const std::string raw = dir.File("big.i16");
    testsupport::WriteBytes(raw, Bytes16(big));
    const std::string wav = dir.File("short.wav");
    testsupport::WriteBytes(wav, testsupport::SimpleWav(1, 8000, Ramp(250)));
    struct Case {
        std::vector<std::string> Args;
        uint64_t Frames;
        int Channels;
    };
    const std::vector<Case> cases = {
        {{"render", raw, "-c", "3", "-o", "-"}, 100000, 3},
        // Without Loop a WAV file's last, partial block is dropped.
        {{"render", wav, "--block", "100", "-o", "-"}, 200, 1},
        {{"render", wav, "--block", "50", "--start", "50%", "-o", "-"}, 100, 1},
        {{"render", wav, "--block", "100", "--blocks", "5", "-o", "-"}, 500, 1},
        {{"render", wav, "--block", "100", "--loop-seconds", "0.1", "-o", "-"}, 800, 1},
        {{"render", wav, "--block", "100", "--loop-seconds", "0.1", "--format", "float", "-o", "-"}, 800, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Args[1] + " " + c.Args[3]);
        const Said said = RunHost(dir, c.Args);
        ASSERT_EQ(said.Status, 0) << said.Err;
        EXPECT_THAT(said.Err, HasSubstr("status rose in block")) << "the events go to standard error";
        const outputtest::WavFile stream = outputtest::ParseWav(std::vector<uint8_t>(said.Out.begin(), said.Out.end()));
        ASSERT_TRUE(stream.Valid);
        EXPECT_EQ(stream.RiffSize, said.Out.size() - 8);
        EXPECT_EQ(stream.DataOffset + StatedDataSize(stream), said.Out.size());
        EXPECT_EQ(StatedDataSize(stream), c.Frames * uint64_t(c.Channels) * (stream.Bits / 8));
        if (stream.HasFact) {
            EXPECT_EQ(stream.FactFrames, c.Frames);
        }
    }
    const Said whole = RunHost(dir, cases[0].Args);
    const outputtest::WavFile stream = outputtest::ParseWav(std::vector<uint8_t>(whole.Out.begin(), whole.Out.end()));
    EXPECT_EQ(DataOf(stream), Bytes16(big));
}

// One large block of 3, 5, 6 or 7 channels goes to the writer whole: what comes back is the file.
TEST(RenderCommand, ALargeBlockOfAnOddChannelCountComesBackWhole)
{
    testsupport::ScratchDir dir;
    for (const int channels : {3, 5, 6, 7}) {
        SCOPED_TRACE(channels);
        const std::vector<int16_t> samples = Ramp(size_t(channels) * (2 * 4096 + 100), 101);
        const std::string raw = dir.File("wide.i16");
        testsupport::WriteBytes(raw, Bytes16(samples));
        const std::string out = dir.File("wide.wav");
        const Said said = RunHost(dir, {"render", raw, "-c", std::to_string(channels), "--block", "4096", "-o", out});
        ASSERT_EQ(said.Status, 0) << said.Err;
        const outputtest::WavFile wav = outputtest::ReadWav(out);
        ASSERT_TRUE(wav.Valid);
        EXPECT_EQ(wav.Channels, channels);
        EXPECT_EQ(DataOf(wav), Bytes16(samples));
    }
}

// Integer 8-bit pins take the low byte of a 16-bit sample, signed: 0xFF is -1, not 255.
TEST(RenderCommand, Int8VectorPinsKeepTheirSign)
{
    testsupport::ScratchDir dir;
    const std::string raw = dir.File("in.i16");
    testsupport::WriteBytes(raw, Bytes16({-1, 1, 127, 128, -128, 255, 0x1234}));
    const std::string out = dir.File("out.wav");
    const Said said = RunHost(dir, {"render", raw, "--pins", "vector-i8", "--block", "7", "--format", "float", "-o", out});
    ASSERT_EQ(said.Status, 0) << said.Err;
    const outputtest::WavFile wav = outputtest::ReadWav(out);
    ASSERT_TRUE(wav.Valid);
    const double expected[] = {-1, 1, 127, -128, -128, -1, 0x34};
    ASSERT_EQ(wav.DataBytes, sizeof expected / sizeof expected[0] * 4);
    for (size_t i = 0; i < 7; ++i)
        EXPECT_EQ(outputtest::StoredFloat(wav, i) * 128.0, expected[i]) << i;
}

// --stat: the figures of what was written, per channel, and the samples the output's encoding
// clamps: on 16 bits +1.0 is one of them, -1.0 is not.
TEST(RenderCommand, StatGivesPeakRmsDcAndClippedSamplesPerChannel)
{
    testsupport::ScratchDir dir;
    std::vector<int16_t> samples;
    for (int frame = 0; frame < 400; ++frame) {
        samples.push_back(frame % 2 ? -8192 : 16384); // full scale 16384: 1 and -0.5
        samples.push_back(32767);                     // beyond full scale in every frame
    }
    const std::string raw = dir.File("in.i16");
    testsupport::WriteBytes(raw, Bytes16(samples));
    const Said said =
        RunHost(dir, {"--json", "render", raw, "-c", "2", "--block", "100", "--full-scale", "16384", "-n", "--stat"});
    ASSERT_EQ(said.Status, 0) << said.Err;
    const std::string first = JsonEvent(said.Out, "stat", 0);
    const std::string second = JsonEvent(said.Out, "stat", 1);
    EXPECT_EQ(JsonNumber(first, "channel"), 1);
    EXPECT_EQ(JsonNumber(first, "frames"), 400);
    EXPECT_EQ(JsonNumber(first, "peak"), 1.0);
    EXPECT_NEAR(JsonNumber(first, "rms"), std::sqrt((1.0 + 0.25) / 2), 1e-12);
    EXPECT_NEAR(JsonNumber(first, "dc"), 0.25, 1e-12);
    EXPECT_EQ(JsonNumber(first, "clipped"), 200);
    EXPECT_EQ(JsonNumber(second, "channel"), 2);
    EXPECT_EQ(JsonNumber(second, "clipped"), 400);
    EXPECT_NEAR(JsonNumber(second, "dc"), 32767.0 / 16384, 1e-12);
    // The null output counts what its encoding would have clipped, and says so.
    EXPECT_THAT(said.Err, HasSubstr("\"clipped\":600"));
    EXPECT_THAT(JsonEvent(said.Out, "done"), HasSubstr("\"output\":null,\"frames\":400"));

    const Said text = RunHost(dir, {"-q", "render", raw, "-c", "2", "--block", "100", "-n", "--stat"});
    ASSERT_EQ(text.Status, 0) << text.Err;
    EXPECT_EQ(Unix(text.Out), "channel 1: peak 0.500000 (-6.02 dBFS)  RMS 0.395285 (-8.06 dBFS)  DC +0.125000  clipped 0\n"
                        "channel 2: peak 0.999969 (-0.00 dBFS)  RMS 0.999969 (-0.00 dBFS)  DC +0.999969  clipped 0\n")
        << "--stat shows with --quiet too";
}

// --start moves the plug-in through its parameters before the first block: a percentage of the
// file, whole seconds of a WAV file, whole blocks of a raw one.
TEST(RenderCommand, StartMovesThePlugInBeforeTheFirstBlock)
{
    testsupport::ScratchDir dir;
    const std::vector<int16_t> samples = Ramp(3000);
    const std::string wav = dir.File("in.wav");
    testsupport::WriteBytes(wav, testsupport::SimpleWav(1, 1000, samples));
    const std::string raw = dir.File("in.i16");
    testsupport::WriteBytes(raw, Bytes16(samples));
    struct Case {
        std::vector<std::string> Args;
        size_t FirstFrame;
        size_t Frames;
    };
    const std::vector<Case> cases = {
        {{"render", wav, "--start", "50%"}, 1500, 1500},
        {{"render", wav, "--start", "1.7"}, 1000, 2000}, // whole seconds
        {{"render", raw, "-r", "1000", "--start", "0.35"}, 300, 2700}, // whole blocks of 100
        {{"render", raw, "--start", "10%", "--blocks", "2"}, 300, 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Args[1] + " " + c.Args.back());
        std::vector<std::string> args = c.Args;
        const std::string out = dir.File("out.wav");
        args.insert(args.end(), {"--block", "100", "-o", out});
        const Said said = RunHost(dir, args);
        ASSERT_EQ(said.Status, 0) << said.Err;
        const outputtest::WavFile played = outputtest::ReadWav(out);
        ASSERT_TRUE(played.Valid);
        EXPECT_EQ(DataOf(played), Bytes16(std::vector<int16_t>(samples.begin() + std::ptrdiff_t(c.FirstFrame),
                                                               samples.begin() + std::ptrdiff_t(c.FirstFrame + c.Frames))));
    }
}

// On a 32-bit device a WAV file starts with "Adjust Bits" on; --no-adjust turns it off, and the
// Play Buffer pins then carry the 16-bit values in 32-bit room.
TEST(RenderCommand, NoAdjustTurnsAdjustBitsOffOnA32BitDevice)
{
    testsupport::ScratchDir dir;
    const std::vector<int16_t> samples = {-32768, -1, 1, 12345};
    const std::string wav = dir.File("in.wav");
    testsupport::WriteBytes(wav, testsupport::SimpleWav(1, 8000, samples));
    for (const bool adjust : {true, false}) {
        SCOPED_TRACE(adjust);
        const std::string out = dir.File("out.wav");
        std::vector<std::string> args{"render", wav, "--device", "32", "--block", "2", "--format", "double", "-o", out};
        if (!adjust)
            args.push_back("--no-adjust");
        const Said said = RunHost(dir, args);
        ASSERT_EQ(said.Status, 0) << said.Err;
        const outputtest::WavFile played = outputtest::ReadWav(out);
        ASSERT_TRUE(played.Valid);
        for (size_t i = 0; i < samples.size(); ++i)
            EXPECT_EQ(outputtest::StoredFloat(played, i), samples[i] / (adjust ? 32768.0 : 2147483648.0)) << i;
    }
}

// With Loop the file starts again after every block that met its end: within that block for a WAV
// file longer than a block, in the next for a shorter one and for a raw file, whose block that meets
// the end is silent. The JSON result lists the marks --plot draws.
TEST(RenderCommand, LoopMarksFollowEveryBlockThatMetTheEnd)
{
    testsupport::ScratchDir dir;
    struct Case {
        std::string File;
        size_t Frames;
        std::string Loops;
    };
    const std::vector<Case> cases = {
        {"a.wav", 250, "[250,500,750]"},
        {"b.wav", 200, "[200,400,600]"}, // the block that ends the file exactly
        {"c.wav", 99, "[100,200,300,400,500,600,700]"},
        {"d.i16", 200, "[300,600]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.File);
        const std::string path = dir.File(c.File);
        const std::vector<int16_t> samples = Ramp(c.Frames);
        testsupport::WriteBytes(path, c.File.back() == 'v' ? testsupport::SimpleWav(1, 8000, samples) : Bytes16(samples));
        std::vector<std::string> args{"--json", "render", path, "--loop-seconds", "0.1", "-n"};
        if (c.File.back() == 'v')
            args.insert(args.end(), {"--block", "100"});
        else
            args.insert(args.end(), {"-r", "8000", "--block", "60"});
#ifndef _WIN32
        args.insert(args.end(), {"--plot", dir.File("loops.png")});
#endif
        const Said said = RunHost(dir, args);
        ASSERT_EQ(said.Status, 0) << said.Err;
        EXPECT_THAT(JsonEvent(said.Out, "done"), HasSubstr("\"loops\":" + c.Loops));
    }
}

// -q leaves a command that does its work without a word: render's events go, its warnings stay;
// validate keeps its verdict and the failures only.
TEST(RenderCommand, QuietLeavesOnlyFailuresAndWarnings)
{
    testsupport::ScratchDir dir;
    const std::string raw = dir.File("in.i16");
    testsupport::WriteBytes(raw, Bytes16(Ramp(1000)));
    const Said loud = RunHost(dir, {"render", raw, "--block", "100", "-o", dir.File("out.wav")});
    ASSERT_EQ(loud.Status, 0) << loud.Err;
    EXPECT_NE(loud.Out, "");
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"-q", "render", raw, "--block", "100", "-o", dir.File("out.wav")},
          std::vector<std::string>{"render", raw, "--block", "100", "-o", dir.File("out.wav"), "--quiet"}}) {
        const Said quiet = RunHost(dir, args);
        EXPECT_EQ(quiet.Status, 0) << quiet.Err;
        EXPECT_EQ(quiet.Out, "");
        EXPECT_EQ(quiet.Err, "");
    }
    const Said clipped = RunHost(dir, {"-q", "render", raw, "--block", "100", "--full-scale", "100", "-n"});
    EXPECT_EQ(clipped.Status, 0);
    EXPECT_THAT(clipped.Err, HasSubstr("warning: clipped"));

    const Said validate = RunHost(dir, {"-q", "validate", "--strictness", "1", "--only", "load"});
    EXPECT_EQ(validate.Status, 0) << validate.Err;
    EXPECT_THAT(validate.Out, StartsWith("passed: "));
    EXPECT_EQ(Lines(validate.Out), 1u) << validate.Out;
}

#ifndef _WIN32

// Bytes of a name that are no UTF-8 stay valid UTF-8 in JSON, and a newline in a name cannot split
// a one-line message.
TEST(RenderCommand, MessagesStayOneLineAndJsonStaysUtf8WhateverTheName)
{
    testsupport::ScratchDir dir;
    const std::string name = dir.File("no\nsuch\xff.i16");
    const Said text = RunHost(dir, {"render", name, "-o", dir.File("out.wav")});
    EXPECT_EQ(text.Status, 1);
    EXPECT_EQ(Lines(text.Err), 1u) << text.Err;
    EXPECT_THAT(text.Err, HasSubstr("no\\nsuch"));
    const Said json = RunHost(dir, {"--json", "render", name, "-o", dir.File("out.wav")});
    EXPECT_EQ(json.Status, 1);
    EXPECT_EQ(Lines(json.Err), 1u) << json.Err;
    EXPECT_THAT(json.Err, HasSubstr("no\\nsuch\\udcff.i16"));
    EXPECT_TRUE(std::all_of(json.Err.begin(), json.Err.end(), [](char c) { return (unsigned char)c < 0x80; })) << json.Err;
}

// A reader that goes away ends the render with one line and status 1, not by SIGPIPE.
TEST(RenderCommand, AClosedPipeEndsTheRenderWithOneLine)
{
    testsupport::ScratchDir dir;
    const std::string raw = dir.File("long.i16");
    testsupport::WriteBytes(raw, Bytes16(Ramp(2 * 1000000)));
    outputtest::HelperProcess host(kHost, {"render", raw, "-c", "2", "-o", "-"},
                                   outputtest::HelperProcess::ErrorTo{dir.File("stderr.txt")});
    EXPECT_EQ(host.Read(1000).size(), 1000u);
    host.CloseReadEnd();
    EXPECT_EQ(host.Wait(), 1);
    const std::string err = ReadText(dir.File("stderr.txt"));
    EXPECT_THAT(err, HasSubstr("cannot write standard output: Broken pipe"));
    EXPECT_EQ(Lines(err), 1u) << err;
}

// The plug-in reads its file as it plays: one cut short or written over meanwhile fails the render,
// which says what happened to the file (the frames left of the frames there were) and writes nothing.
TEST(RenderCommand, ASourceThatShrinksOrChangesWhilePlayingFailsAndWritesNothing)
{
    struct Case {
        const char* Name;
        std::function<void(const std::string&)> Change;
        std::string Says;
    };
    const std::vector<Case> cases = {
        {"shrinks", [](const std::string& path) { std::filesystem::resize_file(path, 44 + 2 * 20000); },
         "the file shrank while playing: 20000 of 24000 frames"},
        {"changes",
         [](const std::string& path) {
             std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
             file.seekp(44 + 2 * 20000);
             file.write("\x7f\x7f", 2);
         },
         "the file changed while playing"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        testsupport::ScratchDir dir;
        const std::string wav = dir.File("long.wav");
        testsupport::WriteBytes(wav, testsupport::SimpleWav(1, 8000, Ramp(8000 * 3)));
        const std::string out = dir.File("out.wav");
        outputtest::HelperProcess host(kHost, {"render", wav, "--speed", "1", "-o", out},
                                       outputtest::HelperProcess::ErrorTo{dir.File("stderr.txt")});
        // Under way once its temporary file is there beside the input and standard error's file.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(8);
        auto entries = [&] { return std::distance(std::filesystem::directory_iterator(dir.Path()), {}); };
        while (entries() < 3 && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        c.Change(wav);
        EXPECT_EQ(host.Wait(), 1);
        const std::string err = ReadText(dir.File("stderr.txt"));
        EXPECT_THAT(err, HasSubstr(c.Says));
        EXPECT_EQ(Lines(err), 1u) << err;
        EXPECT_FALSE(std::filesystem::exists(out));
        EXPECT_EQ(entries(), 2) << "the input and standard error's file only";
    }
}

// A render paced far below real time wakes for an interrupt while it waits for its next block.
TEST(RenderCommand, APacedRenderEndsOnAnInterruptWhileItSleeps)
{
    testsupport::ScratchDir dir;
    const std::string raw = dir.File("in.i16");
    testsupport::WriteBytes(raw, Bytes16(Ramp(65536 * 3)));
    // A block of 65536 frames every 65 seconds.
    outputtest::HelperProcess host(kHost, {"render", raw, "--block", "65536", "-r", "100000", "--speed", "0.01",
                                           "-o", dir.File("out.wav")},
                                   outputtest::HelperProcess::ErrorTo{dir.File("stderr.txt")});
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(4);
    auto entries = [&] { return std::distance(std::filesystem::directory_iterator(dir.Path()), {}); };
    while (entries() < 3 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const auto signalled = std::chrono::steady_clock::now();
    host.Signal(SIGINT);
    EXPECT_EQ(host.Wait(), 1);
    EXPECT_LT(std::chrono::steady_clock::now() - signalled, std::chrono::seconds(30)) << "it slept through the signal";
    EXPECT_THAT(ReadText(dir.File("stderr.txt")), HasSubstr("interrupted"));
}

#endif

} // namespace
