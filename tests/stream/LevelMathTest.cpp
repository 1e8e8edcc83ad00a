// The meter's arithmetic: its sums of squares on both kinds of processor, and its decibels
// against the C library's.

#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "host/PinFormat.h"

#include "stream/Decibels.h"
#include "stream/SumOfSquares.h"
#include "stream/VectorUnit.h"

namespace {

std::vector<double> Noise(size_t count, uint32_t seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> mantissa(-1.0, 1.0);
    std::uniform_int_distribution<int> exponent(-20, 40);
    std::vector<double> samples(count);
    for (double& s : samples)
        s = std::ldexp(mantissa(rng), exponent(rng));
    return samples;
}

TEST(MeterArithmetic, BothSumsAgreeBitForBitAndWithAPlainSum)
{
    if (!ProcessorHasAvx())
        GTEST_SKIP() << "this processor has no AVX";
    const double gains[] = {1.0, 0.5, -3.0, 0.0};
    for (int32_t count : {0, 1, 7, 15, 16, 17, 31, 33, 64, 100, 4096}) {
        for (double gain : gains) {
            SCOPED_TRACE(testing::Message() << count << " samples, gain " << gain);
            const std::vector<double> source = Noise(size_t(count) + 4, uint32_t(count));
            std::vector<double> baseline = source, wide = source;
            const double a = GainAndSumSquaresBaseline(baseline.data(), count, gain);
            const double b = GainAndSumSquaresWide(wide.data(), count, gain);
            EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0) << a << " " << b;
            EXPECT_EQ(baseline, wide);
            double plain = 0.0;
            for (int32_t j = 0; j < count; ++j) {
                EXPECT_EQ(baseline[size_t(j)], gain * source[size_t(j)]);
                plain += baseline[size_t(j)] * baseline[size_t(j)];
            }
            // The samples beyond the count are not touched.
            for (size_t j = size_t(count); j < source.size(); ++j)
                EXPECT_EQ(baseline[j], source[j]);
            EXPECT_NEAR(a, plain, plain * 1e-13);
        }
    }
}

#if TESSARON_DECIBELS_WIDE
// The one-pass step on processors with AVX2 against the separate steps (each pin's sum, its mean
// square, its decibels): the same samples and levels to the bit, a pin without a buffer passed over
// with its level kept, and pins from 16 on gained without a level.
TEST(MeterArithmetic, TheOnePassStepGivesTheSeparateStepsLevelsBitForBit)
{
    if (ProcessorVectorUnit() != VectorUnit::Avx2)
        GTEST_SKIP() << "this processor has no AVX2";
    constexpr double kRef = 90.30899869919436;
    constexpr double kUntouched = 123.0;
    for (int32_t pinCount : {1, 3, 4, 5, 8, 16, 18}) {
        for (int32_t count : {1, 15, 16, 17, 64, 100}) {
            for (double gain : {1.0, 0.5, -3.0}) {
                SCOPED_TRACE(testing::Message() << pinCount << " pins, " << count << " samples, gain " << gain);
                std::vector<std::vector<double>> ours, theirs;
                std::vector<PinFormat> records(static_cast<size_t>(pinCount));
                std::vector<PinFormat*> pins;
                for (int32_t k = 0; k < pinCount; ++k) {
                    ours.push_back(Noise(size_t(count), uint32_t(k * 1000 + count)));
                    if (k == 2)
                        ours.back().assign(size_t(count), 0.0); // a silent pin
                    theirs.push_back(ours.back());
                    // Pin 1 has no buffer.
                    records[size_t(k)].Buffer = k == 1 ? nullptr : ours.back().data();
                    pins.push_back(&records[size_t(k)]);
                }
                const int32_t kept = pinCount < 16 ? pinCount : 16;
                double levels[16], expected[16];
                for (int i = 0; i < 16; ++i)
                    levels[i] = expected[i] = kUntouched;
                GainAndLevelsOfPinsWide(pins.data(), pinCount, count, gain, kRef, levels, kept);
                for (int32_t k = 0; k < pinCount; ++k) {
                    if (k == 1)
                        continue;
                    const double sum = GainAndSumSquaresBaseline(theirs[size_t(k)].data(), count, gain);
                    if (k < kept)
                        expected[k] = MeanSquareDecibels(sum * (1.0 / double(count))) - kRef;
                    EXPECT_EQ(ours[size_t(k)], theirs[size_t(k)]) << "pin " << k;
                }
                EXPECT_EQ(levels[1], kUntouched);
                if (pinCount > 2) {
                    EXPECT_EQ(levels[2], -std::numeric_limits<double>::infinity());
                }
                EXPECT_EQ(std::memcmp(levels, expected, sizeof levels), 0);
            }
        }
    }
}
#endif

