#pragma once

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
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
