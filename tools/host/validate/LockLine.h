#pragma once

// The longest HOST_LOCK hold of a validator run, one line of its report: each check's holds go from
// the child to the parent after the check, and the parent keeps the longest with the check it came
// in. Reported, not judged.
//   LOCK  check longest-ns holds operation thread     one check's holds (none: no message)

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace refhost::validate {

struct LockHoldLine {
    std::string Check;     // where the longest hold came
    std::string Operation; // and in which operation, on which thread
    std::string Thread;
    int64_t LongestNs = 0;
    uint64_t Holds = 0;    // in all checks
};

// Child, after a check: the process's holds during it to the parent, then cleared for the next.
void SendLockHolds(const std::string& check);
// Parent: a LOCK message joined to `longest`; false when `fields` is another message.
bool TakeLockHolds(const std::vector<std::string>& fields, std::optional<LockHoldLine>& longest);

// "longest HOST_LOCK hold 812 us (SetParameter 0, host thread 1, in check host-threads); 4120 holds"
std::string LockHoldText(const LockHoldLine& line);

} // namespace refhost::validate
