#pragma once

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__i386__) || defined(__x86_64__)
#include <immintrin.h>
#define TESSARON_DECIBELS_WIDE 1
#else
#define TESSARON_DECIBELS_WIDE 0
#endif

// The level in dB of a mean square: 10 log10(x), which is 20 log10 of the RMS. The meter takes
// eight of these per block; the C library's log10 costs as much as metering a short block, so
// this one is a short series of its own, within 1e-11 dB of 20 log10(sqrt(x)) for every
// positive double. Zero gives minus infinity, infinity plus infinity, NaN NaN, as the library's.
// Any thread; pure. Inline, so that the meter's eight overlap one another.

namespace decibels {

constexpr double kTenLog10Of2 = 3.0102999566398119521; // 10 log10(2): dB per octave of power
constexpr double kTenOverLn10 = 4.3429448190325182765; // 10 / ln(10): dB per neper of power
constexpr uint64_t kMantissaMask = (uint64_t(1) << 52) - 1;
constexpr double kSqrt2 = 1.41421356237309504880; // the double nearest sqrt(2)

} // namespace decibels

inline double MeanSquareDecibels(double x)
{
    // Zero, subnormal, infinite and NaN mean squares are rare; the library takes them.
    if (!(x >= DBL_MIN && x <= DBL_MAX))
        return 10.0 * std::log10(x);

    // x = m 2^e with m in [sqrt(1/2), sqrt(2)), read off the bits: the exponent field, and the
    // mantissa under the exponent of 1. With SSE2 the bits stay in a vector register; a 32-bit
    // build would otherwise move them through memory in halves, which costs more than the rest.
#if defined(__SSE2__)
    const __m128i bits = _mm_castpd_si128(_mm_set_sd(x));
    int exponent = _mm_cvtsi128_si32(_mm_srli_epi64(bits, 52)) - 1023;
    const __m128i mantissa = _mm_and_si128(bits, _mm_set_epi32(0, 0, int32_t(decibels::kMantissaMask >> 32), -1));
    double m = _mm_cvtsd_f64(_mm_castsi128_pd(_mm_or_si128(mantissa, _mm_set_epi32(0, 0, 0x3FF00000, 0))));
#else
    uint64_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    int exponent = int(bits >> 52) - 1023;
    const uint64_t mantissa = (bits & decibels::kMantissaMask) | (uint64_t(1023) << 52);
    double m;
    std::memcpy(&m, &mantissa, sizeof m);
#endif
    // m in [1, 2) now; above sqrt(2) it is halved (exactly) and the exponent takes the factor.
    if (m > decibels::kSqrt2) {
        m *= 0.5;
        exponent += 1;
    }

    // ln m = 2 atanh(s) = 2 (s + s^3/3 + s^5/5 + ...), s = (m - 1) / (m + 1). |s| < 0.1716, so the
    // terms after s^13/13 add less than 3e-13 dB. The polynomial in s^2 is summed in pairs
    // (Estrin's scheme), so that its multiplications need not wait for one another.
    const double s = (m - 1.0) / (m + 1.0);
    const double z = s * s;
    const double z2 = z * z;
    const double z4 = z2 * z2;
    const double series = (1.0 + z * (1.0 / 3.0)) + z2 * ((1.0 / 5.0) + z * (1.0 / 7.0))
                        + z4 * (((1.0 / 9.0) + z * (1.0 / 11.0)) + z2 * (1.0 / 13.0));
    const double lnM = 2.0 * s * series;
    return double(exponent) * decibels::kTenLog10Of2 + lnM * decibels::kTenOverLn10;
}

// MeanSquareDecibels of x[0] and x[1] into out[0] and out[1], the two in one vector register:
// the same operations in the same order on each, so the answers are the scalar one's to the bit.
// A pair with a mean square outside the normal range goes to the scalar one whole.
inline void MeanSquareDecibelsOfTwo(const double* x, double* out)
{
#if defined(__SSE2__)
    const __m128d v = _mm_loadu_pd(x);
    const __m128d normal = _mm_and_pd(_mm_cmpge_pd(v, _mm_set1_pd(DBL_MIN)), _mm_cmple_pd(v, _mm_set1_pd(DBL_MAX)));
    if (_mm_movemask_pd(normal) != 3) {
        out[0] = MeanSquareDecibels(x[0]);
        out[1] = MeanSquareDecibels(x[1]);
        return;
    }
    const __m128i bits = _mm_castpd_si128(v);
    // The two exponent fields into the low two 32-bit lanes, unbiased, as doubles (exactly).
    const __m128i fields = _mm_shuffle_epi32(_mm_srli_epi64(bits, 52), _MM_SHUFFLE(3, 1, 2, 0));
    __m128d exponent = _mm_cvtepi32_pd(_mm_sub_epi32(fields, _mm_set1_epi32(1023)));
    const __m128i mantissa = _mm_and_si128(bits, _mm_set1_epi64x(int64_t(decibels::kMantissaMask)));
    __m128d m = _mm_castsi128_pd(_mm_or_si128(mantissa, _mm_set1_epi64x(int64_t(1023) << 52)));
    // Above sqrt(2): halved (exactly), and the exponent takes the factor; the other lane is
    // multiplied by 1 and given 0, which changes nothing.
    const __m128d above = _mm_cmpgt_pd(m, _mm_set1_pd(decibels::kSqrt2));
    m = _mm_mul_pd(m, _mm_or_pd(_mm_and_pd(above, _mm_set1_pd(0.5)), _mm_andnot_pd(above, _mm_set1_pd(1.0))));
    exponent = _mm_add_pd(exponent, _mm_and_pd(above, _mm_set1_pd(1.0)));

    const __m128d one = _mm_set1_pd(1.0);
    const __m128d s = _mm_div_pd(_mm_sub_pd(m, one), _mm_add_pd(m, one));
    const __m128d z = _mm_mul_pd(s, s);
    const __m128d z2 = _mm_mul_pd(z, z);
    const __m128d z4 = _mm_mul_pd(z2, z2);
    const auto c = [](double value) { return _mm_set1_pd(value); };
    const __m128d series = _mm_add_pd(
        _mm_add_pd(_mm_add_pd(one, _mm_mul_pd(z, c(1.0 / 3.0))),
                   _mm_mul_pd(z2, _mm_add_pd(c(1.0 / 5.0), _mm_mul_pd(z, c(1.0 / 7.0))))),
        _mm_mul_pd(z4, _mm_add_pd(_mm_add_pd(c(1.0 / 9.0), _mm_mul_pd(z, c(1.0 / 11.0))),
                                  _mm_mul_pd(z2, c(1.0 / 13.0)))));
    const __m128d lnM = _mm_mul_pd(_mm_mul_pd(c(2.0), s), series);
    _mm_storeu_pd(out, _mm_add_pd(_mm_mul_pd(exponent, c(decibels::kTenLog10Of2)),
                                  _mm_mul_pd(lnM, c(decibels::kTenOverLn10))));
#else
    out[0] = MeanSquareDecibels(x[0]);
    out[1] = MeanSquareDecibels(x[1]);
#endif
}

