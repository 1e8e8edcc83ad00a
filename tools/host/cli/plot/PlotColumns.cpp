/*
 * Maps a pixel column to the frames [from, to), those to the buckets first to last, and merges the
 * buckets' extremes, squares and frame counts into one summary. Buckets are taken whole, so
 * neighbouring columns can share one.
 */
#include "PlotColumns.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace refhost::cli {

ColumnSummary SummarizeColumn(const PlotRecorder& recorder, int channel, int column, int columns)
{
    ColumnSummary summary;
    const uint64_t frames = recorder.Frames();
    const size_t buckets = recorder.BucketCount();
    if (frames == 0 || buckets == 0 || columns <= 0 || column < 0 || column >= columns)
        return summary;
    // A recording shorter than the picture is wide gives several columns the same frame.
    const uint64_t from = uint64_t(column) * frames / uint64_t(columns);
    // At least one frame: with 10 frames over 1488 columns, column 0 would otherwise get to = 0,
    // and to - 1 below would wrap around.
    const uint64_t to = std::max(from + 1, uint64_t(column + 1) * frames / uint64_t(columns));
    const size_t first = size_t(from / recorder.FramesPerBucket());
    const size_t last = std::min(buckets - 1, size_t((to - 1) / recorder.FramesPerBucket()));

    double low = std::numeric_limits<double>::infinity();
    double high = -low;
    double squares = 0.0;
    uint64_t counted = 0;
    double levelLow = low;
    double levelHigh = -low;
    for (size_t b = first; b <= last; ++b) {
        const PlotRecorder::Bucket& bucket = recorder.At(channel, b);
        low = std::min(low, bucket.Min);
        high = std::max(high, bucket.Max);
        squares += bucket.SumSquares;
        counted += recorder.FramesIn(b);
        const PlotRecorder::LevelRange& level = recorder.LevelAt(channel, b);
        if (level.Present) {
            summary.HasLevel = true;
            levelLow = std::min(levelLow, level.Low);
            levelHigh = std::max(levelHigh, level.High);
        }
    }
    if (counted == 0)
        return summary;
    summary.Any = true;
    summary.Min = low;
    summary.Max = high;
    // Divided by the frames of all merged buckets together, so a bucket with fewer frames weighs
    // less.
    summary.Rms = std::sqrt(squares / double(counted));
    // Without a level these are +inf and -inf, so HasLevel has to be checked before they are used.
    summary.LevelLow = levelLow;
    summary.LevelHigh = levelHigh;
    return summary;
}

} // namespace refhost::cli
