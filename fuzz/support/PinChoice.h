#pragma once

// A pin format from two numbers of a fuzz input: one byte for kind and data type, one count.
// The byte reaches the formats the dialog sets up (a kind with one data type, a play buffer
// without one) and, as a host may hand them over, those it does not: no kind, no data type,
// several data types, a play buffer with data types.

#include <cstdint>
#include <cstring>

#include "host/PinFormat.h"

namespace fuzzsupport {

// Longest pin the targets make, in elements; the host refuses more than 64 MiB per pin anyway.
constexpr uint16_t kLongestPin = 4096;

//   bits 0-1  kind: Scalar, Vector, Play Buffer, none
//   bits 2-4  data type: Integer 8, 16, 32 bit, Float 32, 64 bit, none, Integer 16 + Float 32, all
//   bit  5    Play Buffer as well
inline uint32_t PinFlagsFrom(uint8_t choice)
{
    static constexpr uint32_t kKinds[4] = {PIN_SCALAR, PIN_VECTOR, PIN_PLAY_BUFFER, 0};
    static constexpr uint32_t kTypes[8] = {PIN_INT8, PIN_INT16, PIN_INT32, PIN_FLOAT32, PIN_FLOAT64, 0,
                                           PIN_INT16 | PIN_FLOAT32, PIN_TYPE_MASK};
    const uint32_t kind = kKinds[choice & 3];
    uint32_t type = kTypes[(choice >> 2) & 7];
    // A play buffer carries doubles; it takes a data type only where bits 2-4 ask for one beyond
    // the dialog's choices, so that the usual play buffer stays one input byte away.
    if (kind == PIN_PLAY_BUFFER && ((choice >> 2) & 7) < 5)
        type = 0;
    return kind | type | ((choice & 0x20) ? PIN_PLAY_BUFFER : 0);
}

// The byte that PinFlagsFrom turns into `flags`, for the formats the dialog sets up; the seed
// generator writes its inputs with it.
inline uint8_t PinChoiceFor(uint32_t kind, uint32_t type)
{
    const uint8_t k = kind == PIN_SCALAR ? 0 : kind == PIN_VECTOR ? 1 : kind == PIN_PLAY_BUFFER ? 2 : 3;
    const uint8_t t = type == PIN_INT8 ? 0 : type == PIN_INT16 ? 1 : type == PIN_INT32 ? 2 : type == PIN_FLOAT32 ? 3
                    : type == PIN_FLOAT64 ? 4 : 5;
    return uint8_t(k | (t << 2));
}

// A record as a host fills it in: Length equals Count, no buffer yet (the host allocates it).
inline PinFormat PinFormatFrom(uint8_t choice, uint16_t count)
{
    PinFormat format;
    std::memset(&format, 0, sizeof format);
    format.Flags = PinFlagsFrom(choice);
    format.Count = format.Length = int32_t(count % (kLongestPin + 1));
    return format;
}

// The status pin as the host makes it: one 32-bit integer scalar.
inline PinFormat StatusPinFormat()
{
    PinFormat format;
    std::memset(&format, 0, sizeof format);
    format.Flags = STATUS_PIN_FLAGS;
    format.Count = format.Length = 1;
    return format;
}

} // namespace fuzzsupport
