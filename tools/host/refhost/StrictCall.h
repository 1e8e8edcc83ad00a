#pragma once

// A call as a strict 32-bit host makes it: the arguments pushed right to left on a 16-byte
// aligned stack, and afterwards a look at how many of them the callee removed. Every export and
// every operation of the table must remove exactly its own arguments; one that removes more or
// fewer corrupts the caller's stack, which a strict host notices at once. The thunk restores the
// stack from its frame, so a wrong callee is reported and never corrupts the caller.
// 32-bit Windows only: elsewhere the platform has one calling convention.

#include <cstdint>

#if defined(_WIN32) && !defined(_WIN64)
#define TESSARON_HAS_STRICT_CALL 1

// Calls `fn` with `count` 32-bit arguments and answers the stack pointer after the call less the
// one before the pushes: 0 when the callee removed exactly its arguments, -4 for each word it
// left behind, +4 for each word it removed beyond them. The call's answer goes to `result`.
extern "C" int32_t StrictCall(const void* fn, const uint32_t* args, int32_t count, uint32_t* result);

#endif
