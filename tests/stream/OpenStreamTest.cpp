// Opening and closing the stream, and the three ways of moving it.

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "StreamHost.h"
#include "platform/Window.h"

namespace streamtest {
namespace {

std::vector<int16_t> Ramp(size_t count)
{
    std::vector<int16_t> samples(count);
    for (size_t i = 0; i < count; ++i)
        samples[i] = int16_t(i);
    return samples;
}

// A sparse file of `bytes` bytes whose first bytes are `head`.
void WriteSparse(const std::string& path, const Bytes& head, uint64_t bytes)
{
    WriteFileBytes(path, head);
    std::filesystem::resize_file(path, bytes);
}

TEST(OpenStream, EveryFailedCheckLeavesStreamingClear)
{
    const std::string dir = RunningTestDir();
    const std::string rawStereo = FixturePath("raw_stereo_1000.i16");
    WriteFileBytes(dir + "LOUD.WAV", SimpleWav(1, 8000, Ramp(8)));
    WriteFileBytes(dir + "eight.wav", Riff({Chunk("fmt ", FormatBody(1, 8000, 8)), Chunk("data", Bytes(8, 0))}));
    WriteFileBytes(dir + "silent.wav", SimpleWav(0, 8000, Ramp(8))); // no channels
    WriteFileBytes(dir + "bad.wav", Bytes(64, 'x'));
    WriteFileBytes(dir + "a.i16", Bytes(40, 1));
    // A header may claim 65535 channels; with the longest block that is no buffer anyone has.
    WriteFileBytes(dir + "wide.wav", Riff({Chunk("fmt ", FormatBody(65535, 8000, 16)), Chunk("data", Bytes(16, 0))}));

    struct Case {
        const char* name;
        int32_t channelPins;
        int32_t count;
        std::string path;
        int32_t type;
        int32_t channels;
    };
    const Case cases[] = {
        {"only the status pin", 0, 256, rawStereo, Integer16, 2},
        {"block length 0", 2, 0, rawStereo, Integer16, 2},
        {"block length negative", 2, -5, rawStereo, Integer16, 2},
        {"empty path", 2, 256, "", Integer16, 2},
        {"type beyond the table", 2, 256, rawStereo, 6, 2},
        {"negative type", 2, 256, rawStereo, -1, 2},
        {"extension of another type", 2, 256, rawStereo, Integer8, 2},
        {"extension in capitals", 1, 256, dir + "LOUD.WAV", Wave16, 1},
        {"missing raw file", 2, 256, dir + "missing.i16", Integer16, 2},
        {"missing WAV file", 2, 256, dir + "missing.wav", Wave16, 1},
        {"8-bit WAV", 1, 256, dir + "eight.wav", Wave16, 1},
        {"WAV without channels", 1, 256, dir + "silent.wav", Wave16, 1},
        {"not a WAV file", 1, 256, dir + "bad.wav", Wave16, 1},
        {"raw with no channels", 1, 256, dir + "a.i16", Integer16, 0},
        {"raw with negative channels", 1, 256, dir + "a.i16", Integer16, -3},
        {"65535 channels, 999999 frames", 1, 999999, dir + "wide.wav", Wave16, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StreamHost host(c.channelPins, PIN_PLAY_BUFFER, c.count);
        host.Plug().Streaming = 1;
        host.Plug().EndOfFile = 1;
        host.Play(c.path, c.type, c.channels);
        EXPECT_EQ(host.Plug().Streaming, 0);
        EXPECT_EQ(host.Plug().EndOfFile, 0);
        EXPECT_EQ(host.Plug().Stream.Shape().FileBytes, 1);
        EXPECT_EQ(host.Plug().Stream.Shape().LengthFrames, 0);
        // Nothing is held by a stream that did not open.
        EXPECT_FALSE(host.Plug().Stream.HoldsBuffers());
        EXPECT_FALSE(host.Plug().Stream.RawOpen());
        EXPECT_FALSE(host.Plug().Stream.WavOpen());
        host.Fill(0x5A);
        host.Process(); // silence, whatever the pins
        if (c.channelPins > 0 && c.count > 0) {
            EXPECT_EQ(host.Bytes(0)[0], 0);
        }
        host.Stop();
    }
}

TEST(OpenStream, ShapesOfOpenStreams)
{
    const std::string dir = RunningTestDir();
    WriteFileBytes(dir + "ten.i16", Bytes(10, 1));
    WriteFileBytes(dir + "eleven.i08", Bytes(11, 1));
    WriteFileBytes(dir + "many.wav", Riff({Chunk("fmt ", FormatBody(65535, 8000, 16)), Chunk("data", Bytes(16, 0))}));
    // Its data chunk's header ends the file: a whole header, an empty stream.
    WriteFileBytes(dir + "empty-data.wav", Riff({Chunk("fmt ", FormatBody(2, 8000, 16)), Chunk("data", {})}));
    WriteSparse(dir + "almost.i08", {}, (uint64_t(1) << 31) - 1);
    // Beyond 2 and 4 GiB (sparse files): sizes and positions of the stream are 64-bit.
    constexpr uint64_t k2GiB = uint64_t(1) << 31, k5GiB = uint64_t(5) << 30;
    WriteSparse(dir + "big.wav", Riff({Chunk("fmt ", FormatBody(2, 8000, 16)), Chunk("data", {}, 0x7FFFFF00u)}), k2GiB);
    WriteSparse(dir + "big.i08", {}, k2GiB);
    WriteSparse(dir + "big.rf64.wav",
                WideRiff("RF64", {Chunk("ds64", Ds64Body(k5GiB - 8, k5GiB - 80, (k5GiB - 80) / 4)),
                                  Chunk("fmt ", FormatBody(2, 8000, 16)), Chunk("data", {}, 0xFFFFFFFFu)}),
                k5GiB);

    struct Case {
        std::string path;
        int32_t type;
        int32_t channels; // selected; a WAV file's own count wins
        int32_t count;
        int32_t numChannel, sampleBytes, startData;
        int64_t lengthFrames, fileBytes;
    };
    const Case cases[] = {
        {FixturePath("raw_stereo_1000.i16"), Integer16, 2, 300, 2, 2, 0, 1000, 4000},
        {FixturePath("raw_stereo_1000.f64"), Float64, 2, 64, 2, 8, 0, 1000, 16000},
        {FixturePath("raw_stereo_1000.f64"), Float64, 3, 64, 3, 8, 0, 666, 16000},
        {dir + "ten.i16", Integer16, 2, 16, 2, 2, 0, 2, 10},      // whole frames only
        {dir + "eleven.i08", Integer8, 2, 16, 2, 1, 0, 5, 11},
        {FixturePath("wav_stereo_1000.wav"), Wave16, 7, 300, 2, 2, 44, 1000, 4044},
        {FixturePath("wav_6ch_1000.wav"), Wave16, 1, 512, 6, 2, 80, 1000, 12080},
        {dir + "many.wav", Wave16, 1, 4, 65535, 2, 44, 0, 60},
        {dir + "empty-data.wav", Wave16, 1, 4, 2, 2, 44, 0, 44},
        {dir + "almost.i08", Integer8, 1, 4096, 1, 1, 0, INT32_MAX, INT32_MAX},
        {dir + "big.wav", Wave16, 1, 256, 2, 2, 44, 0x7FFFFF00 / 4, int64_t(k2GiB)},
        {dir + "big.i08", Integer8, 1, 256, 1, 1, 0, int64_t(k2GiB), int64_t(k2GiB)},
        {dir + "big.rf64.wav", Wave16, 1, 256, 2, 2, 80, int64_t(k5GiB - 80) / 4, int64_t(k5GiB)},
        // The project's own sample: three seconds of stereo at 22050 Hz.
        {SamplePath("chord-clicks.wav"), Wave16, 1, 512, 2, 2, 44, 66150, 264644},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        StreamHost host(1, PIN_PLAY_BUFFER, c.count);
        host.Play(c.path, c.type, c.channels);
        PlugIn& plug = host.Plug();
        ASSERT_EQ(plug.Streaming, 1);
        EXPECT_EQ(plug.Stream.Shape().Type, c.type);
        EXPECT_EQ(plug.Stream.Shape().Channels, c.numChannel);
        EXPECT_EQ(plug.Stream.Shape().SampleBytes, c.sampleBytes);
        EXPECT_EQ(plug.Stream.Shape().StartData, c.startData);
        EXPECT_EQ(plug.Stream.Shape().LengthFrames, c.lengthFrames);
        EXPECT_EQ(plug.Stream.Shape().FileBytes, c.fileBytes);
        EXPECT_EQ(plug.LastPercent, 0);
        ASSERT_TRUE(plug.Stream.HoldsBuffers());
        EXPECT_EQ(plug.Stream.BlockBufferBytes(), size_t(c.numChannel) * size_t(c.sampleBytes) * size_t(c.count));
        EXPECT_EQ(host.StreamPosition(), c.startData);

        // Stop closes the file and frees the buffers; Streaming is left for the next Start.
        host.Stop();
        EXPECT_EQ(plug.Streaming, 1);
        EXPECT_FALSE(plug.Stream.RawOpen());
        EXPECT_FALSE(plug.Stream.WavOpen());
        EXPECT_FALSE(plug.Stream.HoldsBuffers());
    }
    for (const char* name : {"almost.i08", "big.wav", "big.i08", "big.rf64.wav"})
        std::filesystem::remove(dir + name);
}

// An RF64 file of 5 GiB (sparse) with frames written beyond 4 GiB: a seek by percentage lands
// there, and the blocks deliver them, on the 32-bit build as on the 64-bit one.
TEST(OpenStream, AnRf64FilePlaysAndSeeksBeyond4GiB)
{
    const std::string path = RunningTestDir() + "far.wav";
    constexpr uint64_t kFileBytes = uint64_t(5) << 30;
    const Bytes head = WideRiff("BW64", {Chunk("ds64", Ds64Body(kFileBytes - 8, kFileBytes - 80, (kFileBytes - 80) / 4)),
                                         Chunk("fmt ", FormatBody(2, 8000, 16)), Chunk("data", {}, 0xFFFFFFFFu)});
    ASSERT_EQ(head.size(), 80u);
    const int64_t frames = int64_t(kFileBytes - 80) / 4;
    const int64_t at = int64_t(0.9 * double(frames)); // the frame a seek to 90 % lands on
    ASSERT_GT(80 + at * 4, int64_t(1) << 32);
    WriteSparse(path, head, kFileBytes);
    {
        std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
        file.seekp(std::streamoff(80 + at * 4));
        const Bytes marks = Samples16({1111, -1111, 2222, -2222, 3333, -3333});
        file.write(reinterpret_cast<const char*>(marks.data()), std::streamsize(marks.size()));
        ASSERT_TRUE(file.good());
    }
    StreamHost host(2, PIN_VECTOR | PIN_INT16, 3);
    host.Play(path, Wave16, 1);
    ASSERT_EQ(host.Plug().Streaming, 1);
    EXPECT_EQ(host.Plug().Stream.Shape().LengthFrames, frames);
    host.Plug().SeekToPercent(90);
    EXPECT_EQ(host.StreamPosition(), 80 + at * 4);
    host.Process();
    EXPECT_EQ(host.Samples<int16_t>(0), (std::vector<int16_t>{1111, 2222, 3333}));
    EXPECT_EQ(host.Samples<int16_t>(1), (std::vector<int16_t>{-1111, -2222, -3333}));
    EXPECT_EQ(host.Status(), 0);
    host.Stop();
    std::filesystem::remove(path);
}

TEST(OpenStream, StartingTwiceReopensFromTheStart)
{
    StreamHost host(2, PIN_PLAY_BUFFER, 100);
    host.Play(FixturePath("raw_stereo_1000.i16"), Integer16, 2);
    host.Process();
    EXPECT_EQ(host.StreamPosition(), 400);
    // Opening starts the progress afresh: the last percentage is forgotten and the bar told 0.
    host.Plug().LastPercent = 40;
    host.Plug().Dialog.PositionBar.SetPos(50);
    host.Start(); // no Stop in between: the first file and buffers are released, not leaked
    EXPECT_EQ(host.Plug().Streaming, 1);
    EXPECT_EQ(host.StreamPosition(), 0);
    EXPECT_EQ(host.Plug().LastPercent, 0);
    EXPECT_EQ(host.Plug().Dialog.PositionBar.GetPos(), 50) << "posted, not sent";
    platform::PumpMessages();
    EXPECT_EQ(host.Plug().Dialog.PositionBar.GetPos(), 0);
    host.Stop();
}

TEST(SeekToPercent, PositionsByPercentOfTheLength)
{
    struct Case {
        std::string path;
        int32_t type, channels;
        int32_t percent;
        int64_t position; // -1: where it was
    };
    const std::string raw = FixturePath("raw_stereo_1000.i16");
    const std::string wav = FixturePath("wav_stereo_1000.wav");
    const Case cases[] = {
        {raw, Integer16, 2, 50, 2000},   {wav, Wave16, 2, 50, 2044},
        {raw, Integer16, 2, 0, 0},       {wav, Wave16, 2, 0, 44},
        {raw, Integer16, 2, 100, 4000},  {wav, Wave16, 2, 100, 4044},
        {raw, Integer16, 2, 150, 3960},  {wav, Wave16, 2, 101, 4004}, // above 100: 99 %
        {raw, Integer16, 2, 33, 1320},   {FixturePath("wav_6ch_1000.wav"), Wave16, 6, 10, 80 + 1200},
        {FixturePath("raw_stereo_1000.f64"), Float64, 2, 25, 4000},
        // 33 % of 666 frames is frame 219.78: truncated to 219, never rounded to 220.
        {FixturePath("raw_stereo_1000.f64"), Float64, 3, 33, 219 * 3 * 8},
        {raw, Integer16, 2, -5, -1},     {wav, Wave16, 2, INT32_MIN, -1}, // before the start
        {wav, Wave16, 2, -1, -1}, // 10 frames before the data would still lie inside the header
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path + " to " + std::to_string(c.percent));
        StreamHost host(c.channels, PIN_PLAY_BUFFER, 100);
        host.Play(c.path, c.type, c.channels);
        host.Process();
        const int64_t before = host.StreamPosition();
        host.Plug().EndOfFile = 1;
        host.SampleFormat = HOST_SAMPLES_16BIT;
        const int locksBefore = host.LockCount;
        host.Plug().SeekToPercent(c.percent);
        const int64_t expected = c.position < 0 ? before : c.position;
        EXPECT_EQ(host.StreamPosition(), expected);
        // The move happens under the host's lock, which is released again.
        EXPECT_EQ(host.LockCount, locksBefore + 1);
        EXPECT_EQ(host.LockDepth, 0);
        EXPECT_EQ(host.PositionAtLock, before);
        EXPECT_EQ(host.PositionAtUnlock, expected);
        EXPECT_EQ(host.Plug().EndOfFile, 1); // not the seek's to change
        ASSERT_EQ(host.ParamChangedCount, 1);
        EXPECT_EQ(host.ParamChanged[0], 9);
        host.Stop();
    }
}

TEST(SeekToPercent, MovingClearsTheEndOfTheFile)
{
    // After the end: a seek lets the next block play from the new place, status back to 0.
    StreamHost host(2, PIN_PLAY_BUFFER, 600);
    host.Play(FixturePath("raw_stereo_1000.i16"), Integer16, 2);
    host.Process();
    host.Process(); // short read: the end-of-file state is set
    host.Process();
    EXPECT_EQ(host.Status(), 1);
    host.Plug().SeekToPercent(50);
    host.Process();
    EXPECT_EQ(host.Status(), 0);
    EXPECT_EQ(host.Samples<double>(0)[0], ReadSamples16(FixturePath("raw_stereo_1000.i16"))[1000]); // frame 500
    host.Stop();
}

TEST(SeekToPercent, WithoutAStreamNothingMovesButTheHostHears)
{
    StreamHost host;
    host.Plug().SeekToPercent(40);
    EXPECT_EQ(host.Plug().Dialog.PositionBar.GetPos(), 40); // set at once, not posted
    host.Plug().SeekStreamToPercent(40);
    ASSERT_EQ(host.ParamChangedCount, 1);
    EXPECT_EQ(host.ParamChanged[0], 9);
    EXPECT_EQ(host.LockDepth, 0);
    EXPECT_FALSE(host.UnbalancedUnlock);
}

// A stereo WAV file of 100 frames per second: one second is 400 bytes.
TEST(BlockPosition, SecondsOfAWavFile)
{
    const std::string dir = RunningTestDir();
    WriteFileBytes(dir + "slow.wav", SimpleWav(2, 100, Ramp(2000))); // 1000 frames, 10 s
    StreamHost host(2, PIN_PLAY_BUFFER, 50);
    host.Play(dir + "slow.wav", Wave16, 2);
    PlugIn& plug = host.Plug();
    EXPECT_EQ(plug.GetBlockPosition(), 0);
    for (int block = 0; block < 5; ++block) // 250 frames: 2.5 s
        host.Process();
    EXPECT_EQ(plug.GetBlockPosition(), 2);

    struct Move { int32_t index; int64_t position; };
    const Move moves[] = {
        {2, 44 + 800}, {9, 44 + 3600}, {10, 44 + 3600}, // the end of the data is not inside it
        {-1, 44 + 3600}, {INT32_MAX, 44 + 3600}, {0, 44},
    };
    for (const Move& m : moves) {
        plug.SetBlockPosition(m.index);
        EXPECT_EQ(host.StreamPosition(), m.position) << m.index;
    }
    EXPECT_EQ(host.LockDepth, 0);
    EXPECT_EQ(host.ParamChangedCount, 0); // the host is not told
    host.Stop();
    EXPECT_EQ(plug.GetBlockPosition(), 0);

    // Seconds count from the first sample, not from the start of the file: after one block of
    // 90 frames the file stands at byte 404, which is 360 bytes into the data, less than a second.
    StreamHost ninety(2, PIN_PLAY_BUFFER, 90);
    ninety.Play(dir + "slow.wav", Wave16, 2);
    ninety.Process();
    ASSERT_EQ(ninety.StreamPosition(), 404);
    EXPECT_EQ(ninety.Plug().GetBlockPosition(), 0);
    ninety.Stop();
}

// Raw Float32 on two channel pins with a block length of 256: one block is 2048 bytes.
TEST(BlockPosition, BlocksOfARawFile)
{
    const std::string dir = RunningTestDir();
    WriteFileBytes(dir + "three.f32", Bytes(3 * 2048 + 100, 0));
    StreamHost host(2, PIN_PLAY_BUFFER, 256);
    host.Play(dir + "three.f32", Float32, 2);
    PlugIn& plug = host.Plug();
    host.Process();
    host.Process();
    EXPECT_EQ(plug.GetBlockPosition(), 2);

    struct Move { int32_t index; int64_t position; };
    const Move moves[] = {
        {1, 2048}, {3, 6144}, {4, 6144}, {-2, 6144}, {INT32_MAX, 6144}, {0, 0},
    };
    for (const Move& m : moves) {
        plug.SetBlockPosition(m.index);
        EXPECT_EQ(host.StreamPosition(), m.position) << m.index;
    }
    // The unit counts the channel pins and the host's block length, as the host answers them now.
    host.BlockLength = 128;
    plug.SetBlockPosition(3);
    EXPECT_EQ(host.StreamPosition(), 3072);
    EXPECT_EQ(plug.GetBlockPosition(), 3);
    // A target exactly at the end of the file is taken.
    WriteFileBytes(dir + "exact.f32", Bytes(2 * 2048, 0));
    host.Stop();
    host.BlockLength = 0;
    host.Play(dir + "exact.f32", Float32, 2);
    plug.SetBlockPosition(2);
    EXPECT_EQ(host.StreamPosition(), 4096);
    EXPECT_EQ(host.LockDepth, 0);
    host.Stop();

    // The unit counts the output pins less one, not the stream's channels: a mono stream with
    // three channel pins moves three channels' worth of a block per unit.
    WriteFileBytes(dir + "mono.f32", Bytes(8 * 3072, 0));
    StreamHost mono(1, PIN_PLAY_BUFFER, 256);
    mono.Play(dir + "mono.f32", Float32, 1);
    mono.SetPins(3, PIN_PLAY_BUFFER, 256);
    mono.Plug().SetBlockPosition(1);
    EXPECT_EQ(mono.StreamPosition(), 3 * 256 * 4);
    EXPECT_EQ(mono.Plug().GetBlockPosition(), 1);
    mono.Stop();
}

} // namespace
} // namespace streamtest
