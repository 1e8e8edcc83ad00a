#pragma once

// The commands of tessaron-host. Each adds itself, its options and their defaults to the command
// line, and runs once the line is parsed.

#include <functional>

#include "Console.h"

namespace CLI {
class App;
}

namespace refhost::cli {

struct Command {
    CLI::App* App = nullptr;
    std::function<int(const Console&)> Run;
};

Command AddRenderCommand(CLI::App& app);   // render (play): a sample file through the plug-in into an audio file
Command AddInfoCommand(CLI::App& app);     // info: the plug-in, or a sample file as the plug-in sees it
Command AddValidateCommand(CLI::App& app); // validate: a module against the rules of the host interface
Command AddJackCommand(CLI::App& app);     // jack: a sample file into a JACK graph (where JACK is found)

} // namespace refhost::cli
