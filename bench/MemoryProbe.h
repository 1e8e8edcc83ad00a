#pragma once

// What one instance holds: the bytes live through the allocation functions (replaced in the
// benchmark executable) and, where the C library can say, everything its heap has handed out.

#include <cstdint>
#include <string>

namespace bench {

struct HeapFigures {
    int64_t NewBytes = 0;  // live through operator new
    int64_t HeapBytes = -1; // live in the C library's heap, -1 where it cannot be asked
};
HeapFigures HeapNow();

struct InstanceMemory {
    bool Ok = false;
    std::string Problem;
    int64_t BlockBufferBytes = 0; // the stream's block buffer
    int64_t NewBytes = 0;         // operator new, loading the effect and opening its stream
    int64_t LoadNewBytes = 0;     // of that, loading the effect (the effect object and its dialog)
    int64_t HeapBytes = -1;       // the whole heap, the same span
};

// Loads one effect through a bare host (no trace, no records), opens a stream of `path` with two
// channel pins of `block` Play Buffer elements, and measures what it holds.
InstanceMemory MeasureInstance(const std::string& path, int32_t type, int32_t channels, int32_t block);

} // namespace bench
