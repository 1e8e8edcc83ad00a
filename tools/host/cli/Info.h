#pragma once

// `tessaron-host info`: the plug-in as a host sees it, or a sample file as the plug-in sees it.

#include <cstdint>
#include <string>

#include "Console.h"
#include "PlaySetup.h"

namespace refhost::cli {

struct InfoOptions {
    PlaySetup Setup;          // Setup.Input "" = describe the module
    std::string ModulePath;   // "" = the module beside the executable
    uint32_t Rate = 0;        // raw files: the rate for the duration (0 = 44100)
    int32_t BlockLength = 256; // for what a run without loop drops
};

int Info(const InfoOptions& options, const Console& console);

} // namespace refhost::cli
