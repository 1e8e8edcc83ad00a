// Memory held after unloads: many instances made and unloaded in one load of the module must not
// leave their memory behind (a host loads and unloads effects for as long as it runs). The
// measure is AllocationCounter's: natively the process's heap in use, on win32 what the module
// allocated through its heap imports and did not free.

#include "AllocationCounter.h"
#include "Checks.h"
#include "Hosting.h"

namespace refhost::validate {

namespace {

// What one cycle may leave on average without being a leak: the C library's own count moves by
// some 50 bytes a cycle as its free lists settle. An effect object left behind is more.
constexpr int64_t kHeldPerCycle = 256;

} // namespace

void CheckHeldMemory(CheckContext& check)
{
    auto module = check.LoadModule();
    if (!module)
        return;
    if (!allocations::CanCount()) {
        check.Skip(allocations::WhyNot());
        return;
    }
    // The first cycles settle what a module keeps for good (its caches, its threads).
    for (int cycle = 1; cycle <= 4; ++cycle)
        ShortLife(check, *module, "settling cycle " + std::to_string(cycle), true);
    const int cycles = check.Scaled(40, 200);
    const int64_t before = allocations::HeldBytes();
    for (int cycle = 1; cycle <= cycles && !check.Failed(); ++cycle)
        ShortLife(check, *module, "cycle " + std::to_string(cycle) + " of " + std::to_string(cycles), true);
    const int64_t held = allocations::HeldBytes() - before;
    if (!check.Failed() && held > kHeldPerCycle * cycles)
        check.Fail("memory held after unloads: " + std::to_string(held) + " bytes more after " + std::to_string(cycles) +
                   " instances were made and unloaded (about " + std::to_string(held / cycles) + " per instance)");
    check.Step("unloading the module");
    module.reset();
}

} // namespace refhost::validate
