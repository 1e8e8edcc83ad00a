#pragma once

// The tessaron-host command line, callable in-process so that tests can run it.

#include <ostream>
#include <string>
#include <vector>

namespace refhost::cli {

// Runs one command (`args` without the program name). Results go to `out`, every failure is one
// line on `err`. Returns the exit status: 0 success, 1 failure, 2 bad usage, 3 the plug-in broke
// a rule the host checks (the output is still complete).
int Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

} // namespace refhost::cli
