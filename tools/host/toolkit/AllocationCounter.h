#pragma once

// Counts the allocations of one thread, and measures the memory a module holds.
//
// Natively the validator's executable replaces the global operator new, which interposes for a
// module it loads, and under a sanitizer its runtime's malloc hook sees the C library's
// allocations too; without a sanitizer malloc, calloc and realloc are interposed on the GNU C
// library. What is held is the process's heap in use: the sanitizer's count, or the C library's.
//
// On Windows a module links a C runtime of its own that the host cannot see into: the module's
// heap imports (malloc, calloc, realloc, free from its C runtime, and the system's HeapAlloc,
// HeapReAlloc, HeapFree) are hooked in its import table once it is loaded (HookModule), so that
// what it allocates through them is counted and what it has not freed is held.

#include <cstdint>
#include <string>

namespace refhost::allocations {

// Natively nothing: the executable's allocation functions see the module's. On win32 the heap
// imports of `library` (a module's handle) go through the counting hooks from now on.
void HookModule(void* library);
// The same for the calling executable itself, for a program that hosts the plug-in in-process:
// natively nothing, on win32 the executable's own heap imports (its operator new's among them).
void HookExecutable();

bool CanCount();
// Why not, when CanCount() is false.
std::string WhyNot();
// What is counted: "operator new and malloc", ...
std::string WhatIsCounted();

// The calling thread counts from Begin to End; End answers how many it made meanwhile.
void Begin();
uint64_t End();

// Bytes held now (see above), comparable from one moment of the run to another.
int64_t HeldBytes();

} // namespace refhost::allocations
