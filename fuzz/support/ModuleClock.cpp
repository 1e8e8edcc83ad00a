// The module's millisecond tick, from the fuzz clock: the rate limit of the progress posts then
// depends on the input alone, not on how fast the machine runs it. The module reads the kernel's
// coarse clock; the fuzz executable exports its own clock_gettime, which answers the module's
// reads of that clock from FuzzClock and passes every other call on.

#include <dlfcn.h>
#include <time.h>

#include <atomic>

#include "FuzzClock.h"
#include "ModuleAddress.h"

namespace fuzzsupport {

namespace {
std::atomic<uint32_t> NowMs{0};
} // namespace

void FuzzClock::Reset() { NowMs.store(0, std::memory_order_relaxed); }
void FuzzClock::Advance(uint32_t ms) { NowMs.fetch_add(ms, std::memory_order_relaxed); }
uint32_t FuzzClock::Now() { return NowMs.load(std::memory_order_relaxed); }

} // namespace fuzzsupport

extern "C" int clock_gettime(clockid_t clock, struct timespec* now)
{
    using ClockFn = int (*)(clockid_t, struct timespec*);
    if (clock == CLOCK_MONOTONIC_COARSE && fuzzsupport::InModule(__builtin_return_address(0))) {
        const uint32_t ms = fuzzsupport::FuzzClock::Now();
        now->tv_sec = time_t(ms / 1000);
        now->tv_nsec = long(ms % 1000) * 1000000L;
        return 0;
    }
    static const ClockFn next = reinterpret_cast<ClockFn>(dlsym(RTLD_NEXT, "clock_gettime"));
    return next ? next(clock, now) : -1;
}
