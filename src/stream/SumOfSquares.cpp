#include "stream/SumOfSquares.h"

#include "stream/Decibels.h"
#include "stream/VectorUnit.h"

#if defined(__i386__) || defined(__x86_64__)
#define TESSARON_X86 1
#include <immintrin.h>
#else
#define TESSARON_X86 0
#endif

namespace {

constexpr int kLanes = 16;
// The meter keeps the levels of at most this many pins.
constexpr int32_t kLevelsAtMost = 16;

// Lane i with lane i + 8, then the eight sums as a tree.
double SumLanes(const double (&lanes)[kLanes])
{
    double pairs[kLanes / 2];
    for (int i = 0; i < kLanes / 2; ++i)
        pairs[i] = lanes[i] + lanes[i + kLanes / 2];
    return ((pairs[0] + pairs[1]) + (pairs[2] + pairs[3])) + ((pairs[4] + pairs[5]) + (pairs[6] + pairs[7]));
}

inline __attribute__((always_inline)) double BaselineBody(double* samples, int32_t count, double gain)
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
// would round the squares differently from the baseline. Each register's sample is gained,
// stored and squared before the next is loaded, so that the four sums, the gain and the
// temporaries fit the eight registers of a 32-bit build without a sum going to memory.
// Returns SumLanes' tree but for its last addition: (pairs 0-3 summed, pairs 4-7 summed), so that
// the meter can finish four pins' sums in one register.
__attribute__((target("avx"), always_inline)) inline __m128d WideHalves(double* samples, int32_t count, double gain)
{
    const __m256d g = _mm256_set1_pd(gain);
    __m256d s0 = _mm256_setzero_pd(), s1 = _mm256_setzero_pd(); // lanes 0-3, 4-7
    __m256d s2 = _mm256_setzero_pd(), s3 = _mm256_setzero_pd(); // lanes 8-11, 12-15
    int32_t j = 0;
    if (gain == 1.0) {
        // A gain of 1 leaves every sample as it is (1 x s is s): the samples are only read.
        for (; j + kLanes <= count; j += kLanes) {
            const double* at = samples + j;
            __m256d v = _mm256_loadu_pd(at);
            s0 = _mm256_add_pd(s0, _mm256_mul_pd(v, v));
            v = _mm256_loadu_pd(at + 4);
            s1 = _mm256_add_pd(s1, _mm256_mul_pd(v, v));
            v = _mm256_loadu_pd(at + 8);
            s2 = _mm256_add_pd(s2, _mm256_mul_pd(v, v));
            v = _mm256_loadu_pd(at + 12);
            s3 = _mm256_add_pd(s3, _mm256_mul_pd(v, v));
        }
    }
    for (; j + kLanes <= count; j += kLanes) {
        double* at = samples + j;
        __m256d v = _mm256_mul_pd(g, _mm256_loadu_pd(at));
        _mm256_storeu_pd(at, v);
        s0 = _mm256_add_pd(s0, _mm256_mul_pd(v, v));
        v = _mm256_mul_pd(g, _mm256_loadu_pd(at + 4));
        _mm256_storeu_pd(at + 4, v);
        s1 = _mm256_add_pd(s1, _mm256_mul_pd(v, v));
        v = _mm256_mul_pd(g, _mm256_loadu_pd(at + 8));
        _mm256_storeu_pd(at + 8, v);
        s2 = _mm256_add_pd(s2, _mm256_mul_pd(v, v));
        v = _mm256_mul_pd(g, _mm256_loadu_pd(at + 12));
        _mm256_storeu_pd(at + 12, v);
        s3 = _mm256_add_pd(s3, _mm256_mul_pd(v, v));
    }
    // The samples after the last whole sixteen go to lane 0, one after another.
    if (j < count) {
        double lane0 = _mm_cvtsd_f64(_mm256_castpd256_pd128(s0));
        for (; j < count; ++j) {
            const double v = gain * samples[j];
            samples[j] = v;
            lane0 += v * v;
        }
        s0 = _mm256_blend_pd(s0, _mm256_set1_pd(lane0), 0x1);
    }
    // SumLanes' tree: lane i with lane i + 8, then the pairs of neighbours (the horizontal add),
    // then the two halves.
    const __m256d pairs03 = _mm256_add_pd(s0, s2); // pairs 0-3
    const __m256d pairs47 = _mm256_add_pd(s1, s3); // pairs 4-7
    // (p0 + p1, p4 + p5, p2 + p3, p6 + p7)
    const __m256d neighbours = _mm256_hadd_pd(pairs03, pairs47);
    // (p0 + p1) + (p2 + p3), (p4 + p5) + (p6 + p7)
    return _mm_add_pd(_mm256_castpd256_pd128(neighbours), _mm256_extractf128_pd(neighbours, 1));
}

__attribute__((target("avx"), always_inline)) inline double WideBody(double* samples, int32_t count, double gain)
{
    const __m128d halves = WideHalves(samples, count, gain);
    return _mm_cvtsd_f64(halves) + _mm_cvtsd_f64(_mm_unpackhi_pd(halves, halves));
}
#endif

// Every channel pin with a buffer, in one call per block.
template <typename Body>
inline __attribute__((always_inline)) void SumPins(Body body, PinFormat* const* pins, int32_t channelPins,
                                                   int32_t count, double gain, double* sums, bool* measured,
                                                   int32_t kept)
{
    for (int32_t k = 0; k < channelPins; ++k) {
        PinFormat* pin = pins[k];
        const bool has = pin && pin->Buffer;
        const double sum = has ? body(static_cast<double*>(pin->Buffer), count, gain) : 0.0;
        if (k < kept) {
            sums[k] = sum;
            measured[k] = has;
        }
    }
}

void BaselinePins(PinFormat* const* pins, int32_t channelPins, int32_t count, double gain, double* sums,
                  bool* measured, int32_t kept)
{
    SumPins([](double* samples, int32_t n, double g) { return BaselineBody(samples, n, g); }, pins, channelPins,
            count, gain, sums, measured, kept);
}

#if TESSARON_X86
__attribute__((target("avx"))) void WidePins(PinFormat* const* pins, int32_t channelPins, int32_t count,
                                             double gain, double* sums, bool* measured, int32_t kept)
{
    SumPins([](double* samples, int32_t n, double g) __attribute__((target("avx"))) { return WideBody(samples, n, g); },
            pins, channelPins, count, gain, sums, measured, kept);
}
#endif

} // namespace

