#pragma once

// The options that say how the plug-in is set up to play a file, shared by the commands that play
// one: the file, its type and channels, the pins, the device width, "Adjust Bits" and the module.

#include <string>

#include "PlaySetup.h"

namespace CLI {
class App;
class Validator;
} // namespace CLI

namespace refhost::cli {

struct SetupOptions {
    PlaySetup Setup;
    std::string ModulePath;
    int32_t BlockLength = 256;
    std::string TypeName;            // "" = by the file's extension
    std::string PinsName = "playbuffer";
};

// Refuses a number that is not finite ("nan", "inf", "1e999"): every option that takes a real number
// checks with it first, as the range checks after it let NaN through.
CLI::Validator FiniteNumber();

// Adds FILE (required or not), -t/--type, -c/--channels, --pins, --device, --adjust and --no-adjust,
// --block and --module. `blockOption`: whether the command has a block length of its own choosing.
void AddSetupOptions(CLI::App& command, SetupOptions& options, bool fileRequired, bool blockOption = true);

// After parsing: the names turned into codes.
void FinishSetupOptions(const CLI::App& command, SetupOptions& options);

} // namespace refhost::cli
