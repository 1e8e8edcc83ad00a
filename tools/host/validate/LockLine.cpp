/*
 * Carries lock holds from child to parent as a message of six text fields. SendLockHolds writes
 * them and TakeLockHolds reads them by position, so the two must change together.
 */
#include "LockLine.h"

#include <cstdlib>

#include "Child.h"
#include "ReferenceHost.h"

namespace refhost::validate {

namespace {
constexpr const char* kLock = "LOCK";
}

void SendLockHolds(const std::string& check)
{
    // Read before clearing, and cleared even when nothing is sent, so the next check starts from
    // zero.
    const LockHoldReport holds = ProcessLockHolds();
    ClearProcessLockHolds();
    if (holds.All.Holds == 0)
        return;
    child::Send({kLock, check, std::to_string(holds.All.LongestNs), std::to_string(holds.All.Holds),
                 holds.LongestDuring, holds.LongestThread});
}

bool TakeLockHolds(const std::vector<std::string>& fields, std::optional<LockHoldLine>& longest)
{
    if (fields.empty() || fields[0] != kLock)
        return false;
    // Too short to use but still a LOCK message: true keeps it from being taken for another kind.
    if (fields.size() < 6)
        return true;
    const int64_t ns = std::strtoll(fields[2].c_str(), nullptr, 10);
    const uint64_t holds = std::strtoull(fields[3].c_str(), nullptr, 10);
    if (!longest)
        longest = LockHoldLine{};
    longest->Holds += holds;
    // With >= the first message fills the names even at 0 ns; on a tie the later check wins.
    if (ns >= longest->LongestNs) {
        longest->LongestNs = ns;
        longest->Check = fields[1];
        longest->Operation = fields[4];
        longest->Thread = fields[5];
    }
    return true;
}

std::string LockHoldText(const LockHoldLine& line)
{
    return "longest HOST_LOCK hold " + LockTimeText(line.LongestNs) + " (" + line.Operation + ", " + line.Thread +
           ", in check " + line.Check + "); " + std::to_string(line.Holds) + " holds";
}

} // namespace refhost::validate
