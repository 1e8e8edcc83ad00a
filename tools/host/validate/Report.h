#pragma once

// What a run of the validator found, and its two forms: lines for a person, one JSON object for
// a program.

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "LockLine.h"

namespace refhost::validate {

// Failed: the module broke a rule. Error: the validator's own part failed (its host ran out of
// memory, its code threw), so the check says nothing about the module. Interrupted: the person
// running it stopped the run during the check.
enum class Outcome { Passed, Failed, Skipped, Error, Interrupted };

struct CheckReport {
    std::string Name;
    Outcome Result = Outcome::Passed;
    std::string Reason; // the rules that broke; for a skip, why it could not run
    double Ms = 0.0;
};

// The exit statuses of a run, as of every command of tessaron-host.
enum RunStatus : int {
    kRunPassed = 0,      // every check passed
    kRunNotRun = 1,      // the run could not be made: the module cannot be loaded, an interrupt
    kRunUsage = 2,       // the options are unusable
    kRunRuleBroken = 3,  // the module broke a rule
    kRunOwnError = 4,    // the validator's own error
};

// The cost of one block, as a distribution over a run of blocks: reported, not judged.
struct BlockCost {
    std::string Pin;         // the pins' format, as a person reads it
    int32_t BlockLength = 0;
    int Blocks = 0;
    double MedianUs = 0.0;
    double P99Us = 0.0;
    double MaxUs = 0.0;
};

struct RunReport {
    std::string Module;
    int Strictness = 0;
    uint64_t Seed = 0;
    std::vector<CheckReport> Checks;
    std::optional<BlockCost> Cost;
    std::optional<LockHoldLine> LockHold; // the longest HOST_LOCK hold of all checks
    double Ms = 0.0;
    // The module could not be loaded at all: the loader's reason, said once for the whole run.
    std::string Unloadable;
    bool Interrupted = false; // stopped by the person running it
    int Total = 0;            // the checks asked for, whether or not they ran

    bool Passed() const;
    int Status() const;
};

// One line per check (only the failures when `quiet`), the cost of a block, then the summary
// with the seed that replays the run.
void PrintText(const RunReport& report, bool quiet, std::ostream& out);
void PrintJson(const RunReport& report, std::ostream& out);

} // namespace refhost::validate
