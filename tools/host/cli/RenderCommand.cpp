// tessaron-host render (play): the options of a render and their defaults.

#include <CLI/CLI.hpp>

#include <cstdlib>
#include <memory>
#include <string>

#include "Commands.h"
#include "Render.h"
#include "SetupOptions.h"
#include "output/AudioOutput.h"

namespace refhost::cli {

namespace {

// What -o writes in this build, for its help.
std::string OutputHelp()
{
    std::string offered;
    for (const char* name : {"x.wav", "x.rf64", "x.w64", "x.aiff", "x.caf", "x.flac"}) {
        Container container;
        // Each sample name goes through ContainerOfPath, so the help lists just the extensions it
        // accepts; name + 1 drops the leading x, turning "x.wav" into ".wav". The container it
        // fills in is not read.
        if (ContainerOfPath(name, &container, nullptr))
            offered += (offered.empty() ? "" : ", ") + std::string(name + 1);
    }
    return "the audio file to write, its container by its extension (" + offered +
           "; none: WAV); '-' = WAV to standard output";
}

} // namespace

// Binds the options to fields of one shared state and returns the subcommand together with the
// handler that runs it. Parsing fills the state; the handler then checks it, merges it into one
// RenderOptions and calls Render.
Command AddRenderCommand(CLI::App& app)
{
    struct State {
        SetupOptions Setup;
        RenderOptions Render;
        std::string Format = "pcm16";
        int Bits = 16;
    };
    // The options keep references to these fields and write to them during parsing, after this
    // function has returned. The handler's captured pointer is what keeps the state alive, so the
    // returned Command must outlive the parse.
    auto state = std::make_shared<State>();
    CLI::App* command = app.add_subcommand(
        "render", "Play a sample file through the plug-in and write what its channel pins delivered into an audio file.\n"
                  "Blocks run as fast as they go, or with --speed paced at X times real time.");
    command->alias("play");
    command->footer(
        "Samples are written divided by the pins' full scale: Play Buffer pins carry the device's samples\n"
        "(32768 on a 16-bit device, 2147483648 on a 32-bit one; 1 for float files), integer pins their own\n"
        "width, float pins the file's own samples. Samples beyond the output's range are clipped and counted.\n"
        "Without --blocks or --loop-seconds the whole file is played, up to the block where the status rose.");
    AddSetupOptions(*command, state->Setup, true);
    CLI::Option* output = command->add_option("-o,--output", state->Render.Output, OutputHelp());
    // Excluding -o means that a render with Null set always has an empty Output.
    command->add_flag("-n,--null", state->Render.Null, "play without writing (for --stat or --plot alone)")->excludes(output);
    command->add_flag("--stat", state->Render.Stat, "print peak, RMS, DC and clipped samples per channel of what was written");
    // Kept as text without a check here: ParseStartPoint tells seconds from a percentage, and
    // StartMoveFor needs the file's rate and length to place it.
    command->add_option("--start", state->Render.Start,
                        "start at SECONDS into the file or at PERCENT% of it, moved there through the plug-in's parameters\n"
                        "(a WAV file by whole seconds, a raw file by whole blocks)");
    // The range starts at 1, so a typed 0 is refused and a Rate of 0 can only mean that the option
    // was not given.
    command->add_option("-r,--rate", state->Render.Rate, "a raw file's sample rate (by default 44100); a WAV file's header says its own")
        ->check(CLI::Range(1u, 768000u));
    CLI::Option* bits = command->add_option("-b,--bits", state->Bits, "integer output of this many bits (as --format pcmN)")
        ->check(CLI::IsMember({16, 24, 32}));
    command->add_option("--format", state->Format, "the output's samples: pcm16, pcm24, pcm32, float or double")
        ->check(CLI::IsMember({"pcm16", "pcm24", "pcm32", "float", "double", "float32"}))
        ->excludes(bits);
    CLI::Option* blocks = command->add_option("--blocks", state->Render.Blocks, "play this many blocks (0: the whole file)")
        ->check(CLI::Range(int64_t(0), int64_t(100000000)));
    // Both options set how long to play, so giving both is an error, even when one of them is 0:
    // the exclusion looks at presence, not at the value.
    command->add_option("--loop-seconds", state->Render.LoopSeconds, "play with Loop for this many seconds (0: no loop)")
        ->check(FiniteNumber())
        ->check(CLI::Range(0.0, 86400.0))
        ->excludes(blocks);
    // The two checks are joined by "or": 0 has to pass as the value for "by the pin kind", which
    // PositiveNumber alone would refuse, while negative values fail both.
    command->add_option("--full-scale", state->Render.FullScale, "divide the pins' elements by this (0: by the pin kind)")
        ->check(FiniteNumber())
        ->check(CLI::PositiveNumber | CLI::IsMember({0.0}));
    command->add_option("--speed", state->Render.Speed, "pace the blocks at this many times real time, from 0.01 to 1000 (0: at once)")
        ->check(FiniteNumber())
        ->check(CLI::Validator(
            [](std::string& text) {
                // An empty string means the value is accepted. Zero is tested apart because it
                // lies below kMinSpeed yet stands for no pacing: 0 and 0.01 pass, 0.005 is
                // refused.
                const double speed = std::strtod(text.c_str(), nullptr);
                return speed == 0.0 || (speed >= kMinSpeed && speed <= kMaxSpeed)
                           ? std::string()
                           : "Value " + text + " not 0 or in range 0.01 to 1000";
            },
            "SPEED"));
    command->add_option("--plot", state->Render.Plot, "also draw the delivered channels, the status rise, loop points and levels into this PNG");

    return {command, [state, command](const Console& console) {
                // The parser cannot simply mark --output as required, since -n is complete without
                // it, so the pair is checked once both are known.
                if (!state->Render.Null && state->Render.Output.empty())
                    return console.Fail("--output is required (or -n/--null to write nothing) (see tessaron-host render --help)",
                                        kUsage);
                // Has to come before the copies below, which take the setup as this call leaves
                // it.
                FinishSetupOptions(*command, state->Setup);
                // Setup, ModulePath and BlockLength were bound to state->Setup, not to
                // state->Render, so the copy holds only their defaults until the next three lines
                // fill them in.
                RenderOptions options = state->Render;
                options.Setup = state->Setup.Setup;
                options.ModulePath = state->Setup.ModulePath;
                options.BlockLength = state->Setup.BlockLength;
                // --bits 24 becomes "pcm24". Bits has a default of 16, so its value cannot show
                // whether the option was used; the count can. The two options exclude each other,
                // so neither overrides the other.
                const std::string format = command->count("--bits") ? "pcm" + std::to_string(state->Bits) : state->Format;
                // "float32" is the name of earlier versions.
                ParseEncoding(format == "float32" ? "float" : format, &options.Format);
                return Render(options, console);
            }};
}

} // namespace refhost::cli
