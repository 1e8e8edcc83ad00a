#pragma once

// The input of the actions target: the host's block length and device samples, then a sequence
// of actions, each one byte of kind and a fixed number of operand bytes. Read by the target,
// written by the seed generator.
//
//   bytes 0-1    the host's block length, less one
//   byte  2      the host's device samples: 16-bit, 32-bit, neither
//   then         actions (at most kMaxActions): kind (Kind, modulo its count), operands

#include <cstdint>
#include <vector>

#include "support/ByteReader.h"

namespace actions {

constexpr size_t kMaxActions = 96;
constexpr int kMaxBlocksPerInput = 512;

enum class Kind : uint8_t {
    SetByte,          // id, value
    SetInt,           // id, value (4)
    SetDouble,        // id, value (8)
    SetText,          // which (bit 0: id 8, else id 0), form, file (TextChoice.h)
    SetRawText,       // which, length, 16 bytes
    SetPinFormat,     // parameter 5: pin choice, count (2)
    Get,              // id
    PinFormatChanged, // the host's slot 23: pin choice, count (2)
    HostSetPin,       // the host rewires one channel pin: pin, pin choice, count (2)
    HostSetChannels,  // the host rewires every channel pin: pin choice, count (2)
    HostRewire,       // the host makes a new set of pins: channel pins, pin choice, count (2)
    HostBlockLength,  // the host's block length less one (2), then it asks for the pin formats
    HostSampleFormat, // the host's device samples
    Click,            // button
    Choose,           // list, item (signed)
    TypeLength,       // bit 0: Enter (else leave the field), text
    FieldFocus,       // bit 0: Enter in the length field (else focus and leave it)
    PressBar,         // x (signed, 2)
    Window,           // close box, show again, Enter, Escape
    LoadFile,         // form (the open-file dialog is cancelled for one value), file
    Start,
    Stop,
    Process,          // blocks less one (at most 16)
    SaveAndRestore,   // SaveSettings, then LoadSettings with what it saved
    RestoreNamed,     // LoadSettings with chunks naming a scratch file: form, file, type, channel, loop, adjust
    Notify,           // a, b
    Describe,         // GetPinName and GetPinFormat of a pin: pin (signed), selector
    Count
};

constexpr uint8_t kOperandBytes[size_t(Kind::Count)] = {
    2, 5, 9, 3, 18, 3, 1, 3, 4, 3, 4, 2, 1, 1, 2, 2, 1, 2, 1, 2, 0, 0, 1, 0, 6, 2, 2,
};

struct Action {
    Kind What = Kind::Start;
    std::vector<uint8_t> Operands;
};

struct Plan {
    uint16_t BlockLengthLessOne = 255;
    uint8_t SampleFormat = 0;
    std::vector<Action> Actions;
};

constexpr int32_t kSampleFormats[3] = {1, 2, 0};

inline Plan Read(const uint8_t* data, size_t size)
{
    fuzzsupport::ByteReader in(data, size);
    Plan plan;
    plan.BlockLengthLessOne = uint16_t(in.U16() % 4096);
    plan.SampleFormat = uint8_t(in.U8() % 3);
    while (!in.Empty() && plan.Actions.size() < kMaxActions) {
        Action action;
        action.What = Kind(in.U8() % uint8_t(Kind::Count));
        action.Operands = in.Bytes(kOperandBytes[size_t(action.What)]);
        plan.Actions.push_back(std::move(action));
    }
    return plan;
}

inline std::vector<uint8_t> Write(const Plan& plan)
{
    std::vector<uint8_t> out = {uint8_t(plan.BlockLengthLessOne), uint8_t(plan.BlockLengthLessOne >> 8), plan.SampleFormat};
    for (const Action& action : plan.Actions) {
        out.push_back(uint8_t(action.What));
        std::vector<uint8_t> operands = action.Operands;
        operands.resize(kOperandBytes[size_t(action.What)]);
        out.insert(out.end(), operands.begin(), operands.end());
    }
    return out;
}

// Parameter ids by operand byte: below 0x80 the table (its ids again and again), from 0x80 on the
// ids -64 to 63 (unknown ids, the levels of channels past the pins).
constexpr int32_t kParameterIds[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 64, 512, -1, -2, -3, -4, -5, -10, -18, -19};
constexpr uint8_t kParameterIdCount = sizeof kParameterIds / sizeof kParameterIds[0];

inline int32_t ParameterId(uint8_t operand)
{
    return operand < 0x80 ? kParameterIds[operand % kParameterIdCount] : int32_t(operand) - 0xC0;
}

// The operand byte of an id of the table, for the seed generator.
inline uint8_t ParameterIdByte(int32_t id)
{
    for (uint8_t i = 0; i < kParameterIdCount; ++i)
        if (kParameterIds[i] == id)
            return i;
    return uint8_t(id + 0xC0);
}

} // namespace actions
