#pragma once

#include <cstddef>

// The stdio buffer the open file reads through. At small blocks the number of refills per block
// decides the cost of a block, so the buffer is large enough that most blocks are taken from it
// without a system call; small enough to stay in the cache next to the block buffer.
constexpr size_t kStreamBufferBytes = 64 * 1024;
