#include <unistd.h>

#include "platform/ProcessInfo.h"

namespace platform {

size_t GetProcessModulePath(char* buffer, size_t size)
{
    if (!buffer || size == 0)
        return 0;
    const ssize_t length = readlink("/proc/self/exe", buffer, size - 1);
    if (length <= 0) {
        buffer[0] = '\0';
        return 0;
    }
    buffer[length] = '\0';
    return size_t(length);
}

} // namespace platform
