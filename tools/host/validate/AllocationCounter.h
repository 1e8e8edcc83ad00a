#pragma once

// Counts the allocations of one thread. Natively the validator's executable replaces the global
// operator new, which interposes for a module it loads, and under a sanitizer its runtime's
// malloc hook sees the C library's allocations too; without a sanitizer malloc, calloc and
// realloc are interposed on the GNU C library. On Windows a module links a C runtime of its own
// that the host cannot see into: nothing is counted there (CanCount() is false).

#include <cstdint>
#include <string>

namespace refhost::validate::allocations {

bool CanCount();
// Why not, when CanCount() is false.
std::string WhyNot();
// What is counted: "operator new and malloc", ...
std::string WhatIsCounted();

// The calling thread counts from Begin to End; End answers how many it made meanwhile.
void Begin();
uint64_t End();

} // namespace refhost::validate::allocations
