// Which frames each block delivers, with which status byte, at the end of the file and across
// a loop; raw and WAV files of sox's making, read back through the channel pins.

#include <gtest/gtest.h>

#include "StreamHost.h"

namespace streamtest {
namespace {

// For each element of a block, the file frame it holds; -1 for silence.
using FrameList = std::vector<int32_t>;
FrameList Frames(int32_t first, int32_t count)
{
    FrameList list(static_cast<size_t>(count), 0);
    for (int32_t j = 0; j < count; ++j)
        list[size_t(j)] = first + j;
    return list;
}
FrameList Silence(int32_t count) { return FrameList(size_t(count), -1); }
FrameList operator+(FrameList a, const FrameList& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

struct Block {
    uint8_t status;
    FrameList frames;
};

struct PlayCase {
    const char* name;
    std::string file;
    int32_t type;
    int32_t channels;
    std::string samples; // the file's samples as headerless 16-bit data
    bool loop;
    std::vector<Block> blocks;
};

// Runs the blocks and compares every element of every channel pin, and the status byte.
void ExpectBlocks(const PlayCase& c, uint32_t flags)
{
    const int32_t count = int32_t(c.blocks[0].frames.size());
    StreamHost host(c.channels, flags, count);
    host.Play(FixturePath(c.file), c.type, c.channels, c.loop);
    ASSERT_EQ(host.Plug().Streaming, 1);
    const std::vector<int16_t> samples = ReadSamples16(FixturePath(c.samples));
    ASSERT_GE(samples.size(), size_t(c.channels) * 900);

    for (size_t b = 0; b < c.blocks.size(); ++b) {
        SCOPED_TRACE("block " + std::to_string(b + 1));
        host.Fill(0xEE); // every element must be written, the status byte too
        ASSERT_EQ(host.Process(), 1);
        EXPECT_EQ(host.Status(), c.blocks[b].status);
        // Only the status pin's first byte is ever written.
        const uint8_t* status = host.Bytes(host.OutputCount() - 1);
        EXPECT_EQ(status[1], 0xEE);
        EXPECT_EQ(status[3], 0xEE);
        EXPECT_EQ(host.Plug().EndOfFile, c.blocks[b].status);
        for (int32_t k = 0; k < c.channels; ++k) {
            std::vector<double> got;
            if (flags == PIN_PLAY_BUFFER) {
                got = host.Samples<double>(k);
            } else {
                for (int16_t s : host.Samples<int16_t>(k))
                    got.push_back(s);
            }
            int mismatches = 0;
            for (size_t j = 0; j < got.size() && mismatches < 3; ++j) {
                const int32_t frame = c.blocks[b].frames[j];
                const double expected = frame < 0 ? 0.0 : samples[size_t(frame) * size_t(c.channels) + size_t(k)];
                if (got[j] != expected) {
                    ++mismatches;
                    ADD_FAILURE() << "pin " << k << " element " << j << ": " << got[j] << ", expected frame " << frame
                                  << " = " << expected;
                }
            }
        }
        EXPECT_TRUE(host.GuardsIntact());
    }
    host.Stop();
}

std::vector<PlayCase> Cases()
{
    const std::string raw1000 = "raw_stereo_1000.i16", raw900 = "raw_stereo_900.i16";
    const std::string wav1000 = "wav_stereo_1000.wav", wav900 = "wav_stereo_900.wav";
    const std::string pcm1000 = "wav_stereo_1000.pcm16", pcm900 = "wav_stereo_900.pcm16";
    const FrameList b1 = Frames(0, 300), b2 = Frames(300, 300), b3 = Frames(600, 300), zeros = Silence(300);
    return {
        // The fourth block's read runs into the end (status 0), the fifth meets the end state.
        {"raw 1000 frames", raw1000, Integer16, 2, raw1000, false,
         {{0, b1}, {0, b2}, {0, b3}, {0, Frames(900, 100) + Silence(200)}, {1, zeros}, {1, zeros}, {1, zeros}}},
        // With Loop the file starts again in the block after the one that met the end.
        {"raw 1000 frames, Loop", raw1000, Integer16, 2, raw1000, true,
         {{0, b1}, {0, b2}, {0, b3}, {0, Frames(900, 100) + Silence(200)}, {1, zeros}, {0, b1}, {0, b2}}},
        // Ending exactly with a block: the next reads nothing (status 0), the one after ends.
        {"raw 900 frames", raw900, Integer16, 2, raw900, false,
         {{0, b1}, {0, b2}, {0, b3}, {0, zeros}, {1, zeros}, {1, zeros}}},
        {"raw 900 frames, Loop", raw900, Integer16, 2, raw900, true,
         {{0, b1}, {0, b2}, {0, b3}, {0, zeros}, {1, zeros}, {0, b1}, {0, b2}}},
        // A WAV file completes the block that meets the end from the start of the data.
        {"WAV 1000 frames, Loop", wav1000, Wave16, 2, pcm1000, true,
         {{0, b1}, {0, b2}, {0, b3}, {1, Frames(900, 100) + Frames(0, 200)}, {0, Frames(200, 300)},
          {0, Frames(500, 300)}, {1, Frames(800, 200) + Frames(0, 100)}}},
        // Without Loop the file's last, partial block is dropped.
        {"WAV 1000 frames", wav1000, Wave16, 2, pcm1000, false,
         {{0, b1}, {0, b2}, {0, b3}, {1, zeros}, {1, zeros}, {1, zeros}}},
        {"WAV 900 frames, Loop", wav900, Wave16, 2, pcm900, true,
         {{0, b1}, {0, b2}, {0, b3}, {1, b1}, {0, b2}, {0, b3}, {1, b1}}},
        {"WAV 900 frames", wav900, Wave16, 2, pcm900, false,
         {{0, b1}, {0, b2}, {0, b3}, {1, zeros}, {1, zeros}}},
        // One and six channels: every channel on its own pin, across the loop.
        {"WAV mono, Loop", "wav_mono_1000.wav", Wave16, 1, "wav_mono_1000.pcm16", true,
         {{0, b1}, {0, b2}, {0, b3}, {1, Frames(900, 100) + Frames(0, 200)}, {0, Frames(200, 300)}}},
        {"WAV six channels, Loop", "wav_6ch_1000.wav", Wave16, 6, "wav_6ch_1000.pcm16", true,
         {{0, b1}, {0, b2}, {0, b3}, {1, Frames(900, 100) + Frames(0, 200)}, {0, Frames(200, 300)}}},
    };
}

TEST(Play, BlocksStatusAndLoopsAtTheEndOfTheFile)
{
    for (const PlayCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        ExpectBlocks(c, PIN_PLAY_BUFFER);
    }
}

TEST(Play, SameBlocksIntoInteger16Vectors)
{
    for (const PlayCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        ExpectBlocks(c, PIN_VECTOR | PIN_INT16);
    }
}

TEST(Play, FileNoLongerThanABlockLoopsWithoutCompletion)
{
    // 900 frames in blocks of 1000: every block reads the whole file and meets its end; the rest
    // of each block stays silent.
    const FrameList once = Frames(0, 900) + Silence(100);
    const PlayCase c{"WAV 900 frames, block 1000, Loop", "wav_stereo_900.wav", Wave16, 2, "wav_stereo_900.pcm16", true,
                     {{1, once}, {1, once}, {1, once}}};
    ExpectBlocks(c, PIN_PLAY_BUFFER);
}

// Editors put LIST or id3 chunks after the data. Such a file plays exactly as the same file with
// its data chunk last: the same blocks, the status in the same block, the same seamless loop.
TEST(TrailingChunks, AFileWithChunksAfterItsDataPlaysAsOneWithItsDataLast)
{
    const std::string dir = RunningTestDir();
    std::vector<int16_t> samples(2 * 1000);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = int16_t(i + 1);
    const Bytes fmt = Chunk("fmt ", FormatBody(2, 8000, 16));
    const Bytes data = Chunk("data", Samples16(samples));
    WriteFileBytes(dir + "last.wav", Riff({fmt, data}));
    WriteFileBytes(dir + "trailing.wav", Riff({fmt, data, Chunk("LIST", Bytes(8000, 0x41)), Chunk("id3 ", Bytes(13, 7))}));

    for (const int32_t block : {300, 250, 7, 1000, 1200}) {
        for (const bool loop : {false, true}) {
            SCOPED_TRACE("block " + std::to_string(block) + (loop ? ", loop" : ""));
            StreamHost last(2, PIN_PLAY_BUFFER, block);
            StreamHost trailing(2, PIN_PLAY_BUFFER, block);
            last.Play(dir + "last.wav", Wave16, 2, loop);
            trailing.Play(dir + "trailing.wav", Wave16, 2, loop);
            ASSERT_EQ(trailing.Plug().Streaming, 1);
            const int blocks = 2 * (2000 / block + 3);
            int rose = 0;
            for (int b = 0; b < blocks; ++b) {
                SCOPED_TRACE("block " + std::to_string(b + 1));
                last.Fill(0xEE);
                trailing.Fill(0xEE);
                last.Process();
                trailing.Process();
                ASSERT_EQ(trailing.Status(), last.Status());
                rose += last.Status();
                ASSERT_EQ(trailing.Samples<double>(0), last.Samples<double>(0));
                ASSERT_EQ(trailing.Samples<double>(1), last.Samples<double>(1));
            }
            EXPECT_GT(rose, 0) << "the end was met";
            last.Stop();
            trailing.Stop();
        }
    }
}

} // namespace
} // namespace streamtest
