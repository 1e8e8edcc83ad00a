#pragma once

#include <cstddef>

namespace platform {

// The full path of the running process's executable (the host program), at most size - 1
// characters, NUL-terminated; returns the length written (0 on failure).
size_t GetProcessModulePath(char* buffer, size_t size);

} // namespace platform
