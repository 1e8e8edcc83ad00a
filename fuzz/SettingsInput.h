#pragma once

// The input of the settings target: how the host restores the project around the effect's
// chunks, then the three chunks of 4, 1024 and 1 bytes, then optionally a second set, restored
// while the first file plays. Read by the target, written by the seed generator.
//
//   byte  0      the channel pins the host restores: 0 leaves the new effect's own pins,
//                1 + k gives k channel pins (k = 0 to 9) before the status pin
//   byte  1      their pin format: kind and data type (PinChoice.h)
//   bytes 2-3    their Count
//   bytes 4-5    the host's block length, less one
//   byte  6      the host's device samples: 16-bit, 32-bit, neither
//   byte  7      switches (kRestoreWhilePlaying ...)
//   byte  8      blocks to run, less one (at most 64)
//   1029 bytes   the chunks: path length (4), settings block (1024), Loop (1)
//   1029 bytes   the chunks of the second restore (without them the first are restored again)

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "params/SettingsBlock.h"
#include "support/ByteReader.h"

namespace settings {

constexpr size_t kPathLengthBytes = kPathLengthChunkSize;
constexpr size_t kBlockBytes = sizeof(SettingsBlock);
constexpr size_t kLoopBytes = kLoopChunkSize;
constexpr size_t kPathBytes = kSettingsPathSize;
constexpr size_t kChunkBytes = kPathLengthBytes + kBlockBytes + kLoopBytes;
constexpr int kMaxBlocks = 64;
constexpr uint8_t kMaxRestoredChannelPins = 9;

// Switches.
constexpr uint8_t kRestoreWhilePlaying = 1; // a second restore after half of the blocks
constexpr uint8_t kMeter = 2;               // parameter -1 before Start
constexpr uint8_t kRegisterAfter = 4;       // the parameters are registered after the restore
constexpr uint8_t kSaveAfter = 8;           // SaveSettings after the restore, and once more at the end
constexpr uint8_t kPinFormatAfter = 16;     // the host's slot 23 with the pins' format after the restore
constexpr uint8_t kHostKeepsPins = 32;      // the host refuses to add or remove pins

constexpr int32_t kSampleFormats[3] = {1, 2, 0};

struct Chunks {
    std::vector<uint8_t> PathLength = std::vector<uint8_t>(kPathLengthBytes);
    std::vector<uint8_t> Block = std::vector<uint8_t>(kBlockBytes);
    std::vector<uint8_t> Loop = std::vector<uint8_t>(kLoopBytes);

    std::vector<std::vector<uint8_t>> AsHostHolds() const { return {PathLength, Block, Loop}; }
};

struct Plan {
    uint8_t RestoredPins = 0;
    uint8_t PinChoice = 0;
    uint16_t PinCount = 0;
    uint16_t BlockLengthLessOne = 255;
    uint8_t SampleFormat = 0;
    uint8_t Switches = 0;
    uint8_t BlocksLessOne = 15;
    Chunks First;
    std::optional<Chunks> Second;
};

inline Chunks ReadChunks(fuzzsupport::ByteReader& in)
{
    Chunks chunks;
    in.Take(chunks.PathLength.data(), kPathLengthBytes);
    in.Take(chunks.Block.data(), kBlockBytes);
    in.Take(chunks.Loop.data(), kLoopBytes);
    return chunks;
}

inline Plan Read(const uint8_t* data, size_t size)
{
    fuzzsupport::ByteReader in(data, size);
    Plan plan;
    plan.RestoredPins = uint8_t(in.U8() % (kMaxRestoredChannelPins + 2));
    plan.PinChoice = in.U8();
    plan.PinCount = in.U16();
    plan.BlockLengthLessOne = uint16_t(in.U16() % 4096);
    plan.SampleFormat = uint8_t(in.U8() % 3);
    plan.Switches = in.U8();
    plan.BlocksLessOne = uint8_t(in.U8() % kMaxBlocks);
    plan.First = ReadChunks(in);
    if (!in.Empty())
        plan.Second = ReadChunks(in);
    return plan;
}

inline void WriteChunks(std::vector<uint8_t>& out, const Chunks& chunks)
{
    out.insert(out.end(), chunks.PathLength.begin(), chunks.PathLength.end());
    out.insert(out.end(), chunks.Block.begin(), chunks.Block.end());
    out.insert(out.end(), chunks.Loop.begin(), chunks.Loop.end());
}

inline std::vector<uint8_t> Write(const Plan& plan)
{
    std::vector<uint8_t> out = {plan.RestoredPins, plan.PinChoice, uint8_t(plan.PinCount), uint8_t(plan.PinCount >> 8),
                                uint8_t(plan.BlockLengthLessOne), uint8_t(plan.BlockLengthLessOne >> 8),
                                plan.SampleFormat, plan.Switches, plan.BlocksLessOne};
    WriteChunks(out, plan.First);
    if (plan.Second)
        WriteChunks(out, *plan.Second);
    return out;
}

// The chunks a project holds for a file: its path text (as saved: absolute, or host-relative
// beginning with the separator), the dialog's choices and Loop.
inline Chunks ChunksFor(const std::string& pathText, uint8_t adjust, uint8_t typeIndex, uint8_t channelIndex, uint8_t loop)
{
    Chunks chunks;
    const uint32_t length = uint32_t(pathText.size());
    std::memcpy(chunks.PathLength.data(), &length, sizeof length);
    std::memcpy(chunks.Block.data(), pathText.data(), pathText.size() < kPathBytes ? pathText.size() : kPathBytes);
    chunks.Block[offsetof(SettingsBlock, AdjustBits)] = adjust;
    chunks.Block[offsetof(SettingsBlock, TypeIndex)] = typeIndex;
    chunks.Block[offsetof(SettingsBlock, ChannelIndex)] = channelIndex;
    chunks.Loop[0] = loop;
    return chunks;
}

} // namespace settings
