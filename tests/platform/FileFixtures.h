#pragma once

// What the file stream's tests share: files whose every byte says where it lies, and faults of
// the system's reads for the length of a scope.

#include <cstdint>
#include <vector>

#include "platform/TestHooks.h"

namespace platformtest {

// Bytes that depend on where they lie, so that one from the wrong place shows.
inline std::vector<uint8_t> FileBytes(size_t size)
{
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i) {
        const uint32_t x = uint32_t(i) * 2654435761u;
        bytes[i] = uint8_t((x >> 24) ^ (x >> 11));
    }
    return bytes;
}

// Sets the faults (and so counts the system's reads from zero) for the scope, and ends them
// after: under Wine every test of the executable shares one process.
class FaultsInForce {
public:
    explicit FaultsInForce(const platform::testhooks::FileReadFaults& faults)
    {
        platform::testhooks::SetFileReadFaults(faults);
    }
    ~FaultsInForce() { platform::testhooks::SetFileReadFaults({}); }
    FaultsInForce(const FaultsInForce&) = delete;
    FaultsInForce& operator=(const FaultsInForce&) = delete;
};

} // namespace platformtest
