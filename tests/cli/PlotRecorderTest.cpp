// The recorder behind --plot: its buckets hold exactly the extremes and the sums of squares of
// their frames, however often they were merged and however the blocks cut the signal; its levels
// and events land where they happened; and its memory stays what it was at construction.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "PlotRecorder.h"

namespace {

using refhost::cli::PlotRecorder;

constexpr double kInf = std::numeric_limits<double>::infinity();

// Multiples of 1/32 up to +-0.5 with now and then a full-scale peak: their squares and every sum
// of them are exact in doubles, so the buckets can be compared for equality.
std::vector<double> KnownSignal(size_t frames, int channels)
{
    std::vector<double> samples(frames * size_t(channels));
    uint32_t state = 12345;
    for (size_t i = 0; i < samples.size(); ++i) {
        state = state * 1103515245u + 12345u;
        const int step = int((state >> 16) % 33) - 16;
        samples[i] = (state >> 8) % 997 == 0 ? (step < 0 ? -1.0 : 1.0) : step / 32.0;
    }
    return samples;
}

void Record(PlotRecorder& recorder, const std::vector<double>& samples, const std::vector<size_t>& blocks)
{
    const size_t channels = size_t(recorder.Channels());
    const size_t frames = samples.size() / channels;
    for (size_t done = 0, i = 0; done < frames; ++i) {
        const size_t take = std::min(blocks[i % blocks.size()], frames - done);
        recorder.AddBlock(samples.data() + done * channels, take, false, nullptr);
        done += take;
    }
}

TEST(PlotRecorder, EveryBucketHoldsTheExtremesAndSquaresOfItsFramesThroughMerges)
{
    struct Case {
        size_t capacity;
        size_t frames;
        int channels;
        std::vector<size_t> blocks; // block lengths, repeated
    };
    const Case cases[] = {
        {4, 4, 1, {4}},                 // no merge: one frame per bucket
        {4, 11, 2, {3}},                // two merges, the last bucket partial
        {8, 1000, 3, {1, 7, 64}},       // blocks across bucket edges and merges inside a block
        {4096, 300000, 2, {512}},       // the default size, many merges
        {6, 777, 1, {777}},             // one block of everything
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "capacity " << c.capacity << ", frames " << c.frames);
        const std::vector<double> samples = KnownSignal(c.frames, c.channels);
        PlotRecorder recorder(c.channels, 1000, c.capacity);
        Record(recorder, samples, c.blocks);

        ASSERT_EQ(recorder.Frames(), c.frames);
        const uint64_t per = recorder.FramesPerBucket();
        ASSERT_LE(recorder.BucketCount(), c.capacity);
        ASSERT_EQ(recorder.BucketCount(), (c.frames + per - 1) / per);
        // Merged no more often than needed: half the buckets would not have held the frames.
        if (per > 1) {
            EXPECT_GT(c.frames, (per / 2) * c.capacity);
        }
        for (size_t b = 0; b < recorder.BucketCount(); ++b) {
            const size_t from = size_t(b * per);
            const size_t to = std::min(c.frames, size_t(from + per));
            ASSERT_EQ(recorder.FramesIn(b), to - from) << "bucket " << b;
            for (int ch = 0; ch < c.channels; ++ch) {
                double low = kInf, high = -kInf, squares = 0.0;
                for (size_t f = from; f < to; ++f) {
                    const double v = samples[f * size_t(c.channels) + size_t(ch)];
                    low = std::min(low, v);
                    high = std::max(high, v);
                    squares += v * v;
                }
                const PlotRecorder::Bucket& bucket = recorder.At(ch, b);
                ASSERT_EQ(bucket.Min, low) << "bucket " << b << " channel " << ch;
                ASSERT_EQ(bucket.Max, high) << "bucket " << b << " channel " << ch;
                ASSERT_EQ(bucket.SumSquares, squares) << "bucket " << b << " channel " << ch;
            }
        }
    }
}

TEST(PlotRecorder, ASinglePeakSurvivesEveryMerge)
{
    // 2^16 frames into 8 buckets: thirteen merges, and the one frame at full scale is still there.
    PlotRecorder recorder(1, 48000, 8);
    std::vector<double> block(256, 0.125);
    for (int i = 0; i < 256; ++i) {
        block[100] = i == 200 ? -1.0 : 0.125;
        recorder.AddBlock(block.data(), block.size(), false, nullptr);
    }
    ASSERT_EQ(recorder.FramesPerBucket(), 8192u);
    const size_t peakBucket = size_t((200 * 256 + 100) / 8192);
    for (size_t b = 0; b < recorder.BucketCount(); ++b)
        EXPECT_EQ(recorder.At(0, b).Min, b == peakBucket ? -1.0 : 0.125) << "bucket " << b;
}

