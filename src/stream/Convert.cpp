// The conversion table: one tight loop per (file type, destination, adjustment, channel count),
// chosen once per block.

#include "stream/Convert.h"

#include <cstring>
#include <type_traits>

#include "host/HostServices.h"
#include "stream/ConvertLoops.h"
#include "stream/FileType.h"
#if defined(__SSE2__)
#include "stream/ConvertLanes.h"
#include "stream/ConvertVectorLoops.h"
#define TESSARON_VECTOR_LOOPS 1
#define TESSARON_STEP_LANES Sse2Lanes
#define TESSARON_STEP_NAMESPACE baseline
#define TESSARON_STEP_TARGET
#include "stream/ConvertStepLoops.h"
#undef TESSARON_STEP_LANES
#undef TESSARON_STEP_NAMESPACE
#undef TESSARON_STEP_TARGET
#else
#define TESSARON_VECTOR_LOOPS 0
#endif
#if TESSARON_VECTOR_LOOPS && (defined(__i386__) || defined(__x86_64__))
#include "stream/ConvertWideLanes.h"
#include "stream/ConvertWideLoops.h"
#define TESSARON_WIDE_LOOPS 1
#define TESSARON_STEP_LANES Avx2Lanes
#define TESSARON_STEP_NAMESPACE wide
#define TESSARON_STEP_TARGET __attribute__((target("avx2")))
#include "stream/ConvertStepLoops.h"
#undef TESSARON_STEP_LANES
#undef TESSARON_STEP_NAMESPACE
#undef TESSARON_STEP_TARGET
#else
#define TESSARON_WIDE_LOOPS 0
#endif

namespace {

using namespace convert;

template <typename Conv>
ConvertBlockFn ForChannels(int32_t channels, VectorUnit unit)
{
    [[maybe_unused]] const bool wide = TESSARON_WIDE_LOOPS && unit == VectorUnit::Avx2;
    using S = typename Conv::Source;
    using D = typename Conv::Dest;
    switch (channels) {
    case 1:
        if constexpr (kCopiesBits<Conv>)
            return &CopyOneChannel<Conv>;
#if TESSARON_WIDE_LOOPS
        if (wide)
            return &wide::ConvertInSteps<Conv, 1>;
#endif
#if TESSARON_VECTOR_LOOPS
        return &baseline::ConvertInSteps<Conv, 1>;
#else
        return &ConvertChannels<Conv, 1>;
#endif
    case 2:
#if TESSARON_VECTOR_LOOPS
        if constexpr (std::is_same_v<S, int16_t> && std::is_same_v<D, double>) {
            constexpr int kShift = std::is_same_v<Conv, Int16To32Bit> ? 16 : 0;
#if TESSARON_WIDE_LOOPS
            if (wide)
                return &ConvertTwo16BitChannelsToDoublesWide<Conv, kShift>;
#endif
            return &ConvertTwo16BitChannelsToDoubles<Conv, kShift>;
        }
        if constexpr (std::is_same_v<S, int16_t> && sizeof(D) == 2) {
#if TESSARON_WIDE_LOOPS
            if (wide)
                return &ConvertTwo16BitChannelsTo16BitWide<Conv>;
#endif
            return &ConvertTwo16BitChannelsTo16Bit<Conv>;
        }
#endif
#if TESSARON_WIDE_LOOPS
        if constexpr (std::is_same_v<Conv, Widen<float, double>>)
            if (wide)
                return &ConvertTwoFloatChannelsToDoublesWide<Conv>;
        if (wide)
            return &wide::ConvertInSteps<Conv, 2>;
#endif
#if TESSARON_VECTOR_LOOPS
        return &baseline::ConvertInSteps<Conv, 2>;
#else
        return &ConvertTwoChannels<Conv>;
#endif
    case 3: return &ConvertChannels<Conv, 3>;
    case 4: return &ConvertChannels<Conv, 4>;
    case 5: return &ConvertChannels<Conv, 5>;
    case 6: return &ConvertChannels<Conv, 6>;
    case 7: return &ConvertChannels<Conv, 7>;
    case 8:
#if TESSARON_VECTOR_LOOPS
        if constexpr (std::is_same_v<S, int16_t>) {
            // Transposed as pairs of channels, each channel's samples come out as 32-bit integers:
            // fewer shuffles than the transposition of 16-bit rows where the pin's elements are
            // that wide (with AVX2, where floats only: its rows convert to doubles as fast), more
            // where the pins take 16 or 8 bits and the rows could be stored as they are.
#if TESSARON_WIDE_LOOPS
            if (wide) {
                if constexpr (std::is_same_v<D, float>)
                    return &wide::ConvertInSteps<Conv, 8>;
                if constexpr (kStoresEightSampleRows<Conv>)
                    return &ConvertEight16BitChannelsDirectWide<Conv>;
                return &ConvertEight16BitChannelsWide<Conv>;
            }
#endif
            if constexpr (sizeof(D) >= 4)
                return &baseline::ConvertInSteps<Conv, 8>;
            return &ConvertEight16BitChannels<Conv>;
        }
#endif
        return &ConvertChannels<Conv, 8>;
    default: return &ConvertChannels<Conv, 0>;
    }
}

// The row of the table for one kind of file sample.
template <typename S, bool IsFloat>
ConvertBlockFn ForDestination(PinDestination destination, int32_t channels, VectorUnit unit)
{
    switch (destination) {
    case PinDestination::PlayBuffer:
    case PinDestination::Float64: return ForChannels<Widen<S, double>>(channels, unit);
    case PinDestination::Float32: return ForChannels<Widen<S, float>>(channels, unit);
    case PinDestination::Int32:
        if constexpr (IsFloat) return ForChannels<Truncate<S, int32_t>>(channels, unit);
        else return ForChannels<LowBits<S, uint32_t>>(channels, unit);
    case PinDestination::Int16:
        if constexpr (IsFloat) return ForChannels<Truncate<S, int16_t>>(channels, unit);
        else return ForChannels<LowBits<S, uint16_t>>(channels, unit);
    case PinDestination::Int8:
        if constexpr (IsFloat) return ForChannels<Truncate<S, int8_t>>(channels, unit);
        else return ForChannels<LowBits<S, uint8_t>>(channels, unit);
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
                                int32_t channels, VectorUnit unit)
{
    const PinDestination destination = DecidingDestination(pinFlags);
    // Only Play Buffer pins of integer files are scaled, and only for a host of 16- or 32-bit
    // device samples; Integer16 on a 16-bit host and Integer32 on a 32-bit host already fit.
    const bool adjust = adjustBits && destination == PinDestination::PlayBuffer;
    const bool host16 = adjust && hostSampleFormat == HOST_SAMPLES_16BIT;
    const bool host32 = adjust && hostSampleFormat == HOST_SAMPLES_32BIT;

    switch (fileType) {
    case Integer8:
        if (host16) return ForChannels<Int8To16Bit>(channels, unit);
        if (host32) return ForChannels<Int8To32Bit>(channels, unit);
        return ForDestination<uint8_t, false>(destination, channels, unit);
    case Wave16:
    case Integer16:
        if (host32) return ForChannels<Int16To32Bit>(channels, unit);
        return ForDestination<int16_t, false>(destination, channels, unit);
    case Integer32:
        if (host16) return ForChannels<Int32To16Bit>(channels, unit);
        return ForDestination<int32_t, false>(destination, channels, unit);
    case Float32: return ForDestination<float, true>(destination, channels, unit);
    case Float64: return ForDestination<double, true>(destination, channels, unit);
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
