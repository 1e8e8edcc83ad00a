#include "platform/win32/Win32Api.h"

#include "platform/ProcessInfo.h"
#include "platform/TestHooks.h"

#include <algorithm>
#include <cstring>

namespace platform {

// The system fills the whole buffer without a NUL when the path does not fit; cut it then.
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
    const DWORD room = size > 0xFFFFFFFFu ? 0xFFFFFFFFu : DWORD(size);
    DWORD length = ::GetModuleFileNameA(nullptr, buffer, room);
    if (length == 0) {
        buffer[0] = '\0';
        return 0;
    }
    if (length >= room) {
        length = room - 1;
        buffer[length] = '\0';
    }
    return size_t(length);
}

} // namespace platform
