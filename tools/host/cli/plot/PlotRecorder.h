#pragma once

// A picture of a render: what the channel pins delivered, reduced as it goes to a fixed number of
// buckets per channel, the blocks in which the status pin rose, the points where the file started
// again and the plug-in's own levels, drawn into a PNG file at the end. Its memory is taken whole
// at construction and never grows, however long the render.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace refhost::cli {

class PlotRecorder {
public:
    // Buckets per channel: about twice the picture's columns, so that a merge, which halves the
    // buckets in use, still leaves at least one bucket for every column.
    static constexpr size_t kDefaultBuckets = 4096;
    // Events kept of each kind; later ones are only counted.
    static constexpr size_t kMaxEvents = 32;

    // One bucket of one channel: the extremes of its samples and the sum of their squares.
    struct Bucket {
        double Min;
        double Max;
        double SumSquares;
    };
    // The plug-in's levels of the blocks that overlap a bucket (dB; -inf for a silent block).
    struct LevelRange {
        double Low;
        double High;
        bool   Present;
    };
    // A block in which the status pin rose: its number (the first block is 1) and its frames.
    struct Rise {
        uint64_t Block;
        uint64_t Frame;
        uint64_t Frames;
    };

    // Before the render: takes all the memory the recording will use. `channels` is held to 1 to
    // 64, a `rate` of 0 is taken as 1, `buckets` is raised to an even count of at least 2.
    PlotRecorder(int channels, uint32_t rate, size_t buckets = kDefaultBuckets);

    // Processing thread only (the render loop's per-block callback): no lock, no allocation.
    // One block as written to the output: interleaved, full scale +-1.0, `frames` frames (0 for a
    // block that was not written: it still counts and its rise is placed at the end so far).
    // `statusRose`: the status pin rose in this block. `levelsDb`: null, or one level per channel
    // (the plug-in's own metering, dB relative to the device's full scale; -inf for silence).
    void AddBlock(const double* interleaved, size_t frames, bool statusRose, const double* levelsDb);
    // Processing thread only: the file started again at this output frame.
    void MarkLoop(uint64_t frame);

    // After the render, on one thread at a time (the font caches are let go at its end). Draws
    // the picture, headed by `title`, and writes it as a PNG file; false with a one-line reason
    // (cairo's status text, or the system's error) when it cannot. A failed write leaves no file.
    bool WritePng(const std::string& path, const std::string& title, std::string* reason) const;
    // Whether this build draws pictures at all (the win32 build has no cairo); false with the reason.
    // Asked before a render begins, so that nothing plays for a picture that cannot be drawn.
    static bool CanDraw(std::string* reason);

    // What was recorded, for the drawing and the tests. Buckets before the last are full; the last
    // may be partial. Bucket b covers frames b * FramesPerBucket() onwards.
    int      Channels() const { return ChannelCount; }
    uint32_t Rate() const { return SampleRate; }
    uint64_t Frames() const { return TotalFrames; }
    uint64_t Blocks() const { return BlockCount; }
    size_t   Capacity() const { return BucketCapacity; }
    size_t   BucketCount() const { return Current + (FramesInCurrent > 0 ? 1 : 0); }
    uint64_t FramesPerBucket() const { return PerBucket; }
    uint64_t FramesIn(size_t bucket) const { return bucket < Current ? PerBucket : FramesInCurrent; }
    const Bucket&     At(int channel, size_t bucket) const { return Envelope[bucket * size_t(ChannelCount) + size_t(channel)]; }
    const LevelRange& LevelAt(int channel, size_t bucket) const { return Levels[bucket * size_t(ChannelCount) + size_t(channel)]; }
    bool HasLevels() const { return LevelsSeen; }
    const std::vector<Rise>&     Rises() const { return RiseList; }
    const std::vector<uint64_t>& Loops() const { return LoopList; }
    uint64_t RisesNotKept() const { return RisesDropped; }
    uint64_t LoopsNotKept() const { return LoopsDropped; }
    // The bytes the recording holds; the same from construction to the end.
    size_t HeldBytes() const;

private:
    void OpenBucket(size_t bucket);
    void MergePairs();

    // The shape, fixed at construction.
    int      ChannelCount;
    uint32_t SampleRate;
    size_t   BucketCapacity;

    // The buckets, bucket-major (all channels of bucket 0, then of bucket 1, ...): Current is the
    // one being filled, FramesInCurrent of its PerBucket frames are in.
    std::vector<Bucket>     Envelope;
    std::vector<LevelRange> Levels;
    size_t   Current = 0;
    uint64_t FramesInCurrent = 0;
    uint64_t PerBucket = 1;
    uint64_t TotalFrames = 0;
    uint64_t BlockCount = 0;
    bool     LevelsSeen = false;

    // The events: the first kMaxEvents of each kind (reserved at construction), the rest counted.
    std::vector<Rise>     RiseList;
    std::vector<uint64_t> LoopList;
    uint64_t RisesDropped = 0;
    uint64_t LoopsDropped = 0;
};

} // namespace refhost::cli
