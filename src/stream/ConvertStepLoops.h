// The step loops: one and two channels of any file type into any pin type, eight frames a step in
// vector lanes, the frames that do not fill a step one at a time. Included by the conversion table
// once per kind of lanes, with these set (the file has no include guard for that reason):
//   TESSARON_STEP_LANES      the lanes (Sse2Lanes, Avx2Lanes)
//   TESSARON_STEP_NAMESPACE  where the loops for those lanes live
//   TESSARON_STEP_TARGET     the attributes the lanes need of every function that calls them

#include <type_traits>

#include "stream/ConvertVectorLoops.h"

namespace convert {
namespace TESSARON_STEP_NAMESPACE {

using Lanes = TESSARON_STEP_LANES;

// The lanes a file sample travels in.
template <typename S>
using LanesOf = std::conditional_t<std::is_same_v<S, float>, typename Lanes::Floats,
                                   std::conditional_t<std::is_same_v<S, double>, typename Lanes::Doubles,
                                                      typename Lanes::Ints>>;

template <typename S>
TESSARON_STEP_TARGET __attribute__((always_inline)) inline LanesOf<S> MonoStep(const uint8_t* p)
{
    if constexpr (std::is_same_v<S, int16_t>) return Lanes::Mono16(p);
    else if constexpr (std::is_same_v<S, uint8_t>) return Lanes::Mono8(p);
    else if constexpr (std::is_same_v<S, int32_t>) return Lanes::Mono32(p);
    else if constexpr (std::is_same_v<S, float>) return Lanes::MonoFloat(p);
    else return Lanes::MonoDouble(p);
}

template <typename S>
TESSARON_STEP_TARGET __attribute__((always_inline)) inline void StereoStep(const uint8_t* p, LanesOf<S>& left,
                                                                           LanesOf<S>& right)
{
    if constexpr (std::is_same_v<S, int16_t>) Lanes::Stereo16(p, left, right);
    else if constexpr (std::is_same_v<S, uint8_t>) Lanes::Stereo8(p, left, right);
    else if constexpr (std::is_same_v<S, int32_t>) Lanes::Stereo32(p, left, right);
    else if constexpr (std::is_same_v<S, float>) Lanes::StereoFloat(p, left, right);
    else Lanes::StereoDouble(p, left, right);
}

// The cell of the table (ConvertCells.h) for eight samples, stored into the pin at `at`.
template <typename Conv, typename V>
TESSARON_STEP_TARGET __attribute__((always_inline)) inline void ConvertAndStore(typename Conv::Dest* at, V x)
{
    using D = typename Conv::Dest;
    if constexpr (std::is_same_v<Conv, Int8To16Bit>) Lanes::Store(at, Lanes::ToDoubles(Lanes::template ShiftLeft<8>(x)));
    else if constexpr (std::is_same_v<Conv, Int8To32Bit>) // the byte's top bit lands on the sign
        Lanes::Store(at, Lanes::ToDoubles(Lanes::template ShiftLeft<24>(x)));
    else if constexpr (std::is_same_v<Conv, Int16To32Bit>) Lanes::Store(at, Lanes::ToDoubles(Lanes::template ShiftLeft<16>(x)));
    else if constexpr (std::is_same_v<Conv, Int32To16Bit>) Lanes::Store(at, Lanes::ToDoubles(Lanes::template ShiftRight<16>(x)));
    else if constexpr (std::is_same_v<D, double>) Lanes::Store(at, Lanes::ToDoubles(x));
    else if constexpr (std::is_same_v<D, float>) Lanes::Store(at, Lanes::ToFloats(x));
    else if constexpr (std::is_same_v<V, typename Lanes::Ints>) // LowBits: the pin takes the low bits
        Lanes::Store(reinterpret_cast<std::make_unsigned_t<D>*>(at), x);
    else // Truncate: floating-point samples, the pin's limits beyond the 32-bit range
        Lanes::Store(reinterpret_cast<std::make_unsigned_t<D>*>(at),
                     Lanes::template Truncated<IntLimits<D>::Min, IntLimits<D>::Max>(x));
}

template <typename Conv, int Channels>
TESSARON_STEP_TARGET void ConvertInSteps(const uint8_t* block, PinFormat* const* pins, int32_t channels,
                                         int32_t frames)
{
    static_assert(Channels == 1 || Channels == 2 || (Channels == 8 && std::is_same_v<typename Conv::Source, int16_t>),
                  "the step loops are for one and two channels, and eight of 16 bits");
    using S = typename Conv::Source;
    using D = typename Conv::Dest;
    constexpr int32_t kStep = 8;
    int32_t j = 0;
    if constexpr (Channels == 1) {
        if (!pins[0] || !pins[0]->Buffer)
            return;
        D* __restrict out = static_cast<D*>(pins[0]->Buffer);
        for (; j + kStep <= frames; j += kStep)
            ConvertAndStore<Conv>(out + j, MonoStep<S>(block + size_t(j) * sizeof(S)));
        for (; j < frames; ++j) // the frames that do not fill a step
            out[j] = Conv::Apply(Load<S>(block + size_t(j) * sizeof(S)));
    } else if constexpr (Channels == 8) {
        D* out[8];
        for (int k = 0; k < 8; ++k) {
            out[k] = pins[k] && pins[k]->Buffer ? static_cast<D*>(pins[k]->Buffer) : nullptr;
            if (!out[k]) { // a pin without a buffer: the tiled loop passes over it
                EightChannelsBody<Conv>(block, pins, frames);
                return;
            }
        }
        for (; j + kStep <= frames; j += kStep) {
            typename Lanes::Ints rows[8];
            Lanes::Eight16(block + size_t(j) * 16, rows);
            for (int k = 0; k < 8; ++k)
                ConvertAndStore<Conv>(out[k] + j, rows[k]);
        }
        for (; j < frames; ++j) // the frames that do not fill a step
            for (int k = 0; k < 8; ++k)
                out[k][j] = Conv::Apply(Load<int16_t>(block + size_t(j) * 16 + size_t(k) * 2));
    } else {
        D* left;
        D* right;
        if (!StereoPinsOrPassPerPin<Conv>(block, pins, channels, frames, left, right))
            return;
        for (; j + kStep <= frames; j += kStep) {
            LanesOf<S> l, r;
            StereoStep<S>(block + size_t(j) * 2 * sizeof(S), l, r);
            ConvertAndStore<Conv>(left + j, l);
            ConvertAndStore<Conv>(right + j, r);
        }
        ConvertStereoFrames<Conv>(block, left, right, j, frames); // the frames that do not fill a step
    }
}

} // namespace TESSARON_STEP_NAMESPACE
} // namespace convert
