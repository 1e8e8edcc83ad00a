#pragma once

#include <cstdint>

namespace fuzzsupport {

// The time the module sees (ModuleClock.cpp): starts at 0 for every input and moves only when
// the target moves it, by a fixed step after each block.
struct FuzzClock {
    static void Reset();
    static void Advance(uint32_t ms);
    static uint32_t Now();
};

} // namespace fuzzsupport
