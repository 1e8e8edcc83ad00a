#pragma once

#include <cstddef>
#include <cstdint>

// The open-file dialog's filter text for `type`: description, NUL, pattern, NUL, then a final
// NUL. A code outside the six types offers all six filters, in the order of the types.
// Returns the bytes written, the final NUL included; 0 when `size` is too small.
size_t BuildOpenFileFilter(int32_t type, char* buffer, size_t size);

// The type a stored path names by its last three characters, compared without regard to case
// ("wav", "i08", "i16", "i32", "f32", "f64"); -1 for any other ending. Only these six endings
// are restored: ".flt" and ".dat" files, although they open as Float64, are not.
int32_t FileTypeFromNameEnding(const char* path, size_t limit);
