/*
 * Reduces interleaved samples of unknown length to a fixed grid of buckets per channel, with a
 * parallel grid of level ranges. AddBlock pours frames into the current bucket and opens the next
 * one when it is full. When the grid runs out, MergePairs folds it into its lower half and doubles
 * the frames per bucket, so resolution halves while the memory stays as it was. Rises and loop
 * points go into lists reserved up front, with a count of what no longer fits.
 */
#include "PlotRecorder.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace refhost::cli {

namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();

} // namespace

// The capacity is made even so that MergePairs finds a partner for every bucket: 5 becomes 6, and
// 0 becomes 2.
PlotRecorder::PlotRecorder(int channels, uint32_t rate, size_t buckets)
    : ChannelCount(std::clamp(channels, 1, 64)),
      SampleRate(rate ? rate : 1),
      BucketCapacity(std::max<size_t>(2, buckets + (buckets & 1)))
{
    Envelope.resize(BucketCapacity * size_t(ChannelCount));
    Levels.resize(BucketCapacity * size_t(ChannelCount));
    RiseList.reserve(kMaxEvents);
    LoopList.reserve(kMaxEvents);
    OpenBucket(0);
}

size_t PlotRecorder::HeldBytes() const
{
    return Envelope.capacity() * sizeof(Bucket) + Levels.capacity() * sizeof(LevelRange) +
           RiseList.capacity() * sizeof(Rise) + LoopList.capacity() * sizeof(uint64_t);
}

void PlotRecorder::OpenBucket(size_t bucket)
{
    for (int channel = 0; channel < ChannelCount; ++channel) {
        const size_t at = bucket * size_t(ChannelCount) + size_t(channel);
        // A range turned inside out is the neutral start: the first sample replaces both ends, and
        // merging with an untouched level range changes nothing.
        Envelope[at] = {kInfinity, -kInfinity, 0.0};
        Levels[at] = {kInfinity, -kInfinity, false};
    }
}

// The buckets are all full: each neighbouring pair becomes one bucket of twice the frames, which
// keeps the extremes and the sums, and the upper half is free again.
void PlotRecorder::MergePairs()
{
    const size_t channels = size_t(ChannelCount);
    for (size_t to = 0; to < BucketCapacity / 2; ++to) {
        for (size_t channel = 0; channel < channels; ++channel) {
            const Bucket& a = Envelope[(2 * to) * channels + channel];
            const Bucket& b = Envelope[(2 * to + 1) * channels + channel];
            const Bucket merged{std::min(a.Min, b.Min), std::max(a.Max, b.Max), a.SumSquares + b.SumSquares};
            const LevelRange& la = Levels[(2 * to) * channels + channel];
            const LevelRange& lb = Levels[(2 * to + 1) * channels + channel];
            const LevelRange level{std::min(la.Low, lb.Low), std::max(la.High, lb.High), la.Present || lb.Present};
            // Working upwards in place is possible because the target index is at most the first
            // source index, 2 * to, so no pair is overwritten before it is read.
            Envelope[to * channels + channel] = merged;
            Levels[to * channels + channel] = level;
        }
    }
    Current = BucketCapacity / 2;
    PerBucket *= 2;
}

void PlotRecorder::AddBlock(const double* interleaved, size_t frames, bool statusRose, const double* levelsDb)
{
    ++BlockCount;
    // Noted before TotalFrames advances, so the rise points at the first frame of its block.
    if (statusRose) {
        if (RiseList.size() < kMaxEvents)
            RiseList.push_back({BlockCount, TotalFrames, frames});
        else
            ++RisesDropped;
    }
    if (!interleaved)
        frames = 0;
    LevelsSeen = LevelsSeen || (levelsDb && frames > 0);

    const size_t channels = size_t(ChannelCount);
    size_t done = 0;
    while (done < frames) {
        // The next bucket is opened only when another frame needs it. With a capacity of 4 and one
        // frame per bucket, frame 4 triggers the merge: buckets 0 and 1 then hold two frames each,
        // and frame 4 lands in bucket 2.
        if (FramesInCurrent == PerBucket) {
            if (++Current == BucketCapacity)
                MergePairs();
            FramesInCurrent = 0;
            OpenBucket(Current);
        }
        const size_t take = size_t(std::min<uint64_t>(frames - done, PerBucket - FramesInCurrent));
        Bucket* row = &Envelope[Current * channels];
        const double* in = interleaved + done * channels;
        for (size_t frame = 0; frame < take; ++frame, in += channels) {
            for (size_t channel = 0; channel < channels; ++channel) {
                // A NaN would make the extremes meaningless; it counts as silence.
                const double v = std::isnan(in[channel]) ? 0.0 : in[channel];
                Bucket& bucket = row[channel];
                bucket.Min = std::min(bucket.Min, v);
                bucket.Max = std::max(bucket.Max, v);
                bucket.SumSquares += v * v;
            }
        }
        // Inside the loop, so a block that spans several buckets leaves its levels in each of
        // them.
        if (levelsDb) {
            LevelRange* levels = &Levels[Current * channels];
            for (size_t channel = 0; channel < channels; ++channel) {
                const double db = levelsDb[channel];
                if (std::isnan(db))
                    continue;
                levels[channel].Low = std::min(levels[channel].Low, db);
                levels[channel].High = std::max(levels[channel].High, db);
                levels[channel].Present = true;
            }
        }
        FramesInCurrent += take;
        TotalFrames += take;
        done += take;
    }
}

void PlotRecorder::MarkLoop(uint64_t frame)
{
    if (LoopList.size() < kMaxEvents)
        LoopList.push_back(frame);
    else
        ++LoopsDropped;
}

} // namespace refhost::cli
