#pragma once

#include <cstddef>
#include <cstdint>

// The second of the three chunks the effect keeps in the host's project: the sample file's path
// and the dialog's choices. Stored by the host byte for byte; its layout is the project format.
constexpr size_t kSettingsPathSize = 1020;

struct SettingsBlock {
    // Zero-terminated and zero-padded: a host-relative text (beginning with the separator, to be
    // appended to the host directory) or at most the first 260 characters of the full path.
    char    Path[kSettingsPathSize];
    uint8_t AdjustBits;   // 0 = off, otherwise on
    uint8_t TypeIndex;    // selected file-type item, the FileType code; 255 = no selection
    uint8_t ChannelIndex; // selected channel-count item, channels less one; 255 = no selection
    uint8_t Zero;
};

static_assert(sizeof(SettingsBlock) == 1024, "the settings chunk is 1024 bytes");
static_assert(offsetof(SettingsBlock, Path) == 0);
static_assert(offsetof(SettingsBlock, AdjustBits) == 1020);
static_assert(offsetof(SettingsBlock, TypeIndex) == 1021);
static_assert(offsetof(SettingsBlock, ChannelIndex) == 1022);
static_assert(offsetof(SettingsBlock, Zero) == 1023);

// Sizes of the first and third chunks: the full path's length and the Loop byte.
constexpr int32_t kPathLengthChunkSize = 4;
constexpr int32_t kLoopChunkSize = 1;
