// The conversion table: one tight loop per (file type, destination, adjustment, channel count),
// chosen once per block.

#include "stream/Convert.h"

#include <cstring>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "host/HostServices.h"
#include "stream/FileType.h"

namespace {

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

// ---- The loops ----
// One pass per pin over its channel of the block. With the channel count known at compile time
// the stride is a constant and the compiler turns the loop into vector loads and shuffles.

template <typename Conv, int Stride>
void ConvertChannels(const uint8_t* block, PinFormat* const* pins, int32_t channels, int32_t frames)
{
    using S = typename Conv::Source;
    using D = typename Conv::Dest;
    const size_t stride = Stride > 0 ? size_t(Stride) : size_t(channels);
    for (int32_t k = 0; k < channels; ++k) {
        PinFormat* pin = pins[k];
        if (!pin || !pin->Buffer)
            continue;
        D* __restrict out = static_cast<D*>(pin->Buffer);
        const uint8_t* __restrict in = block + size_t(k) * sizeof(S);
        for (int32_t j = 0; j < frames; ++j)
            out[j] = Conv::Apply(Load<S>(in + size_t(j) * stride * sizeof(S)));
    }
}

// Two channels, the common case: one pass over the block fills both pins, so the block is read
// once. A pin without a buffer leaves the pass per pin to do the work.
template <typename Conv>
void ConvertTwoChannels(const uint8_t* block, PinFormat* const* pins, int32_t channels, int32_t frames)
{
    using S = typename Conv::Source;
    using D = typename Conv::Dest;
    if (!pins[0] || !pins[0]->Buffer || !pins[1] || !pins[1]->Buffer) {
        ConvertChannels<Conv, 2>(block, pins, channels, frames);
        return;
    }
    D* __restrict left = static_cast<D*>(pins[0]->Buffer);
    D* __restrict right = static_cast<D*>(pins[1]->Buffer);
    const uint8_t* __restrict in = block;
    for (int32_t j = 0; j < frames; ++j) {
        left[j] = Conv::Apply(Load<S>(in + size_t(j) * 2 * sizeof(S)));
        right[j] = Conv::Apply(Load<S>(in + (size_t(j) * 2 + 1) * sizeof(S)));
    }
}

#if defined(__SSE2__)
// Two 16-bit channels: four frames are one vector; each channel's samples are sign-extended in
// place (the left one by a shift up and back) and then widened or packed. `Shift` scales the
// samples by 2^Shift before they become doubles, which is exact for 16-bit samples.
template <int Shift>
inline void SplitStereo16(const __m128i frames, __m128i& left, __m128i& right)
{
    left = _mm_slli_epi32(_mm_srai_epi32(_mm_slli_epi32(frames, 16), 16), Shift);
    right = _mm_slli_epi32(_mm_srai_epi32(frames, 16), Shift);
}

template <typename Conv, int Shift>
void ConvertTwo16BitChannelsToDoubles(const uint8_t* block, PinFormat* const* pins, int32_t channels, int32_t frames)
{
    if (!pins[0] || !pins[0]->Buffer || !pins[1] || !pins[1]->Buffer) {
        ConvertChannels<Conv, 2>(block, pins, channels, frames);
        return;
    }
    double* left = static_cast<double*>(pins[0]->Buffer);
    double* right = static_cast<double*>(pins[1]->Buffer);
    int32_t j = 0;
    for (; j + 4 <= frames; j += 4) {
        __m128i l, r;
        SplitStereo16<Shift>(_mm_loadu_si128(reinterpret_cast<const __m128i*>(block + size_t(j) * 4)), l, r);
        _mm_storeu_pd(left + j, _mm_cvtepi32_pd(l));
        _mm_storeu_pd(left + j + 2, _mm_cvtepi32_pd(_mm_shuffle_epi32(l, 0xEE)));
        _mm_storeu_pd(right + j, _mm_cvtepi32_pd(r));
        _mm_storeu_pd(right + j + 2, _mm_cvtepi32_pd(_mm_shuffle_epi32(r, 0xEE)));
    }
    for (; j < frames; ++j) { // the frames that do not fill a vector
        left[j] = Conv::Apply(Load<int16_t>(block + size_t(j) * 4));
        right[j] = Conv::Apply(Load<int16_t>(block + size_t(j) * 4 + 2));
    }
}

template <typename Conv>
void ConvertTwo16BitChannelsTo16Bit(const uint8_t* block, PinFormat* const* pins, int32_t channels, int32_t frames)
{
    if (!pins[0] || !pins[0]->Buffer || !pins[1] || !pins[1]->Buffer) {
        ConvertChannels<Conv, 2>(block, pins, channels, frames);
        return;
    }
    uint8_t* left = static_cast<uint8_t*>(pins[0]->Buffer);
    uint8_t* right = static_cast<uint8_t*>(pins[1]->Buffer);
    int32_t j = 0;
    for (; j + 8 <= frames; j += 8) {
        const __m128i* in = reinterpret_cast<const __m128i*>(block + size_t(j) * 4);
        __m128i l0, r0, l1, r1;
        SplitStereo16<0>(_mm_loadu_si128(in), l0, r0);
        SplitStereo16<0>(_mm_loadu_si128(in + 1), l1, r1);
        // The values are 16-bit already, so the saturating pack only narrows.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(left + size_t(j) * 2), _mm_packs_epi32(l0, l1));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(right + size_t(j) * 2), _mm_packs_epi32(r0, r1));
    }
    for (; j < frames; ++j) { // the frames that do not fill a vector
        std::memcpy(left + size_t(j) * 2, block + size_t(j) * 4, 2);
        std::memcpy(right + size_t(j) * 2, block + size_t(j) * 4 + 2, 2);
    }
}

// Eight 16-bit channels: a frame is one 16-byte vector, and the pass per pin above would shuffle
// all eight channels apart once for every pin. Here eight frames are transposed once (three
// rounds of unpacking), and each pin converts its row of eight.
inline void TransposeEightFrames(const uint8_t* frames, int16_t (&rows)[8][8])
{
    const __m128i* in = reinterpret_cast<const __m128i*>(frames);
    const __m128i a0 = _mm_loadu_si128(in + 0), a1 = _mm_loadu_si128(in + 1);
    const __m128i a2 = _mm_loadu_si128(in + 2), a3 = _mm_loadu_si128(in + 3);
    const __m128i a4 = _mm_loadu_si128(in + 4), a5 = _mm_loadu_si128(in + 5);
    const __m128i a6 = _mm_loadu_si128(in + 6), a7 = _mm_loadu_si128(in + 7);
    const __m128i b0 = _mm_unpacklo_epi16(a0, a1), b1 = _mm_unpackhi_epi16(a0, a1);
    const __m128i b2 = _mm_unpacklo_epi16(a2, a3), b3 = _mm_unpackhi_epi16(a2, a3);
    const __m128i b4 = _mm_unpacklo_epi16(a4, a5), b5 = _mm_unpackhi_epi16(a4, a5);
    const __m128i b6 = _mm_unpacklo_epi16(a6, a7), b7 = _mm_unpackhi_epi16(a6, a7);
    const __m128i c0 = _mm_unpacklo_epi32(b0, b2), c1 = _mm_unpackhi_epi32(b0, b2);
    const __m128i c2 = _mm_unpacklo_epi32(b1, b3), c3 = _mm_unpackhi_epi32(b1, b3);
    const __m128i c4 = _mm_unpacklo_epi32(b4, b6), c5 = _mm_unpackhi_epi32(b4, b6);
    const __m128i c6 = _mm_unpacklo_epi32(b5, b7), c7 = _mm_unpackhi_epi32(b5, b7);
    __m128i* out = reinterpret_cast<__m128i*>(rows);
    _mm_storeu_si128(out + 0, _mm_unpacklo_epi64(c0, c4));
    _mm_storeu_si128(out + 1, _mm_unpackhi_epi64(c0, c4));
    _mm_storeu_si128(out + 2, _mm_unpacklo_epi64(c1, c5));
    _mm_storeu_si128(out + 3, _mm_unpackhi_epi64(c1, c5));
    _mm_storeu_si128(out + 4, _mm_unpacklo_epi64(c2, c6));
    _mm_storeu_si128(out + 5, _mm_unpackhi_epi64(c2, c6));
    _mm_storeu_si128(out + 6, _mm_unpacklo_epi64(c3, c7));
    _mm_storeu_si128(out + 7, _mm_unpackhi_epi64(c3, c7));
}

template <typename Conv>
void ConvertEight16BitChannels(const uint8_t* block, PinFormat* const* pins, int32_t, int32_t frames)
{
    using D = typename Conv::Dest;
    D* out[8];
    for (int k = 0; k < 8; ++k)
        out[k] = pins[k] && pins[k]->Buffer ? static_cast<D*>(pins[k]->Buffer) : nullptr;
    constexpr size_t kFrameBytes = 16;
    // Tiles of 64 frames: each pin is then written whole cache lines at a time, which matters when
    // the host's pin buffers share cache sets (equal addresses modulo 4 KiB, as equal-sized
    // buffers allocated one after another often do).
    constexpr int32_t kTile = 64;
    int16_t rows[8][kTile];
    int32_t j0 = 0;
    for (; j0 + kTile <= frames; j0 += kTile) {
        for (int32_t t = 0; t < kTile; t += 8) {
            int16_t group[8][8];
            TransposeEightFrames(block + size_t(j0 + t) * kFrameBytes, group);
            for (int k = 0; k < 8; ++k)
                std::memcpy(&rows[k][t], group[k], sizeof group[k]);
        }
        for (int k = 0; k < 8; ++k) {
            D* __restrict pin = out[k];
            if (!pin)
                continue;
            for (int32_t t = 0; t < kTile; ++t)
                pin[j0 + t] = Conv::Apply(rows[k][t]);
        }
    }
    for (int32_t j = j0; j < frames; ++j) // the frames that do not fill a tile
        for (int k = 0; k < 8; ++k)
            if (out[k])
                out[k][j] = Conv::Apply(Load<int16_t>(block + size_t(j) * kFrameBytes + size_t(k) * 2));
}
#endif

template <typename Conv>
ConvertBlockFn ForChannels(int32_t channels)
{
    switch (channels) {
    case 1: return &ConvertChannels<Conv, 1>;
    case 2:
#if defined(__SSE2__)
        if constexpr (std::is_same_v<typename Conv::Source, int16_t> && std::is_same_v<typename Conv::Dest, double>)
            return &ConvertTwo16BitChannelsToDoubles<Conv, std::is_same_v<Conv, Int16To32Bit> ? 16 : 0>;
        if constexpr (std::is_same_v<typename Conv::Source, int16_t> && sizeof(typename Conv::Dest) == 2)
            return &ConvertTwo16BitChannelsTo16Bit<Conv>;
#endif
        return &ConvertTwoChannels<Conv>;
    case 3: return &ConvertChannels<Conv, 3>;
    case 4: return &ConvertChannels<Conv, 4>;
    case 5: return &ConvertChannels<Conv, 5>;
    case 6: return &ConvertChannels<Conv, 6>;
    case 7: return &ConvertChannels<Conv, 7>;
    case 8:
#if defined(__SSE2__)
        if constexpr (std::is_same_v<typename Conv::Source, int16_t>)
            return &ConvertEight16BitChannels<Conv>;
#endif
        return &ConvertChannels<Conv, 8>;
    default: return &ConvertChannels<Conv, 0>;
    }
}

// The row of the table for one kind of file sample.
template <typename S, bool IsFloat>
ConvertBlockFn ForDestination(PinDestination destination, int32_t channels)
{
    switch (destination) {
    case PinDestination::PlayBuffer:
    case PinDestination::Float64: return ForChannels<Widen<S, double>>(channels);
    case PinDestination::Float32: return ForChannels<Widen<S, float>>(channels);
    case PinDestination::Int32:
        if constexpr (IsFloat) return ForChannels<Truncate<S, int32_t>>(channels);
        else return ForChannels<LowBits<S, uint32_t>>(channels);
    case PinDestination::Int16:
        if constexpr (IsFloat) return ForChannels<Truncate<S, int16_t>>(channels);
        else return ForChannels<LowBits<S, uint16_t>>(channels);
    case PinDestination::Int8:
        if constexpr (IsFloat) return ForChannels<Truncate<S, int8_t>>(channels);
        else return ForChannels<LowBits<S, uint8_t>>(channels);
    case PinDestination::None: break;
    }
    return nullptr;
}

} // namespace

