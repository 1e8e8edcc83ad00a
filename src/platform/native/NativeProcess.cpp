/*
 * Gives the running program's path, from a test override if set, else from Linux's /proc/self/exe
 * link.
 */
#include <unistd.h>

#include "platform/ProcessInfo.h"
#include "platform/TestHooks.h"

#include <algorithm>
#include <cstring>

namespace platform {

size_t GetProcessModulePath(char* buffer, size_t size)
{
    if (!buffer || size == 0)
        return 0;
    if (const char* path = testhooks::ModulePathOverride()) {
        // As the system does: the path, cut to the buffer.
        const size_t length = std::min(std::strlen(path), size - 1);
        std::memcpy(buffer, path, length);
        buffer[length] = '\0';
        return length;
    }
    // readlink adds no NUL and cuts silently, so a byte is kept back: size 8 takes at most 7
    // characters.
    const ssize_t length = readlink("/proc/self/exe", buffer, size - 1);
    // Size 1 also ends here: readlink refuses a zero length.
    if (length <= 0) {
        buffer[0] = '\0';
        return 0;
    }
    buffer[length] = '\0';
    return size_t(length);
}

} // namespace platform
