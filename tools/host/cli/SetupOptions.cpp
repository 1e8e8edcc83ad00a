/*
 * Registers the command-line options for playing a file and turns the parsed text into the codes a
 * PlaySetup carries. AddSetupOptions binds its options to fields of one SetupOptions, which must
 * outlive the parse because CLI11 writes through those references. FinishSetupOptions must run
 * after the parse and on the same command, since until then the type and the pins exist only as
 * names.
 */
#include "SetupOptions.h"

#include <CLI/CLI.hpp>

#include <cmath>
#include <cstdlib>

#include "stream/FileType.h"

namespace refhost::cli {

// CLI11 takes an empty string as acceptance and other text as the error message. "1e999" parses
// whole but overflows to infinity, so it is refused; "12abc" stops at the "a" and is passed on.
CLI::Validator FiniteNumber()
{
    return CLI::Validator(
        [](std::string& text) {
            char* end = nullptr;
            const double value = std::strtod(text.c_str(), &end);
            // Only a number that parses whole is judged here; the option's own conversion names the rest.
            if (end == text.c_str() || *end != '\0' || std::isfinite(value))
                return std::string();
            return "Value " + text + " is not a finite number";
        },
        "FINITE");
}

void AddSetupOptions(CLI::App& command, SetupOptions& options, bool fileRequired, bool blockOption)
{
    CLI::Option* file = command.add_option("file", options.Setup.Input, "the sample file (WAV, or raw .i08 .i16 .i32 .f32 .f64)");
    if (fileRequired)
        file->required();
    std::vector<std::string> types;
    for (int32_t type = 0; type < kFileTypeCount; ++type)
        types.push_back(kFileTypes[type].Extension);
    command.add_option("-t,--type", options.TypeName, "the file's type; by default by its extension (case-sensitive)")
        ->check(CLI::IsMember(types));
    command.add_option("-c,--channels", options.Setup.Channels, "channels of a raw file (a WAV file's header says)")
        ->check(CLI::Range(1, kMaxChannels));
    command.add_option("--pins", options.PinsName, "the pins' format: playbuffer, vector-T or scalar-T, T one of i8 i16 i32 f32 f64")
        ->check(CLI::Validator(
            [](std::string& name) { return PinFlagsOfName(name) ? std::string() : "not playbuffer, vector-T or scalar-T"; },
            "PINS"));
    command.add_option("--device", options.Setup.DeviceBits, "the host's device sample width in bits")
        ->check(CLI::IsMember({16, 32}));
    // The two flags fill separate fields, so giving neither stays distinct from giving either one;
    // giving both fails the parse.
    CLI::Option* adjust =
        command.add_flag("--adjust", options.Setup.Adjust, "switch on \"Adjust Bits\": integer samples scaled to the device width");
    command.add_flag("--no-adjust", options.Setup.NoAdjust,
                     "switch \"Adjust Bits\" off (with --device 32 a WAV file starts with it on)")
        ->excludes(adjust);
    if (blockOption)
        command.add_option("--block", options.BlockLength, "the block length in frames")->check(CLI::Range(1, 65536));
    command.add_option("--module", options.ModulePath, "the module to load; by default the one beside this program");
}

void FinishSetupOptions(const CLI::App& command, SetupOptions& options)
{
    // Channels holds a value either way, so only the count tells an explicit -c from the default.
    options.Setup.ChannelsGiven = command.count("--channels") > 0;
    // -1 stands for no type named on the command line.
    options.Setup.Type = options.TypeName.empty() ? -1 : FileTypeOfName(options.TypeName);
    options.Setup.PinFlags = PinFlagsOfName(options.PinsName);
}

} // namespace refhost::cli
