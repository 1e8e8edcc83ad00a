// The command line: its commands, their options with their defaults, and the exit statuses.

#include "Cli.h"

#include <CLI/CLI.hpp>

#include "Commands.h"
#include "Console.h"

namespace refhost::cli {

const char* const kVersion = "tessaron-host 1.0.0";

namespace {

constexpr const char* kExitStatuses =
    "Exit status: 0 done (validate: every check passed), 1 failed to run (a file, the module, the disk,\n"
    "an interrupt), 2 bad usage, 3 the module broke a rule of the host interface (the work itself is\n"
    "complete), 4 the tool's own error (validate: its host failed, whatever the module did).";

} // namespace

int Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, bool errIsTerminal)
{
    CLI::App app{"The reference host for the Tessaron plug-in: plays sample files through the module, describes\n"
                 "files as the plug-in sees them, and validates modules of this host interface.",
                 "tessaron-host"};
    app.option_defaults()->always_capture_default();
    app.set_version_flag("--version", kVersion);
    app.require_subcommand(1);
    app.footer(kExitStatuses);
    // Under Wine an absolute Unix path ("/home/me/x.dll") is an argument, not a Windows-style option;
    // the commands inherit this when they are added.
    app.allow_windows_style_options(false);
    bool json = false, quiet = false;
    app.add_flag("--json", json, "results and events as JSON, one object per line");
    app.add_flag("-q,--quiet", quiet, "only failures and warnings");

    std::vector<Command> commands{AddRenderCommand(app), AddInfoCommand(app), AddValidateCommand(app)};
#ifdef TESSARON_HAVE_JACK
    commands.push_back(AddJackCommand(app));
#endif
    for (const Command& command : commands)
        command.App->fallthrough(); // the global flags may follow the command

    // A mistyped command would only be "a subcommand is required": name it.
    if (!args.empty() && !args[0].empty() && args[0][0] != '-') {
        bool known = false;
        for (const Command& command : commands)
            known = known || command.App->check_name(args[0]);
        if (!known)
            return Console{out, err, false, false, errIsTerminal}.Fail(
                "unknown command '" + args[0] + "' (see tessaron-host --help for the commands)", kUsage);
    }
    // CLI11 takes the arguments in reverse order.
    std::vector<std::string> reversed(args.rbegin(), args.rend());
    try {
        app.parse(reversed);
    } catch (const CLI::CallForHelp&) {
        out << app.help();
        return kDone;
    } catch (const CLI::CallForAllHelp&) {
        out << app.help("", CLI::AppFormatMode::All);
        return kDone;
    } catch (const CLI::ParseError& e) {
        if (e.get_exit_code() == 0) { // --version
            out << kVersion << "\n";
            return kDone;
        }
        // The help of the command that was asked for, when it was a command's --help.
        const Console console{out, err, json, quiet, errIsTerminal};
        return console.Fail(std::string(e.what()) + " (see tessaron-host " +
                                (app.get_subcommands().empty() ? std::string("--help") : app.get_subcommands()[0]->get_name() + " --help") + ")",
                            kUsage);
    }
    const Console console{out, err, json, quiet, errIsTerminal};
    try {
        for (const Command& command : commands)
            if (command.App->parsed())
                return command.Run(console);
        return kUsage;
    } catch (const std::exception& e) {
        return console.Fail(e.what());
    }
}

} // namespace refhost::cli
