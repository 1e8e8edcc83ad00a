// Standard output and interrupts, through a helper process: a pipe gets a header of streaming
// sizes and every sample; a file on standard output gets the sizes written back at the place its
// bytes began; an interrupt leaves no partial file, and a second one ends the process at once.

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <thread>

#include "HelperProcess.h"
#include "OutputReadBack.h"
#include "output/AudioOutput.h"
#include "support/ScratchDir.h"

#ifndef _WIN32
#include <signal.h>
#include <sndfile.h>
#endif

namespace {

using refhost::cli::AudioOutput;
using refhost::cli::Encoding;
using refhost::cli::EncodingBytes;
using refhost::cli::EncodingName;
using refhost::cli::OutputBackend;
using namespace outputtest;

struct Shape {
    Encoding Samples;
    int      Channels;
};
const Shape kShapes[] = {{Encoding::Pcm16, 2}, {Encoding::Float, 6}, {Encoding::Pcm24, 1}};
constexpr uint64_t kFrames = 1001;

uint32_t FrameBytes(const Shape& shape) { return uint32_t(EncodingBytes(shape.Samples) * shape.Channels); }

std::vector<std::string> HelperArgs(const Shape& shape)
{
    return {"stdout", EncodingName(shape.Samples), std::to_string(shape.Channels), std::to_string(kFrames)};
}

// The file the writer of our own makes of the same signal at a path.
std::vector<uint8_t> WrittenToAPath(const Shape& shape)
{
    testsupport::ScratchDir dir;
    std::string reason;
    auto output = AudioOutput::Open(OutputBackend::OwnWriter, {dir.File("x.wav"), shape.Channels, 44100, shape.Samples}, &reason);
    EXPECT_TRUE(output) << reason;
    EXPECT_TRUE(WriteSignal(*output, shape.Channels, kFrames, 300, &reason)) << reason;
    EXPECT_TRUE(output->Commit(&reason)) << reason;
    return FileBytes(dir.File("x.wav"));
}

TEST(OutputStreams, APipeGetsAStreamingHeaderAndEverySample)
{
    for (const Shape& shape : kShapes) {
        SCOPED_TRACE(std::string(EncodingName(shape.Samples)) + ", " + std::to_string(shape.Channels) + " channels");
        HelperProcess helper(HelperArgs(shape));
        ASSERT_TRUE(helper.Started());
        const std::vector<uint8_t> bytes = helper.ReadToEnd();
        ASSERT_EQ(helper.Wait(), 0);

        const WavFile streamed = ParseWav(bytes);
        ASSERT_TRUE(streamed.Valid);
        // The sizes are as large as the fields allow, in whole frames, and agree with each other.
        const uint32_t stated = streamed.Chunks.back().Size;
        EXPECT_EQ(stated % FrameBytes(shape), 0u);
        EXPECT_GT(uint64_t(stated) + FrameBytes(shape), 0xFFFFFFFFull - streamed.DataOffset);
        EXPECT_EQ(uint64_t(streamed.RiffSize), streamed.DataOffset - 8 + stated);
        if (streamed.HasFact) {
            EXPECT_EQ(streamed.FactFrames, stated / FrameBytes(shape));
        }
        // But for the sizes the stream is the file: the same chunks and samples (and no pad byte:
        // a stream's reader takes everything to its end).
        const WavFile file = ParseWav(WrittenToAPath(shape));
        ASSERT_EQ(streamed.Order(), file.Order());
        EXPECT_EQ(streamed.DataBytes, kFrames * FrameBytes(shape));
        EXPECT_EQ(bytes.size(), streamed.DataOffset + streamed.DataBytes);
        for (size_t i = 0; i < streamed.Chunks.size(); ++i) {
            const Chunk& chunk = streamed.Chunks[i];
            if (chunk.Id == "fmt " || chunk.Id == "JUNK") {
                const auto begin = bytes.begin() + std::ptrdiff_t(chunk.Offset - 8);
                EXPECT_TRUE(std::equal(begin, begin + 8 + chunk.Size, file.Bytes.begin() + std::ptrdiff_t(file.Chunks[i].Offset - 8)))
                    << chunk.Id;
            }
        }
        EXPECT_TRUE(std::equal(bytes.begin() + std::ptrdiff_t(streamed.DataOffset), bytes.end(),
                               file.Bytes.begin() + std::ptrdiff_t(file.DataOffset)));
#ifndef _WIN32
        // A reader takes the stream to its end.
        testsupport::ScratchDir dir;
        testsupport::WriteBytes(dir.File("streamed.wav"), bytes);
        SF_INFO info = {};
        SNDFILE* sound = sf_open(dir.File("streamed.wav").c_str(), SFM_READ, &info);
        ASSERT_TRUE(sound) << sf_strerror(nullptr);
        EXPECT_EQ(uint64_t(info.frames), kFrames);
        EXPECT_EQ(info.channels, shape.Channels);
        sf_close(sound);
#endif
    }
}

// Standard output on a file gets its header written back with the sizes, at the place this
// output's bytes began, and leaves the file's position after them; a file opened for appending
// cannot be written back into and keeps the streaming sizes.
TEST(OutputStreams, AFileOnStandardOutputGetsItsSizesWhereItsBytesBegan)
{
    struct Case {
        const char* What;
        const char* Before; // in the file already
        bool        Append;
    };
    const Case cases[] = {{"a new file", "", false},
                          {"after other bytes", "earlier text\n", false},
#ifndef _WIN32
                          {"opened for appending", "earlier text\n", true}
#endif
    };
    for (const Case& c : cases)
        for (const Shape& shape : kShapes) {
            SCOPED_TRACE(std::string(c.What) + ", " + EncodingName(shape.Samples));
            testsupport::ScratchDir dir;
            const std::string path = dir.File("out.wav");
            testsupport::WriteBytes(path, std::vector<uint8_t>(c.Before, c.Before + std::strlen(c.Before)));
            {
                HelperProcess helper(HelperArgs(shape), path, c.Append);
                ASSERT_TRUE(helper.Started());
                ASSERT_EQ(helper.Wait(), 0);
                ASSERT_TRUE(helper.WriteToOutputFile("after"));
            }
            const std::vector<uint8_t> bytes = FileBytes(path);
            const size_t before = std::strlen(c.Before);
            ASSERT_GT(bytes.size(), before + 5);
            EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + std::ptrdiff_t(before)), c.Before);
            EXPECT_EQ(std::string(bytes.end() - 5, bytes.end()), "after");
            const std::vector<uint8_t> wav(bytes.begin() + std::ptrdiff_t(before), bytes.end() - 5);
            if (!c.Append) {
                EXPECT_TRUE(wav == WrittenToAPath(shape)) << "the same bytes as a file written at a path";
            } else {
                const WavFile streamed = ParseWav(wav);
                EXPECT_GT(streamed.RiffSize, 0xFFFF0000u);
                EXPECT_EQ(wav.size(), streamed.DataOffset + kFrames * FrameBytes(shape));
            }
        }
}

