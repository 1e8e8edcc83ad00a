// The position bar's percentage, kept for a range of positions between divisions: it must answer
// exactly what the division answers, for any file length and any order of positions (play, a loop
// back to the start, seeks either way).

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "stream/ProgressPercent.h"

namespace streamtest {
namespace {

// Positions around every percentage's first position, before the start and beyond the end.
std::vector<int64_t> PositionsToTry(int32_t fileBytes)
{
    std::vector<int64_t> positions = {-3, -1, int64_t(fileBytes) * 2, INT64_MAX, INT64_MIN};
    if (fileBytes <= 1000) {
        for (int64_t p = 0; p <= fileBytes + 2; ++p)
            positions.push_back(p);
        return positions;
    }
    for (int64_t k = 0; k <= 101; ++k) {
        const int64_t exact = k * fileBytes / 100;
        for (int64_t d = -3; d <= 3; ++d)
            positions.push_back(exact + d);
    }
    return positions;
}

TEST(ProgressPercentTest, AnswersWhatTheDivisionAnswersInEveryOrder)
{
    // 100 is a length where the division skips a percentage (29 / 100 * 100 rounds below 29).
    const int32_t lengths[] = {1, 2, 3, 7, 99, 100, 101, 199, 1000, 4099, 65537, 1000003, 11520000, INT32_MAX};
    std::mt19937 shuffle(2026);
    for (const int32_t fileBytes : lengths) {
        std::vector<int64_t> positions = PositionsToTry(fileBytes);
        std::sort(positions.begin(), positions.end());
        std::vector<int64_t> descending(positions.rbegin(), positions.rend());
        std::vector<int64_t> shuffled = positions;
        std::shuffle(shuffled.begin(), shuffled.end(), shuffle);
        for (const std::vector<int64_t>* order : {&positions, &descending, &shuffled}) {
            ProgressPercent kept;
            for (const int64_t position : *order) {
                ASSERT_EQ(kept.At(position, fileBytes), PercentOfFile(position, fileBytes))
                    << "file of " << fileBytes << " bytes, position " << position;
            }
        }
    }
}

TEST(ProgressPercentTest, ARangeBelongsToOneFileLength)
{
    ProgressPercent kept;
    EXPECT_EQ(kept.At(50, 1000), 5);
    EXPECT_EQ(kept.At(50, 100), 50) << "another file with the position inside the kept range";
    EXPECT_EQ(kept.At(51, 1000), 5);
    EXPECT_EQ(kept.At(0, 1), 0);
    EXPECT_EQ(kept.At(1, 1), 100);
    EXPECT_EQ(kept.At(1, 2), 50);
}

} // namespace
} // namespace streamtest
