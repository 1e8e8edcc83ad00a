// tessaron-host validate: a placeholder until the validator lands.

#include <CLI/CLI.hpp>

#include "Commands.h"

namespace refhost::cli {

Command AddValidateCommand(CLI::App& app)
{
    CLI::App* command = app.add_subcommand("validate", "Check a module against the rules of the host interface.");
    return {command, [](const Console& console) { return console.Fail("validate is not built yet"); }};
}

} // namespace refhost::cli
