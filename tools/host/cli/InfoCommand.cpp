// tessaron-host info: the options and their defaults.

#include <CLI/CLI.hpp>

#include <memory>

#include "Commands.h"
#include "Info.h"
#include "SetupOptions.h"
#include "stream/FileType.h"

namespace refhost::cli {

// Registers the info subcommand and returns it together with the action that runs it. Parsing
// fills a State, and the action later turns that into an InfoOptions and calls Info.
Command AddInfoCommand(CLI::App& app)
{
    struct State {
        SetupOptions Setup;
        InfoOptions Info;
        bool Fields[5] = {};
    };
    // The options keep references into this object and parsing happens after this function
    // returns, so the action's captured pointer has to keep it alive.
    auto state = std::make_shared<State>();
    CLI::App* command = app.add_subcommand(
        "info", "Describe sample files as the plug-in sees them: their type, channels, data start, frames, duration,\n"
                "Adjust, and whether the plug-in plays them (exit status 1 when one does not) or what it would drop.\n"
                "Without a file: the plug-in as a host sees it (exports, pins, parameters).");
    AddSetupOptions(*command, state->Setup, false);
    // Several files, and soxi's one-letter fields: the raw file's channel count and rate are
    // spelt out here.
    command->remove_option(command->get_option("file"));
    // CLI11 refuses a name that is already registered, so the shared option must go before its
    // replacement is added.
    command->remove_option(command->get_option("--channels"));
    command->add_option("files", state->Info.Files, "the sample files (WAV, or raw .i08 .i16 .i32 .f32 .f64)");
    command->add_option("--channels", state->Setup.Setup.Channels, "channels of a raw file (a WAV file's header says)")
        ->check(CLI::Range(1, kMaxChannels));
    command->add_option("--rate", state->Info.Rate, "a raw file's sample rate, for its duration (0: 44100)")
        ->check(CLI::Range(0u, 768000u));
    const struct { const char* Name; const char* Help; } fields[] = {
        {"-c", "print the channel count only"},
        {"-r", "print the sample rate only"},
        {"-s", "print the number of frames (samples per channel) only"},
        {"-D", "print the duration in seconds only"},
        {"-b", "print the bits per sample only"},
    };
    std::vector<CLI::Option*> flags;
    // The position ties three lists together: the names here, State::Fields and the codes in the
    // action. A new field must take the same place in each.
    for (int i = 0; i < 5; ++i)
        flags.push_back(command->add_flag(fields[i].Name, state->Fields[i], fields[i].Help));
    // Any two different field flags exclude each other; an option cannot exclude itself.
    for (CLI::Option* flag : flags)
        for (CLI::Option* other : flags)
            if (flag != other)
                flag->excludes(other);
    return {command, [state, command](const Console& console) {
                // Has to run before the copies below, or they would miss what it settles.
                FinishSetupOptions(*command, state->Setup);
                InfoOptions options = state->Info;
                options.Setup = state->Setup.Setup;
                options.ModulePath = state->Setup.ModulePath;
                options.BlockLength = state->Setup.BlockLength;
                const InfoField codes[] = {InfoField::Channels, InfoField::Rate, InfoField::Frames, InfoField::Seconds,
                                           InfoField::Bits};
                // At most one flag can be set, so the order of the search does not matter; with
                // none, Field stays All.
                for (int i = 0; i < 5; ++i)
                    if (state->Fields[i])
                        options.Field = codes[i];
                return Info(options, console);
            }};
}

} // namespace refhost::cli
