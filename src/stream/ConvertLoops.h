#pragma once

// The plain conversion loops, for any channel count. Included by the conversion table only.

#include <cstring>
#include <type_traits>

#include "host/PinFormat.h"
#include "stream/ConvertCells.h"

namespace convert {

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

// Whether a conversion hands the file's bits on as they are: the same width, and the pin's type
// is the sample's own or takes its low bits, all of them.
template <typename Conv>
constexpr bool kCopiesBits = sizeof(typename Conv::Source) == sizeof(typename Conv::Dest)
    && (std::is_same_v<Conv, Widen<float, float>> || std::is_same_v<Conv, Widen<double, double>>
        || std::is_same_v<Conv, LowBits<typename Conv::Source, typename Conv::Dest>>);

// One channel whose bits the pin takes as they are: a copy.
template <typename Conv>
void CopyOneChannel(const uint8_t* block, PinFormat* const* pins, int32_t, int32_t frames)
{
    if (pins[0] && pins[0]->Buffer && frames > 0)
        std::memcpy(pins[0]->Buffer, block, size_t(frames) * sizeof(typename Conv::Source));
}

// The two pins of a stereo loop, when both have a buffer. Otherwise the block goes to the pass
// per pin, which passes over the pin without one, and the stereo loop has nothing left to do.
template <typename Conv, typename D>
inline bool StereoPinsOrPassPerPin(const uint8_t* block, PinFormat* const* pins, int32_t channels, int32_t frames,
                                   D*& left, D*& right)
{
    if (!pins[0] || !pins[0]->Buffer || !pins[1] || !pins[1]->Buffer) {
        ConvertChannels<Conv, 2>(block, pins, channels, frames);
        return false;
    }
    left = static_cast<D*>(pins[0]->Buffer);
    right = static_cast<D*>(pins[1]->Buffer);
    return true;
}

// Frames [from, frames) of a stereo block into the two pins, a frame at a time: the whole block
// for the plain loop, the frames after the last whole step for the vector loops.
template <typename Conv>
inline void ConvertStereoFrames(const uint8_t* __restrict block, typename Conv::Dest* __restrict left,
                                typename Conv::Dest* __restrict right, int32_t from, int32_t frames)
{
    using S = typename Conv::Source;
    for (int32_t j = from; j < frames; ++j) {
        left[j] = Conv::Apply(Load<S>(block + size_t(j) * 2 * sizeof(S)));
        right[j] = Conv::Apply(Load<S>(block + (size_t(j) * 2 + 1) * sizeof(S)));
    }
}

// Two channels, the common case: one pass over the block fills both pins, so the block is read
// once. A pin without a buffer leaves the pass per pin to do the work.
template <typename Conv>
void ConvertTwoChannels(const uint8_t* block, PinFormat* const* pins, int32_t channels, int32_t frames)
{
    typename Conv::Dest* left;
    typename Conv::Dest* right;
    if (StereoPinsOrPassPerPin<Conv>(block, pins, channels, frames, left, right))
        ConvertStereoFrames<Conv>(block, left, right, 0, frames);
}

} // namespace convert