TEST(PlotRecorder, LevelsCoverTheBucketsTheirBlockOverlaps)
{
    // Buckets of 2 frames (capacity 4, 8 frames in), blocks of 3: block 1 covers buckets 0 and 1,
    // block 2 buckets 1 to 2, block 3 (2 frames) bucket 3.
    PlotRecorder recorder(2, 8, 4);
    const std::vector<double> samples(6, 0.5);
    const double first[] = {-6.0, -kInf};
    const double second[] = {-12.0, std::nan("")};
    recorder.AddBlock(samples.data(), 3, false, first);
    recorder.AddBlock(samples.data(), 3, false, second);
    recorder.AddBlock(samples.data(), 2, false, nullptr);
    ASSERT_EQ(recorder.FramesPerBucket(), 2u);
    ASSERT_TRUE(recorder.HasLevels());

    struct Expected {
        int channel;
        size_t bucket;
        bool present;
        double low, high;
    };
    const Expected expected[] = {
        {0, 0, true, -6.0, -6.0},   {0, 1, true, -12.0, -6.0}, {0, 2, true, -12.0, -12.0}, {0, 3, false, 0, 0},
        {1, 0, true, -kInf, -kInf}, {1, 1, true, -kInf, -kInf}, // the NaN of block 2 is no level
        {1, 2, false, 0, 0},        {1, 3, false, 0, 0},
    };
    for (const Expected& e : expected) {
        const PlotRecorder::LevelRange& level = recorder.LevelAt(e.channel, e.bucket);
        SCOPED_TRACE(testing::Message() << "channel " << e.channel << " bucket " << e.bucket);
        ASSERT_EQ(level.Present, e.present);
        if (e.present) {
            EXPECT_EQ(level.Low, e.low);
            EXPECT_EQ(level.High, e.high);
        }
    }

    PlotRecorder without(1, 8, 4);
    without.AddBlock(samples.data(), 3, false, nullptr);
    EXPECT_FALSE(without.HasLevels());
}

TEST(PlotRecorder, EventsAreNumberedByBlockAndBoundedWithTheRestCounted)
{
    PlotRecorder recorder(1, 100, 16);
    const std::vector<double> block(10, 0.0);
    const size_t extra = 5;
    for (size_t i = 0; i < PlotRecorder::kMaxEvents + extra; ++i) {
        recorder.AddBlock(block.data(), block.size(), true, nullptr);
        recorder.MarkLoop(i * 10 + 3);
    }
    // A block that delivered nothing still counts; its rise sits at the end so far.
    recorder.AddBlock(nullptr, 0, true, nullptr);

    ASSERT_EQ(recorder.Rises().size(), PlotRecorder::kMaxEvents);
    EXPECT_EQ(recorder.RisesNotKept(), extra + 1);
    ASSERT_EQ(recorder.Loops().size(), PlotRecorder::kMaxEvents);
    EXPECT_EQ(recorder.LoopsNotKept(), extra);
    EXPECT_EQ(recorder.Blocks(), PlotRecorder::kMaxEvents + extra + 1);
    for (size_t i = 0; i < PlotRecorder::kMaxEvents; ++i) {
        EXPECT_EQ(recorder.Rises()[i].Block, i + 1);
        EXPECT_EQ(recorder.Rises()[i].Frame, i * 10);
        EXPECT_EQ(recorder.Rises()[i].Frames, 10u);
        EXPECT_EQ(recorder.Loops()[i], i * 10 + 3);
    }

    PlotRecorder late(1, 100, 16);
    late.AddBlock(block.data(), block.size(), false, nullptr);
    late.AddBlock(nullptr, 0, true, nullptr);
    ASSERT_EQ(late.Rises().size(), 1u);
    EXPECT_EQ(late.Rises()[0].Block, 2u);
    EXPECT_EQ(late.Rises()[0].Frame, 10u);
    EXPECT_EQ(late.Rises()[0].Frames, 0u);
}

TEST(PlotRecorder, MemoryStaysWhatItWasAtConstructionHoweverLongTheRender)
{
    // Eight channels, a million frames with levels and events in every block.
    constexpr int kChannels = 8;
    constexpr size_t kBlock = 1000;
    PlotRecorder recorder(kChannels, 96000);
    const size_t held = recorder.HeldBytes();
    EXPECT_GT(held, 0u);
    const std::vector<double> block(kBlock * kChannels, 0.25);
    const std::vector<double> levels(kChannels, -12.0);
    for (int i = 0; i < 1000; ++i) {
        recorder.AddBlock(block.data(), kBlock, i % 10 == 0, levels.data());
        recorder.MarkLoop(uint64_t(i) * kBlock);
        EXPECT_LE(recorder.BucketCount(), recorder.Capacity());
    }
    EXPECT_EQ(recorder.Frames(), 1000u * kBlock);
    EXPECT_EQ(recorder.HeldBytes(), held);
    EXPECT_EQ(recorder.Capacity(), PlotRecorder::kDefaultBuckets);
}

} // namespace