double GainAndSumSquaresBaseline(double* samples, int32_t count, double gain)
{
    return BaselineBody(samples, count, gain);
}

#if TESSARON_X86
__attribute__((target("avx"))) double GainAndSumSquaresWide(double* samples, int32_t count, double gain)
{
    return WideBody(samples, count, gain);
}
#else
double GainAndSumSquaresWide(double* samples, int32_t count, double gain)
{
    return BaselineBody(samples, count, gain);
}
#endif

#if TESSARON_X86
__attribute__((target("avx2"))) void GainAndLevelsOfPinsWide(PinFormat* const* pins, int32_t channelPins, int32_t count,
                                                            double gain, double levelRef, double* levels, int32_t kept)
{
    if (kept > kLevelsAtMost)
        kept = kLevelsAtMost;
    const __m256d perFrame = _mm256_set1_pd(1.0 / double(count));
    const __m256d one = _mm256_set1_pd(1.0);
    // The sums of every pin first, then the levels of all, so that the levels of one four need
    // not wait for the sums of the next. A pin without a buffer, and the places after the last
    // pin, are not measured: their halves are 0 and their mean square 1, whose level is thrown away.
    __m128d halves[kLevelsAtMost];
    int64_t has[kLevelsAtMost];
    const int32_t groups = (kept + 3) / 4;
    for (int32_t k = 0; k < groups * 4; ++k) {
        PinFormat* pin = k < kept ? pins[k] : nullptr;
        has[k] = pin && pin->Buffer ? -1 : 0;
        halves[k] = has[k] ? WideHalves(static_cast<double*>(pin->Buffer), count, gain) : _mm_setzero_pd();
    }
    for (int32_t g = 0; g < groups; ++g) {
        const int32_t k = g * 4;
        // The last addition of each pin's tree, four pins at once: the horizontal add of (a, b)
        // and (c, d) gives (a0 + a1, c0 + c1, b0 + b1, d0 + d1), put in pin order.
        const __m256d ab = _mm256_insertf128_pd(_mm256_castpd128_pd256(halves[k]), halves[k + 1], 1);
        const __m256d cd = _mm256_insertf128_pd(_mm256_castpd128_pd256(halves[k + 2]), halves[k + 3], 1);
        const __m256d sums = _mm256_permute4x64_pd(_mm256_hadd_pd(ab, cd), _MM_SHUFFLE(3, 1, 2, 0));
        const __m256i measured = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(has + k));
        double meanSquares[4], decibels[4];
        _mm256_storeu_pd(meanSquares, _mm256_blendv_pd(one, _mm256_mul_pd(sums, perFrame), _mm256_castsi256_pd(measured)));
        MeanSquareDecibelsOfFour(meanSquares, decibels);
        // A silent pin's mean square is 0: its level is minus infinity, never clamped.
        _mm256_maskstore_pd(levels + k, measured, _mm256_sub_pd(_mm256_loadu_pd(decibels), _mm256_set1_pd(levelRef)));
    }
    // Pins beyond the levels are gained only.
    for (int32_t k = kept; k < channelPins; ++k) {
        PinFormat* pin = pins[k];
        if (pin && pin->Buffer)
            WideHalves(static_cast<double*>(pin->Buffer), count, gain);
    }
}
#endif

void GainAndSumSquaresOfPins(PinFormat* const* pins, int32_t channelPins, int32_t count, double gain, double* sums,
                             bool* measured, int32_t kept)
{
#if TESSARON_X86
    if (ProcessorHasAvx()) {
        WidePins(pins, channelPins, count, gain, sums, measured, kept);
        return;
    }
#endif
    BaselinePins(pins, channelPins, count, gain, sums, measured, kept);
}
