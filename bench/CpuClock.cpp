/*
 * Reads the CPU time of the whole process from the system's accounting and finds how coarsely that
 * figure moves.
 */
#include "CpuClock.h"

#include <algorithm>
#include <cstdint>

#if defined(_WIN32)
#include <windows.h>
#else
#include <time.h>
#endif

namespace bench {

double ProcessCpuSeconds()
{
#if defined(_WIN32)
    FILETIME created, exited, kernel, user;
    if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user))
        return 0.0;
    // The two 32-bit halves join into one 64-bit count; 10 ms is 100000 ticks.
    auto ticks = [](const FILETIME& t) { return (uint64_t(t.dwHighDateTime) << 32) | t.dwLowDateTime; };
    return double(ticks(kernel) + ticks(user)) * 1e-7; // 100 ns units
#else
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
#endif
}

double ProcessCpuStep()
{
    static const double step = [] {
        // The smaller of two steps: another thread's time may fall into one of them.
        double smallest = 1.0;
        // Spinning uses CPU time itself, which moves the figure on. Starting in the middle of a
        // step does not shorten it: readings of 0.01, 0.01 and 0.02 still differ by 0.01.
        double last = ProcessCpuSeconds();
        for (int seen = 0; seen < 2;) {
            const double now = ProcessCpuSeconds();
            if (now != last) {
                smallest = std::min(smallest, now - last);
                last = now;
                ++seen;
            }
        }
        return smallest;
    }();
    return step;
}

} // namespace bench
