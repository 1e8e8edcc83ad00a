// tessaron-host validate: the options of the validator and their defaults.

#include <CLI/CLI.hpp>

#include <memory>

#include "Commands.h"
#include "ReferenceHost.h"
#include "output/Interrupt.h"
#include "Validate.h"

namespace refhost::cli {

// Once this function returns, only the callback's captures own the two shared objects, while CLI11
// holds plain references into them. The returned Command must therefore be kept until the parse is
// over.
Command AddValidateCommand(CLI::App& app)
{
    auto options = std::make_shared<validate::Options>();
    CLI::App* command = app.add_subcommand(
        "validate", "Check a module of this host interface against the rules every module must keep: loading and\n"
                    "unloading, the exports and the table, registration, processing with guarded pins at every block\n"
                    "length and pin format, settings, host threads and the dialog while blocks run, the cost of a\n"
                    "block, and what hosts suffer (null buffers, memory kept after unloads, processes left running,\n"
                    "output on the console, exit()). Each check is reported with the rule that broke. Exit 0 when all\n"
                    "pass, 1 when the run could not be made (the module does not load, Ctrl-C), 2 bad usage, 3 when the\n"
                    "module broke a rule, 4 for the validator's own error.");
    command->add_option("module", options->ModulePath, "the module; by default the one beside this program");
    command->add_option("--strictness", options->Strictness, "more cases and cycles as it rises")->check(CLI::Range(1, 10));
    command->add_option("--seed", options->Seed, "the seed of the random cases (0: pick one and report it)");
    // The accepted names come from CheckNames(), the same source that --list prints, so the two
    // cannot drift apart.
    command->add_option("--only", options->Only, "run only these checks")->check(CLI::IsMember(validate::CheckNames()));
    command->add_flag("--steps", options->Steps, "show every step of every check as it is taken (on stderr)");
    // The range starts at 0 because 0 selects the default; the longest limit is ten minutes.
    command->add_option("--timeout-ms", options->OperationTimeoutMs, "a step that takes longer hangs (0: 10 s, 30 s on Windows)")
        ->check(CLI::Range(0, 600000));
    auto list = std::make_shared<bool>(false);
    command->add_flag("--list", *list, "name the checks, in the order they run, and run none");
    return {command, [options, list](const Console& console) {
                // Listing returns before a module path is resolved or a handler installed, so it
                // needs no module.
                if (*list) {
                    for (const std::string& name : validate::CheckNames())
                        console.Results() << name << "\n";
                    // The cast matters because the lambda's return type is deduced, and all its
                    // returns must then have the same type.
                    return int(kDone);
                }
                // The run gets its own copy, so the values filled in below do not alter the parsed
                // options.
                validate::Options run = *options;
                // From here a first Ctrl-C only sets the flag that the validator is given to poll
                // as StopRequested; a second one ends the process.
                InstallInterruptHandlers();
                run.StopRequested = InterruptRequested;
                if (run.ModulePath.empty())
                    run.ModulePath = Module::DefaultPath();
                run.Json = console.Json;
                run.Quiet = console.Quiet;
                return validate::Run(run, console.Results(), console.Err);
            }};
}

} // namespace refhost::cli