// The helper writing `take.wav` beside an old take until interrupted: `command` and `mode` say how.
struct InterruptedTake {
    InterruptedTake(const char* command, const char* mode) : Take(Dir.File("take.wav"))
    {
        testsupport::WriteBytes(Take, {'o', 'l', 'd'});
        Helper = std::make_unique<HelperProcess>(std::vector<std::string>{command, Take, mode});
        EXPECT_EQ(Helper->Read(7), "writing"); // the line end is the system's
    }
    std::vector<std::string> Entries() const { return FolderEntries(Dir.Path()); }
    std::string OldTake() const
    {
        const std::vector<uint8_t> bytes = FileBytes(Take);
        return std::string(bytes.begin(), bytes.end());
    }

    testsupport::ScratchDir        Dir;
    std::string                    Take;
    std::unique_ptr<HelperProcess> Helper;
};

#ifndef _WIN32

TEST(OutputStreams, AnInterruptLeavesNoPartialFile)
{
    for (int number : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(strsignal(number));
        InterruptedTake take("interrupt", "poll");
        ASSERT_EQ(take.Entries().size(), 2u) << "the take and the temporary file";
        take.Helper->Signal(number);
        EXPECT_EQ(take.Helper->Wait(), 128 + number);
        EXPECT_EQ(take.Entries(), std::vector<std::string>{"take.wav"});
        EXPECT_EQ(take.OldTake(), "old");
    }
}

// A loop that never looks at the flag: the first interrupt removes the temporary file at once, the
// second ends the process by the signal.
TEST(OutputStreams, TheFirstInterruptRemovesTheFileAndASecondEndsTheProcess)
{
    InterruptedTake take("interrupt", "ignore");
    ASSERT_EQ(take.Entries().size(), 2u);
    take.Helper->Signal(SIGINT);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (take.Entries().size() != 1 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(take.Entries(), std::vector<std::string>{"take.wav"});
    EXPECT_TRUE(take.Helper->Running()) << "the helper goes on after the first";
    take.Helper->Signal(SIGINT);
    EXPECT_EQ(take.Helper->Wait(), 1000 + SIGINT);
    EXPECT_EQ(take.Entries(), std::vector<std::string>{"take.wav"});
    EXPECT_EQ(take.OldTake(), "old");
}

#else

// Ctrl-C: the loop sees the flag and discards; a closed console: the system ends the process once
// the handler returns, and the file, its name removed by the handler, goes with its last handle.
TEST(OutputStreams, AConsoleEventLeavesNoPartialFile)
{
    for (const char* mode : {"ctrl-c", "close"}) {
        SCOPED_TRACE(mode);
        InterruptedTake take("console", mode);
        const int status = take.Helper->Wait();
        if (std::string(mode) == "ctrl-c") {
            EXPECT_EQ(status, 130);
        }
        EXPECT_EQ(take.Entries(), std::vector<std::string>{"take.wav"});
        EXPECT_EQ(take.OldTake(), "old");
    }
}

#endif

} // namespace
