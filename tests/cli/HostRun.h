#pragma once

// tessaron-host run as a user runs it: the executable beside the tests, on both builds.

#include <string>
#include <vector>

namespace clitest {

struct HostRun {
    int Status = -1;  // -1: it did not end within the deadline, and was ended
    std::string Text; // standard output and standard error, as they came (at most a pipe's buffer),
                      // lines ended by LF on both builds
};

// Waits for the end at most `deadlineSeconds` (generous: a run that blocks is a fault, never a slow
// machine), so that a tool stuck in an open or a read ends with the test.
HostRun RunHost(const std::vector<std::string>& args, int deadlineSeconds = 300);

} // namespace clitest
