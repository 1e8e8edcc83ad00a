// tessaron-host info: the options and their defaults.

#include <CLI/CLI.hpp>

#include <memory>

#include "Commands.h"
#include "Info.h"
#include "SetupOptions.h"

namespace refhost::cli {

Command AddInfoCommand(CLI::App& app)
{
    struct State {
        SetupOptions Setup;
        InfoOptions Info;
    };
    auto state = std::make_shared<State>();
    CLI::App* command = app.add_subcommand(
        "info", "Describe a sample file as the plug-in sees it: its type, channels, data start, frames, duration, and\n"
                "what the plug-in would refuse or drop. Without a file: the plug-in as a host sees it (exports, pins,\n"
                "parameters).");
    AddSetupOptions(*command, state->Setup, false);
    command->add_option("-r,--rate", state->Info.Rate, "a raw file's sample rate, for its duration (0: 44100)")
        ->check(CLI::Range(0u, 768000u));
    return {command, [state, command](const Console& console) {
                FinishSetupOptions(*command, state->Setup);
                InfoOptions options = state->Info;
                options.Setup = state->Setup.Setup;
                options.ModulePath = state->Setup.ModulePath;
                options.BlockLength = state->Setup.BlockLength;
                return Info(options, console);
            }};
}

} // namespace refhost::cli
