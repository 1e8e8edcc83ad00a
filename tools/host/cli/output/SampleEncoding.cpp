#include "SampleEncoding.h"

#include <cfloat>
#include <cmath>
#include <cstring>

namespace refhost::cli::encoding {

namespace {

int IntegerBits(Encoding encoding)
{
    switch (encoding) {
    case Encoding::Pcm16: return 16;
    case Encoding::Pcm24: return 24;
    default:              return 32;
    }
}

// One sample at an integer width: v * 2^(bits-1) to the nearest integer (ties to even), clamped
// to the width's range. Scaling by a power of two is exact, so a sample that was a value of this
// width comes back as that value. `clipped` counts the clamped samples and the NaNs.
struct Quantiser {
    double Scale, Low, High;
    uint64_t Clipped = 0;

    explicit Quantiser(int bits)
        : Scale(std::ldexp(1.0, bits - 1)), Low(-Scale), High(Scale - 1.0)
    {
    }

    int32_t operator()(double sample)
    {
        const double scaled = sample * Scale;
        // Within a step of the range, adding and taking away 1.5 * 2^52 leaves the nearest
        // integer (ties to even, the default rounding): the same as nearbyint, without its call.
        if (scaled > Low - 1.0 && scaled < High + 1.0) {
            const double rounded = (scaled + kRounder) - kRounder;
            if (rounded >= Low && rounded <= High)
                return int32_t(rounded);
        }
        ++Clipped;
        if (scaled > 0)
            return int32_t(High);
        if (scaled < 0)
            return int32_t(Low);
        return 0; // NaN
    }

    static constexpr double kRounder = 6755399441055744.0;
};

float ToFloat(double sample)
{
    // A double beyond the float range has no float; the IEEE conversion gives the infinity.
    if (sample > double(FLT_MAX))
        return INFINITY;
    if (sample < -double(FLT_MAX))
        return -INFINITY;
    return float(sample);
}

} // namespace

uint64_t EncodeLittleEndian(const double* samples, size_t count, Encoding encoding, uint8_t* out)
{
    if (encoding == Encoding::Float || encoding == Encoding::Double) {
        for (size_t i = 0; i < count; ++i) {
            uint64_t bits;
            int bytes;
            if (encoding == Encoding::Float) {
                const float value = ToFloat(samples[i]);
                uint32_t word;
                std::memcpy(&word, &value, sizeof word);
                bits = word;
                bytes = 4;
            } else {
                std::memcpy(&bits, &samples[i], sizeof bits);
                bytes = 8;
            }
            for (int b = 0; b < bytes; ++b)
                *out++ = uint8_t(bits >> (8 * b));
        }
        return 0;
    }
    const int bytes = IntegerBits(encoding) / 8;
    Quantiser quantise(IntegerBits(encoding));
    for (size_t i = 0; i < count; ++i) {
        const uint32_t value = uint32_t(quantise(samples[i]));
        for (int b = 0; b < bytes; ++b)
            *out++ = uint8_t(value >> (8 * b));
    }
    return quantise.Clipped;
}

uint64_t EncodeTopAligned(const double* samples, size_t count, Encoding encoding, int32_t* out)
{
    const int bits = IntegerBits(encoding);
    Quantiser quantise(bits);
    for (size_t i = 0; i < count; ++i)
        out[i] = int32_t(uint32_t(quantise(samples[i])) << (32 - bits));
    return quantise.Clipped;
}

void EncodeFloat(const double* samples, size_t count, float* out)
{
    for (size_t i = 0; i < count; ++i)
        out[i] = ToFloat(samples[i]);
}

} // namespace refhost::cli::encoding
