#pragma once

#include <cstddef>
#include <cstdint>

// The record that describes an output pin to the host, and that the host hands to Process.
// 60 bytes on the 32-bit host; every offset is part of the host interface.
struct PinFormat {
    void*    Buffer;     // the pin's sample buffer for this block; 0 in records we build
    uint32_t Flags;      // one kind bit, plus one data-type bit for Vector and Scalar
    uint8_t  Reserved;   // 0 in records we fill; never read
    uint8_t  Pad9[3];    // not written by GetPinFormat
    int32_t  Length;     // elements per block the pin is declared with
    int32_t  Count;      // elements in the buffer in each block; always equal to Length in our records
    uint8_t  Unused[40]; // not used
};

// Pin kinds.
constexpr uint32_t PIN_VECTOR      = 1;
constexpr uint32_t PIN_PLAY_BUFFER = 2;
constexpr uint32_t PIN_SCALAR      = 256;
// Data types, for Vector and Scalar.
constexpr uint32_t PIN_INT32   = 4;
constexpr uint32_t PIN_INT16   = 8;
constexpr uint32_t PIN_INT8    = 16;
constexpr uint32_t PIN_FLOAT32 = 32;
constexpr uint32_t PIN_FLOAT64 = 64;

constexpr uint32_t PIN_KIND_MASK = 0x103;
constexpr uint32_t PIN_TYPE_MASK = 0x7C;

// The status pin's format: one 32-bit integer scalar; Process writes the end-of-file byte.
constexpr uint32_t STATUS_PIN_FLAGS = PIN_SCALAR | PIN_INT32;

// Element width of a pin's buffer, the wider float types first: Flags 10 (Play Buffer with
// Integer 16bit) holds 2-byte elements, Flags 1 (a Vector without data type) none at all.
constexpr int PinElementWidth(uint32_t flags)
{
    return (flags & PIN_FLOAT64)       ? 8
         : (flags & PIN_FLOAT32)       ? 4
         : (flags & PIN_INT32)         ? 4
         : (flags & PIN_INT16)         ? 2
         : (flags & PIN_INT8)          ? 1
         : (flags & PIN_PLAY_BUFFER)   ? 8
         : 0;
}

// The bytes a pin's buffer holds: its own Count of elements of the width its own flags give.
inline int64_t PinBufferBytes(const PinFormat& pin)
{
    return pin.Count > 0 ? int64_t(pin.Count) * PinElementWidth(pin.Flags) : 0;
}

// A format offered for the channel pins is taken only when it names a complete pin.
constexpr bool IsAcceptedPinFormat(uint32_t flags)
{
    return (flags & PIN_PLAY_BUFFER) != 0
        || ((flags & (PIN_VECTOR | PIN_SCALAR)) != 0 && (flags & PIN_TYPE_MASK) != 0);
}

// Filled by GetInfoEffect. Only these fields are ours; the rest of the record is the host's.
struct EffectInfo {
    int32_t  InputCount;   // 0
    int32_t  OutputCount;  // 4
    uint32_t Unwritten[2]; // 8, not written
    int32_t  InfoFlag;     // 16
};

#if defined(_WIN32) && !defined(_WIN64)
static_assert(sizeof(PinFormat) == 60, "PinFormat is 60 bytes on the host");
static_assert(offsetof(PinFormat, Buffer) == 0);
static_assert(offsetof(PinFormat, Flags) == 4);
static_assert(offsetof(PinFormat, Reserved) == 8);
static_assert(offsetof(PinFormat, Pad9) == 9);
static_assert(offsetof(PinFormat, Length) == 12);
static_assert(offsetof(PinFormat, Count) == 16);
static_assert(offsetof(PinFormat, Unused) == 20);
static_assert(offsetof(EffectInfo, InputCount) == 0);
static_assert(offsetof(EffectInfo, OutputCount) == 4);
static_assert(offsetof(EffectInfo, InfoFlag) == 16);
#endif
