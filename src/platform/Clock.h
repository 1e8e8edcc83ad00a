#pragma once

#include <cstdint>

namespace platform {

// Millisecond tick count; wraps modulo 2^32. Any thread; never blocks or allocates.
uint32_t TickMs();

// The most the tick count moves in one step of the clock behind it, in milliseconds (the system
// timer's interval: about 16 on Windows, a few here). Two ticks D apart are more than D - step
// milliseconds apart in real time, so a rule of "at least N ms" waits for N + step. Any thread.
uint32_t TickStepMs();

// Tests replace the clock to drive rate limits deterministically, with the step it moves in (0: an
// exact count); null restores the real one.
using TickSource = uint32_t (*)();
void SetTickSource(TickSource source, uint32_t stepMs = 0);

} // namespace platform