#if TESSARON_DECIBELS_WIDE
// MeanSquareDecibels of x[0..4) into out[0..4), four in one 256-bit register, for processors with
// AVX2 (the caller asks): the same operations in the same order as the scalar one (no fused
// multiply-add), so the answers are its own to the bit. Four with a mean square outside the normal
// range go to the scalar one whole.
__attribute__((target("avx2"))) inline void MeanSquareDecibelsOfFour(const double* x, double* out)
{
    const __m256d v = _mm256_loadu_pd(x);
    const __m256d normal = _mm256_and_pd(_mm256_cmp_pd(v, _mm256_set1_pd(DBL_MIN), _CMP_GE_OQ),
                                         _mm256_cmp_pd(v, _mm256_set1_pd(DBL_MAX), _CMP_LE_OQ));
    if (_mm256_movemask_pd(normal) != 15) {
        for (int i = 0; i < 4; ++i)
            out[i] = MeanSquareDecibels(x[i]);
        return;
    }
    const __m256i bits = _mm256_castpd_si256(v);
    // The four exponent fields, unbiased, as doubles (exactly): the high 32 bits of each lane.
    const __m256i fields = _mm256_srli_epi64(bits, 52);
    const __m128i packed = _mm256_castsi256_si128(
        _mm256_permutevar8x32_epi32(fields, _mm256_setr_epi32(0, 2, 4, 6, 0, 2, 4, 6)));
    __m256d exponent = _mm256_cvtepi32_pd(_mm_sub_epi32(packed, _mm_set1_epi32(1023)));
    const __m256i mantissa = _mm256_and_si256(bits, _mm256_set1_epi64x(int64_t(decibels::kMantissaMask)));
    __m256d m = _mm256_castsi256_pd(_mm256_or_si256(mantissa, _mm256_set1_epi64x(int64_t(1023) << 52)));
    const __m256d above = _mm256_cmp_pd(m, _mm256_set1_pd(decibels::kSqrt2), _CMP_GT_OQ);
    m = _mm256_mul_pd(m, _mm256_blendv_pd(_mm256_set1_pd(1.0), _mm256_set1_pd(0.5), above));
    exponent = _mm256_add_pd(exponent, _mm256_and_pd(above, _mm256_set1_pd(1.0)));

    const __m256d one = _mm256_set1_pd(1.0);
    const __m256d s = _mm256_div_pd(_mm256_sub_pd(m, one), _mm256_add_pd(m, one));
    const __m256d z = _mm256_mul_pd(s, s);
    const __m256d z2 = _mm256_mul_pd(z, z);
    const __m256d z4 = _mm256_mul_pd(z2, z2);
    const __m256d series = _mm256_add_pd(
        _mm256_add_pd(_mm256_add_pd(one, _mm256_mul_pd(z, _mm256_set1_pd(1.0 / 3.0))),
                      _mm256_mul_pd(z2, _mm256_add_pd(_mm256_set1_pd(1.0 / 5.0), _mm256_mul_pd(z, _mm256_set1_pd(1.0 / 7.0))))),
        _mm256_mul_pd(z4, _mm256_add_pd(_mm256_add_pd(_mm256_set1_pd(1.0 / 9.0), _mm256_mul_pd(z, _mm256_set1_pd(1.0 / 11.0))),
                                        _mm256_mul_pd(z2, _mm256_set1_pd(1.0 / 13.0)))));
    const __m256d lnM = _mm256_mul_pd(_mm256_mul_pd(_mm256_set1_pd(2.0), s), series);
    _mm256_storeu_pd(out, _mm256_add_pd(_mm256_mul_pd(exponent, _mm256_set1_pd(decibels::kTenLog10Of2)),
                                        _mm256_mul_pd(lnM, _mm256_set1_pd(decibels::kTenOverLn10))));
}
#endif
