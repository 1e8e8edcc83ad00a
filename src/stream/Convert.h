#pragma once

#include <cstddef>
#include <cstdint>

#include "host/PinFormat.h"
#include "stream/VectorUnit.h"

// Turning one block of interleaved file samples into the channel pins: frame j, channel k of the
// block becomes element j of pin k, converted to the pins' data type. Pins whose record or
// Buffer is null are passed over; every other pin still receives its own channel.
// Processing thread: the routines allocate nothing and take no lock.

// The destination that decides what a pin's elements are. Flags that name several types (outside
// what the dialog sets up) convert once, for the type that also decides the element width, so
// that no pin is written beyond its Count elements.
enum class PinDestination { None, PlayBuffer, Int8, Int16, Int32, Float32, Float64 };
PinDestination DecidingDestination(uint32_t flags);

// Converts `frames` frames of `channels` interleaved samples from `block` into pins[0..channels).
using ConvertBlockFn = void (*)(const uint8_t* block, PinFormat* const* pins, int32_t channels, int32_t frames);

// The conversion for a file type and the pins' flags; "Adjust Bits" scales integer files to the
// host's device width (HOST_SAMPLES_16BIT or HOST_SAMPLES_32BIT) for Play Buffer pins only.
// The loop is made for `channels`, the count every call of it passes, and for the vector unit
// given (the processor's own unless a test asks for another). Null for a type that is not a
// file type or flags without a destination.
ConvertBlockFn SelectConversion(int32_t fileType, uint32_t pinFlags, bool adjustBits, int32_t hostSampleFormat,
                                int32_t channels, VectorUnit unit = ProcessorVectorUnit());

// Sets `count` elements of `width` bytes of every channel pin to zero.
void ClearChannelPins(PinFormat* const* pins, int32_t channels, int32_t count, int width);