TEST(MeterArithmetic, DecibelsAgreeWithTheLibraryOverEveryMagnitude)
{
    const auto library = [](double x) { return 20.0 * std::log10(std::sqrt(x)); };
    const double sqrt2 = std::sqrt(2.0);
    // Powers of two and their neighbours, the mantissa of sqrt(2) where the reduction turns, the
    // ends of the normal range and the subnormals, which the library takes.
    std::vector<double> values = {DBL_MIN, DBL_MAX, std::nextafter(DBL_MIN, 0.0), 4.9e-324, 1.0, 2.0, 0.5,
                                  sqrt2, std::nextafter(sqrt2, 0.0), std::nextafter(sqrt2, 2.0), 1e-300, 1e300};
    for (int e = -1074; e <= 1023; e += 7) {
        values.push_back(std::ldexp(1.0, e));
        values.push_back(std::ldexp(1.37, e));
        values.push_back(std::ldexp(sqrt2, e));
    }
    std::mt19937_64 rng(7);
    for (int i = 0; i < 20000; ++i) {
        const uint64_t bits = rng() & 0x7FEFFFFFFFFFFFFFull; // finite and positive
        double x;
        std::memcpy(&x, &bits, sizeof x);
        values.push_back(x);
    }
    for (double x : values) {
        ASSERT_GT(x, 0.0);
        ASSERT_NEAR(MeanSquareDecibels(x), library(x), 1e-11) << x;
    }

    // Two at a time: the scalar answers to the bit, pairs with a special in either lane included.
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    values.insert(values.end(), {0.0, inf, nan, 4.9e-324, 1.0});
    for (size_t i = 0; i + 1 < values.size(); ++i) {
        const double pair[2] = {values[i], values[(i * 7919 + 3) % values.size()]};
        double both[2];
        MeanSquareDecibelsOfTwo(pair, both);
        for (int lane = 0; lane < 2; ++lane) {
            const double alone = MeanSquareDecibels(pair[lane]);
            if (std::isnan(alone))
                EXPECT_TRUE(std::isnan(both[lane])) << pair[lane];
            else
                ASSERT_EQ(std::memcmp(&both[lane], &alone, sizeof alone), 0) << pair[lane] << " in lane " << lane;
        }
    }

#if TESSARON_DECIBELS_WIDE
    // Four at a time, on processors with AVX2: the scalar answers to the bit as well.
    if (ProcessorVectorUnit() == VectorUnit::Avx2) {
        for (size_t i = 0; i + 3 < values.size(); ++i) {
            const double four[4] = {values[i], values[(i * 7919 + 3) % values.size()], values[i + 1],
                                    values[(i * 104729 + 11) % values.size()]};
            double all[4];
            MeanSquareDecibelsOfFour(four, all);
            for (int lane = 0; lane < 4; ++lane) {
                const double alone = MeanSquareDecibels(four[lane]);
                if (std::isnan(alone))
                    EXPECT_TRUE(std::isnan(all[lane])) << four[lane];
                else
                    ASSERT_EQ(std::memcmp(&all[lane], &alone, sizeof alone), 0) << four[lane] << " in lane " << lane;
            }
        }
    }
#endif

    EXPECT_EQ(MeanSquareDecibels(0.0), -inf); // a silent pin
    EXPECT_EQ(MeanSquareDecibels(inf), inf);
    EXPECT_TRUE(std::isnan(MeanSquareDecibels(nan)));
}

} // namespace
