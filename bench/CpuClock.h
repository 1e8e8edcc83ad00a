#pragma once

// The CPU time of the whole benchmark process, for the benchmarks that count what a block costs
// the machine rather than how long it takes: every thread's time, user and kernel, added up.

namespace bench {

// Seconds of CPU time that all threads of the process have used so far. Any thread.
// Natively the calling thread's own time is exact and another thread's is at most one scheduler
// tick behind (its time is brought up to date when it sleeps or is preempted); on win32 the whole
// figure moves in the steps of the system's accounting (10 ms under Wine).
double ProcessCpuSeconds();

// The smallest step ProcessCpuSeconds moves in, seen once by spinning on it (the first call takes
// up to a few steps). Any thread.
double ProcessCpuStep();

} // namespace bench
