#pragma once

// The tessaron-host command line, callable in-process so that tests can run it.

#include <ostream>
#include <string>
#include <vector>

namespace refhost::cli {

// Runs one command line (`args` without the program name). Results go to `out`, every failure is
// one line on `err`. `errIsTerminal`: stderr is a terminal, so long work may draw a progress line.
// Returns the exit status: 0 done, 1 failed, 2 bad usage, 3 the module broke a rule of the host
// interface (the work is still complete).
int Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, bool errIsTerminal = false);

// The version of the tool and of the plug-in sources it was built with.
extern const char* const kVersion;

} // namespace refhost::cli
