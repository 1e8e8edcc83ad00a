#include "stream/SumOfSquares.h"

#if defined(__i386__) || defined(__x86_64__)
#define TESSARON_X86 1
#include <immintrin.h>
#else
#define TESSARON_X86 0
#endif

namespace {

constexpr int kLanes = 16;

// Lane i with lane i + 8, then the eight sums as a tree.
double SumLanes(const double (&lanes)[kLanes])
{
    double pairs[kLanes / 2];
    for (int i = 0; i < kLanes / 2; ++i)
        pairs[i] = lanes[i] + lanes[i + kLanes / 2];
    return ((pairs[0] + pairs[1]) + (pairs[2] + pairs[3])) + ((pairs[4] + pairs[5]) + (pairs[6] + pairs[7]));
}

// Asked once, when the module loads, so that no block pays for it.
bool DetectAvx()
{
#if TESSARON_X86
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx");
#else
    return false;
#endif
}

const bool kProcessorHasAvx = DetectAvx();

} // namespace

double GainAndSumSquaresBaseline(double* samples, int32_t count, double gain)
{
    double lanes[kLanes] = {};
    int32_t j = 0;
    for (; j + kLanes <= count; j += kLanes) {
        for (int lane = 0; lane < kLanes; ++lane) {
            const double v = gain * samples[j + lane];
            samples[j + lane] = v;
            lanes[lane] += v * v;
        }
    }
    for (; j < count; ++j) {
        const double v = gain * samples[j];
        samples[j] = v;
        lanes[0] += v * v;
    }
    return SumLanes(lanes);
}

#if TESSARON_X86
// The same lanes, four to a register. Only AVX is asked for, not FMA: a fused multiply-add
// would round the squares differently from the baseline.
__attribute__((target("avx"))) double GainAndSumSquaresWide(double* samples, int32_t count, double gain)
{
    const __m256d g = _mm256_set1_pd(gain);
    __m256d sums[4] = {_mm256_setzero_pd(), _mm256_setzero_pd(), _mm256_setzero_pd(), _mm256_setzero_pd()};
    int32_t j = 0;
    for (; j + kLanes <= count; j += kLanes) {
        for (int r = 0; r < 4; ++r) {
            const __m256d v = _mm256_mul_pd(g, _mm256_loadu_pd(samples + j + 4 * r));
            _mm256_storeu_pd(samples + j + 4 * r, v);
            sums[r] = _mm256_add_pd(sums[r], _mm256_mul_pd(v, v));
        }
    }
    double lanes[kLanes];
    for (int r = 0; r < 4; ++r)
        _mm256_storeu_pd(lanes + 4 * r, sums[r]);
    for (; j < count; ++j) {
        const double v = gain * samples[j];
        samples[j] = v;
        lanes[0] += v * v;
    }
    return SumLanes(lanes);
}
#else
double GainAndSumSquaresWide(double* samples, int32_t count, double gain)
{
    return GainAndSumSquaresBaseline(samples, count, gain);
}
#endif

bool ProcessorHasAvx()
{
    return kProcessorHasAvx;
}

double GainAndSumSquares(double* samples, int32_t count, double gain)
{
    return kProcessorHasAvx ? GainAndSumSquaresWide(samples, count, gain)
                            : GainAndSumSquaresBaseline(samples, count, gain);
}
