#pragma once

#include <cstdint>

namespace platform {

// Millisecond tick count; wraps modulo 2^32. Any thread; never blocks or allocates.
uint32_t TickMs();

// Tests replace the clock to drive rate limits deterministically; null restores the real one.
using TickSource = uint32_t (*)();
void SetTickSource(TickSource source);

} // namespace platform
