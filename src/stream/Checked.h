#pragma once

#include <cstdint>

// Products of sizes that come from files and from the host: any of them may be hostile, so the
// arithmetic says when it does not fit instead of wrapping.
inline bool CheckedMul(uint64_t a, uint64_t b, uint64_t& product)
{
    return !__builtin_mul_overflow(a, b, &product);
}

inline bool CheckedMul(int64_t a, int64_t b, int64_t& product)
{
    return !__builtin_mul_overflow(a, b, &product);
}
