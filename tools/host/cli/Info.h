#pragma once

// `tessaron-host info`: the plug-in as a host sees it, or sample files as the plug-in sees them.

#include <cstdint>
#include <string>
#include <vector>

#include "Console.h"
#include "PlaySetup.h"

namespace refhost::cli {

// One field of a file instead of its description, as soxi prints them.
enum class InfoField : char {
    All = 0,
    Channels = 'c',
    Rate = 'r',
    Frames = 's',      // samples per channel
    Seconds = 'D',
    Bits = 'b',
};

struct InfoOptions {
    PlaySetup Setup;                // type, channels, pins, device, adjust; the files below
    std::vector<std::string> Files; // none = describe the module
    std::string ModulePath;         // "" = the module beside the executable
    uint32_t Rate = 0;              // raw files: the rate for the duration (0 = 44100)
    int32_t BlockLength = 256;      // for what a run without loop drops
    InfoField Field = InfoField::All;
};

int Info(const InfoOptions& options, const Console& console);

} // namespace refhost::cli
