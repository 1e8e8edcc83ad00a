#pragma once

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>

// The level in dB of a mean square: 10 log10(x), which is 20 log10 of the RMS. The meter takes
// eight of these per block; the C library's log10 costs as much as metering a short block, so
// this one is a short series of its own, within 1e-11 dB of 20 log10(sqrt(x)) for every
// positive double. Zero gives minus infinity, infinity plus infinity, NaN NaN, as the library's.
// Any thread; pure. Inline, so that the meter's eight overlap one another.

namespace decibels {

constexpr double kTenLog10Of2 = 3.0102999566398119521; // 10 log10(2): dB per octave of power
constexpr double kTenOverLn10 = 4.3429448190325182765; // 10 / ln(10): dB per neper of power
constexpr uint64_t kMantissaMask = (uint64_t(1) << 52) - 1;
constexpr uint64_t kSqrt2Mantissa = 0x6A09E667F3BCDull; // the mantissa bits of sqrt(2)

} // namespace decibels

inline double MeanSquareDecibels(double x)
{
    // Zero, subnormal, infinite and NaN mean squares are rare; the library takes them.
    if (!(x >= DBL_MIN && x <= DBL_MAX))
        return 10.0 * std::log10(x);

    // x = m 2^e with m in [sqrt(1/2), sqrt(2)), read off the bits.
    uint64_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    int exponent = int(bits >> 52) - 1023;
    const uint64_t mantissa = bits & decibels::kMantissaMask;
    uint64_t scaled = mantissa | (uint64_t(1023) << 52);
    if (mantissa > decibels::kSqrt2Mantissa) {
        scaled = mantissa | (uint64_t(1022) << 52);
        exponent += 1;
    }
    double m;
    std::memcpy(&m, &scaled, sizeof m);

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
