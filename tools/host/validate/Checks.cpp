/*
 * Holds the table that pairs each check's name with its function; the child looks up the names it
 * was given here, and CheckNames lists them in this order.
 */
#include "Checks.h"

namespace refhost::validate {

const std::vector<CheckEntry>& AllChecks()
{
    // Built on the first call and never changed, so callers can share the reference.
    static const std::vector<CheckEntry> checks = {
        {"load", CheckLoad},
        {"reload", CheckReload},
        {"two-instances", CheckTwoInstances},
        {"table", CheckTable},
        {"registration", CheckRegistration},
        {"process", CheckProcess},
        {"allocation", CheckAllocation},
        {"null-channel-buffer", CheckNullChannelBuffer},
        {"null-status-buffer", CheckNullStatusBuffer},
        {"held-memory", CheckHeldMemory},
        {"settings", CheckSettings},
        {"damaged-settings", CheckDamagedSettings},
        {"parameter-fuzz", CheckParameterFuzz},
        {"dialog-fuzz", CheckDialogFuzz},
        {"host-threads", CheckHostThreads},
        {"block-cost", CheckBlockCost},
    };
    return checks;
}

} // namespace refhost::validate
