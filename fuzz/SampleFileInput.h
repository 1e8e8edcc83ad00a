#pragma once

// The input of the sample-file target: the choices of one run, then the file's bytes. Read by
// the target, written by the seed generator; both go through this one description.
//
//   byte  0      extension of the file: .wav .i08 .i16 .i32 .f32 .f64 .flt .dat
//   byte  1      parameter 6, the file type (6 and 7 name none)
//   byte  2      parameter 7, the channel-count item (8 names none)
//   byte  3      how the file is named (Naming)
//   byte  4      pin format: kind and data type (PinChoice.h)
//   bytes 5-6    pin Count
//   byte  7      how the pin format reaches the pins (PinRoute)
//   bytes 8-9    the host's block length, less one
//   byte  10     the host's device samples: 16-bit, 32-bit, neither
//   byte  11     switches (kLoop ...)
//   byte  12     number of events (at most kMaxEvents), then 4 bytes each:
//                block before which it happens (0-63), kind (EventKind), value (int16)
//   the rest     the file

#include <cstdint>
#include <vector>

#include "support/ByteReader.h"

namespace samplefile {

constexpr int kBlocks = 64;
constexpr size_t kMaxEvents = 16;

constexpr const char* kExtensions[] = {".wav", ".i08", ".i16", ".i32", ".f32", ".f64", ".flt", ".dat"};
constexpr uint8_t kExtensionCount = 8;

enum class Naming : uint8_t {
    FullPath,            // parameter 0 with the whole path
    DirectoryThenName,   // parameter 8 with the directory, then parameter 0 with the name
    DirectoryThenStem,   // the same, the name without its extension: the type's is added
    FullPathAsDirectory, // parameter 8 with the whole path: the same routine as parameter 0
    Count
};

enum class PinRoute : uint8_t {
    None,             // the pins the effect asked for
    Parameter5,       // SetParameter 5 with the format
    PinFormatChanged, // the host's slot 23
    HostAllPins,      // the host rewires every channel pin without telling the effect
    HostPinZero,      // the host rewires channel pin 0 only: the others keep their Count
    Count
};

enum class EventKind : uint8_t {
    SeekPercent, // parameter 9
    SeekBlock,   // parameter 4
    Loop,        // parameter 1, the value's low bit
    Pause,       // parameter 3, the value's low bit
    ReadBack,    // GetParameter 2, 4, 9, 10 and the level of channel 0
    Gain,        // parameter -2, the value / 256
    Count
};

// Switches.
constexpr uint8_t kLoop = 1;          // parameter 1 before Start
constexpr uint8_t kAdjust = 2;        // parameter 64 before Start
constexpr uint8_t kMeter = 4;         // parameter -1 before Start
constexpr uint8_t kProgressOff = 8;   // parameter 512 = 0
constexpr uint8_t kPaused = 16;       // parameter 3 before Start
constexpr uint8_t kRestart = 32;      // Stop and Start again after half of the blocks
constexpr uint8_t kStartFirst = 64;   // Start before the file is named: the file changes while running
constexpr uint8_t kPinsRunning = 128; // the pin format is applied after Start

constexpr int32_t kSampleFormats[3] = {1, 2, 0};

struct Event {
    uint8_t Block = 0;
    EventKind Kind = EventKind::SeekPercent;
    int16_t Value = 0;
};

struct Plan {
    uint8_t Extension = 0;
    uint8_t Type = 0;
    uint8_t ChannelIndex = 0;
    Naming Name = Naming::FullPath;
    uint8_t PinChoice = 0;
    uint16_t PinCount = 0;
    PinRoute Pins = PinRoute::None;
    uint16_t BlockLengthLessOne = 255;
    uint8_t SampleFormat = 0;
    uint8_t Switches = 0;
    std::vector<Event> Events;
    std::vector<uint8_t> File;
};

inline Plan Read(const uint8_t* data, size_t size)
{
    fuzzsupport::ByteReader in(data, size);
    Plan plan;
    plan.Extension = uint8_t(in.U8() % kExtensionCount);
    plan.Type = uint8_t(in.U8() % 8);
    plan.ChannelIndex = uint8_t(in.U8() % 9);
    plan.Name = Naming(in.U8() % uint8_t(Naming::Count));
    plan.PinChoice = in.U8();
    plan.PinCount = in.U16();
    plan.Pins = PinRoute(in.U8() % uint8_t(PinRoute::Count));
    plan.BlockLengthLessOne = uint16_t(in.U16() % 4096);
    plan.SampleFormat = uint8_t(in.U8() % 3);
    plan.Switches = in.U8();
    const size_t events = in.U8() % (kMaxEvents + 1);
    for (size_t i = 0; i < events; ++i) {
        Event event;
        event.Block = uint8_t(in.U8() % kBlocks);
        event.Kind = EventKind(in.U8() % uint8_t(EventKind::Count));
        event.Value = int16_t(in.U16());
        plan.Events.push_back(event);
    }
    plan.File = in.Rest();
    return plan;
}

inline std::vector<uint8_t> Write(const Plan& plan)
{
    std::vector<uint8_t> out = {plan.Extension, plan.Type, plan.ChannelIndex, uint8_t(plan.Name), plan.PinChoice,
                                uint8_t(plan.PinCount), uint8_t(plan.PinCount >> 8), uint8_t(plan.Pins),
                                uint8_t(plan.BlockLengthLessOne), uint8_t(plan.BlockLengthLessOne >> 8),
                                plan.SampleFormat, plan.Switches, uint8_t(plan.Events.size())};
    for (const Event& event : plan.Events) {
        out.push_back(event.Block);
        out.push_back(uint8_t(event.Kind));
        out.push_back(uint8_t(uint16_t(event.Value)));
        out.push_back(uint8_t(uint16_t(event.Value) >> 8));
    }
    out.insert(out.end(), plan.File.begin(), plan.File.end());
    return out;
}

} // namespace samplefile
