#pragma once

// The JACK host's own command line, `tessaron-jack`, a stand-in until `tessaron-host jack` takes
// the host in:
//
//     tessaron-jack FILE [--type wav|i08|i16|i32|f32|f64] [--channels N] [--pins KIND]
//                   [--device 16|32] [--adjust] [--loop] [--server NAME] [--seconds S]
//                   [--connect PORT...] [--script FILE] [--name CLIENT] [--module PATH]
//                   [--json] [--quiet]

#include <ostream>
#include <string>
#include <vector>

#include "JackHost.h"

namespace refhost::jack {

extern const char* const kUsageText;

struct CommandLine {
    Options Run;
    bool Json = false;
    bool Quiet = false;
    bool Help = false;
};

// False with a one-line reason for anything unknown, missing or out of range.
bool ParseArguments(const std::vector<std::string>& args, CommandLine& line, std::string& reason);

// The whole command, in-process: parses, runs, returns the exit status.
int Main(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

} // namespace refhost::jack
