#pragma once

// tessaron-host validate MODULE: runs a module of this host interface through the checks every
// module must pass (loading and unloading, the exports and the table, registration, processing
// with guarded pins, settings, concurrency from host threads and the dialog, the cost of a block)
// and reports each check with the rule that broke.
//
// Isolation: the checks run in a child process, the executable that runs the validator started
// again with kChildArgument first (natively through posix_spawn in a process group of its own, on
// Windows CreateProcess in a job object). The child reports every check and every step it takes
// over a pipe of its own; a check the module crashes, hangs or ends with exit() is reported by the
// parent as failed, with the step it was in, and a new child goes on with the checks after it.
// Inside the child a watchdog ends a step that outlasts the operation timeout (a deadlock), named
// by the module's call that did not return, and the parent ends a child that goes silent for
// longer. After each check the child ends what the module left running, and what the module wrote
// to standard output or error during the check is a finding of it.
//
// The executable's main must therefore hand such a start to the validator before anything else:
//     if (const int status = refhost::validate::RunChildIfAsked(argc, argv); status >= 0)
//         return status;

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace refhost::validate {

struct Options {
    std::string ModulePath;
    int Strictness = 5;          // 1..10: more cases and cycles as it rises
    uint64_t Seed = 0;           // 0: pick one and report it, so that a failure can be replayed
    bool Json = false;           // one JSON object on `out`:
                                 // {"module":..,"strictness":..,"seed":..,"passed":..,"exit":..,
                                 //  "interrupted":..,"unloadable":(the reason) or null,
                                 //  "checks":[{"name":..,"outcome":"pass|fail|skip|error|interrupted",
                                 //             "passed":..,"skipped":..,"reason":..,"ms":..}],
                                 //  "block_cost":{"pin":..,"block_length":..,"blocks":..,
                                 //                "median_us":..,"p99_us":..,"max_us":..} or null,
                                 //  "lock_hold":{"longest_ns":..,"operation":..,"thread":..,
                                 //               "check":..,"holds":..} or null}
    bool Quiet = false;          // only failures and the summary; the module's own output is dropped
    bool Steps = false;          // every step of every check on `err` as the child takes it
    std::vector<std::string> Only; // names of the checks to run (CheckNames()); empty: all of them
    int OperationTimeoutMs = 0;  // a step that takes longer hangs; 0: 10 s natively, 30 s on win32
    // Asked often while the run goes on: true stops it (the person pressed Ctrl-C); the check in
    // progress is reported as interrupted and the others as not run. Any thread.
    bool (*StopRequested)() = nullptr;
};

// Runs every check; each reports pass/fail with its reason (the rule that broke, concretely:
// "Process wrote 1 element past Count on pin 0 (Count 7) in block 1 [Play Buffer, block length
// 7]"). Returns a RunStatus (Report.h): 0 when all passed, 1 when the run could not be made (the
// module cannot be loaded, an interrupt), 2 when the options are unusable (the reason on `err`), 3
// when the module broke a rule, 4 for the validator's own error. The module's own output and the
// child's diagnostics go to `err` unless Quiet, the first 64 KiB of it per child.
int Run(const Options& options, std::ostream& out, std::ostream& err);

// The checks, in the order they run.
std::vector<std::string> CheckNames();

// The child process's entry: runs the checks its arguments name and reports them to the parent.
// Answers the child's exit status, or -1 when argv is not a child's start (argv[1] is not
// kChildArgument).
constexpr const char* kChildArgument = "--tessaron-validate-child";
int RunChildIfAsked(int argc, char** argv);

} // namespace refhost::validate
