#include "stream/ProgressPercent.h"

#include <cstdint>

namespace {

// The rounded division moves the first position of the next percentage at most a step or two
// from the exact one; a guess that needs more than this is given up for a range of one position.
constexpr int kLargestCorrection = 8;

} // namespace

int32_t ProgressPercent::Ask(int64_t position, int64_t fileBytes)
{
    const int32_t percent = PercentOfFile(position, fileBytes);
    Bytes = fileBytes;
    Percent = percent;
    From = position;
    if (percent >= 100) {
        // Nothing beyond the end gives more than 100.
        To = INT64_MAX;
        return percent;
    }
    // Below 100 the position lies within the file, so the sums below stay small.
    // The first position of the next percentage, exactly: ceil((percent + 1) * fileBytes / 100).
    int64_t to = ((int64_t(percent) + 1) * int64_t(fileBytes) + 99) / 100;
    if (to <= position)
        to = position + 1;
    // The range [position, to) shares the percentage exactly when its last position does.
    for (int i = 0; to - 1 > position && PercentOfFile(to - 1, fileBytes) != percent; ++i) {
        if (i == kLargestCorrection) {
            To = position + 1;
            return percent;
        }
        --to;
    }
    for (int i = 0; i < kLargestCorrection && PercentOfFile(to, fileBytes) == percent; ++i)
        ++to;
    To = to;
    return percent;
}
