// tessaron-host jack: the options of the JACK host and their defaults.

#include <CLI/CLI.hpp>

#include <memory>

#include "Commands.h"
#include "JackHost.h"
#include "SetupOptions.h"

namespace refhost::cli {

// Parsing writes into State through the references bound here, after this function has returned.
// The returned action then copies those values into jack::Options and runs the host. An option
// that is not given leaves its field at the initial value.
Command AddJackCommand(CLI::App& app)
{
    struct State {
        SetupOptions Setup;
        jack::Options Jack;
        bool Loop = false;
    };
    // Shared because the options refer to its fields while the returned action keeps it alive: the
    // references hold as long as a copy of that action exists.
    auto state = std::make_shared<State>();
    CLI::App* command = app.add_subcommand(
        "jack", "Play a sample file into a running JACK server: one port per channel pin, one block of the plug-in in\n"
                "each of the server's periods, with the period as the block length. Ends after --seconds, at the end of\n"
                "the file without --loop, or on Ctrl-C. It never starts a server; one without a sound card:\n"
                "  jackd -r -d dummy -r 48000 -p 64");
    command->footer("Scalar pins hold one sample a block, so --pins takes playbuffer or vector-T here. A --script holds one\n"
                    "timed change a line: SECONDS loop on|off, pause on|off, position P, file PATH, pins KIND.");
    // The block length is the server's period.
    AddSetupOptions(*command, state->Setup, true, false);
    command->add_flag("--loop", state->Loop, "play the file with Loop");
    command->add_option("--server", state->Jack.Server, "the server to join (jackd -n NAME); by default the default server");
    command->add_option("--seconds", state->Jack.Seconds, "play this many seconds of the server's clock (0: to the end or Ctrl-C)")
        ->check(FiniteNumber())
        ->check(CLI::Range(0.0, 86400.0));
    command->add_option("--connect", state->Jack.Connect,
                        "connect the ports to these inputs (e.g. system:playback_1 system:playback_2), channel by channel");
    command->add_option("--script", state->Jack.Script, "timed changes from a host thread while it plays");
    command->add_option("--name", state->Jack.ClientName, "the JACK client's name");
    return {command, [state, command](const Console& console) {
                // Needs the parsed command, and comes before the setup is copied below so that the
                // copy is taken from the finished state.
                FinishSetupOptions(*command, state->Setup);
                jack::Options options = state->Jack;
                options.Setup = state->Setup.Setup;
                // Set after the line above, which replaces the whole Setup and would wipe the
                // flag.
                options.Setup.Loop = state->Loop;
                options.ModulePath = state->Setup.ModulePath;
                // The console arrives as const, so Run is given a copy of its own.
                Console running = console;
                return jack::Run(options, running);
            }};
}

} // namespace refhost::cli