PinDestination DecidingDestination(uint32_t flags)
{
    // The same order as the element width: the widest float first, Play Buffer last.
    if (flags & PIN_FLOAT64) return PinDestination::Float64;
    if (flags & PIN_FLOAT32) return PinDestination::Float32;
    if (flags & PIN_INT32) return PinDestination::Int32;
    if (flags & PIN_INT16) return PinDestination::Int16;
    if (flags & PIN_INT8) return PinDestination::Int8;
    if (flags & PIN_PLAY_BUFFER) return PinDestination::PlayBuffer;
    return PinDestination::None;
}

ConvertBlockFn SelectConversion(int32_t fileType, uint32_t pinFlags, bool adjustBits, int32_t hostSampleFormat,
                                int32_t channels)
{
    const PinDestination destination = DecidingDestination(pinFlags);
    // Only Play Buffer pins of integer files are scaled, and only for a host of 16- or 32-bit
    // device samples; Integer16 on a 16-bit host and Integer32 on a 32-bit host already fit.
    const bool adjust = adjustBits && destination == PinDestination::PlayBuffer;
    const bool host16 = adjust && hostSampleFormat == HOST_SAMPLES_16BIT;
    const bool host32 = adjust && hostSampleFormat == HOST_SAMPLES_32BIT;

    switch (fileType) {
    case Integer8:
        if (host16) return ForChannels<Int8To16Bit>(channels);
        if (host32) return ForChannels<Int8To32Bit>(channels);
        return ForDestination<uint8_t, false>(destination, channels);
    case Wave16:
    case Integer16:
        if (host32) return ForChannels<Int16To32Bit>(channels);
        return ForDestination<int16_t, false>(destination, channels);
    case Integer32:
        if (host16) return ForChannels<Int32To16Bit>(channels);
        return ForDestination<int32_t, false>(destination, channels);
    case Float32: return ForDestination<float, true>(destination, channels);
    case Float64: return ForDestination<double, true>(destination, channels);
    default: return nullptr;
    }
}

void ClearChannelPins(PinFormat* const* pins, int32_t channels, int32_t count, int width)
{
    if (count <= 0 || width <= 0)
        return;
    // A buffer larger than the address space cannot exist: such a count is not the pin's.
    const uint64_t bytes = uint64_t(count) * uint64_t(width);
    if (bytes > SIZE_MAX)
        return;
    for (int32_t k = 0; k < channels; ++k) {
        PinFormat* pin = pins[k];
        if (pin && pin->Buffer)
            std::memset(pin->Buffer, 0, size_t(bytes));
    }
}
