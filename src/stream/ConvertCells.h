#pragma once

// The cells of the conversion table: how one file sample becomes one pin element. Included by
// the conversion loops only.

#include <cstdint>
#include <cstring>
#include <type_traits>

namespace convert {

// ---- Samples as they lie in the file (little-endian, as is every target we build for) ----

template <typename T>
inline T Load(const uint8_t* p)
{
    T value;
    std::memcpy(&value, p, sizeof value);
    return value;
}

// ---- Floating-point samples to integer pins ----
// Inside the 32-bit range a sample is truncated and the pin takes the low bits of the result.
// Outside it (and for NaN, which has no integer value) the truncation would be undefined, so the
// pin's own limits are delivered instead: the loudest sample stays the loudest.

template <typename Narrow>
struct IntLimits;
template <> struct IntLimits<int8_t>  { static constexpr int32_t Min = -128, Max = 127; };
template <> struct IntLimits<int16_t> { static constexpr int32_t Min = -32768, Max = 32767; };
template <> struct IntLimits<int32_t> { static constexpr int32_t Min = INT32_MIN, Max = INT32_MAX; };

template <typename Narrow>
inline Narrow FloatToInt(double v)
{
    const bool above = v >= 2147483648.0;
    const bool below = v <= -2147483649.0;
    const bool inRange = !above && !below && v == v;
    const int32_t truncated = int32_t(inRange ? v : 0.0);
    using Bits = std::make_unsigned_t<Narrow>;
    const Bits low = Bits(uint32_t(truncated));
    const Bits limit = above ? Bits(uint32_t(IntLimits<Narrow>::Max)) : Bits(uint32_t(IntLimits<Narrow>::Min));
    const Bits nan = 0;
    const Bits result = inRange ? low : (v == v ? limit : nan);
    Narrow out;
    std::memcpy(&out, &result, sizeof out);
    return out;
}

// ---- One conversion per cell of the table ----
// Each is a type with the file sample's type, the pin element's type and Apply. Integer pins
// are written through unsigned types: the low bits are what the pin receives.

template <typename S, typename D>
struct Widen { // exact, or the nearest value for Integer32/Float64 to Float 32bit
    using Source = S;
    using Dest = D;
    static D Apply(S s) { return D(s); }
};

template <typename S, typename D>
struct LowBits { // two's-complement truncation to the pin's width; zero extension of Integer8
    using Source = S;
    using Dest = D;
    static D Apply(S s) { return D(s); }
};

template <typename S, typename Narrow>
struct Truncate { // floating-point samples to integer pins
    using Source = S;
    using Dest = Narrow;
    static Narrow Apply(S s) { return FloatToInt<Narrow>(double(s)); }
};

// "Adjust Bits" for Play Buffer pins: integer samples scaled to the device's width.
struct Int8To16Bit { // unsigned byte, times 256
    using Source = uint8_t;
    using Dest = double;
    static double Apply(uint8_t s) { return double(int32_t(s) * 256); }
};
struct Int8To32Bit { // the byte taken as signed, times 2^24
    using Source = uint8_t;
    using Dest = double;
    static double Apply(uint8_t s) { return double(((int32_t(s) ^ 0x80) - 0x80) * 16777216); }
};
struct Int16To32Bit {
    using Source = int16_t;
    using Dest = double;
    static double Apply(int16_t s) { return double(int32_t(s) * 65536); }
};
struct Int32To16Bit { // the signed high 16 bits
    using Source = int32_t;
    using Dest = double;
    static double Apply(int32_t s) { return double(s >> 16); }
};

} // namespace convert
