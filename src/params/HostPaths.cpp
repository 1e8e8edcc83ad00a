// The host program's directory, and paths relative to it: a project that moves together with
// the host installation still finds the samples below it.

#include <cstring>

#include "host/PlugIn.h"
#include "params/BoundedText.h"
#include "params/SettingsBlock.h"
#include "platform/Path.h"
#include "platform/ProcessInfo.h"

// Any thread. `size` is the buffer's size in bytes, so at most size - 1 characters are written.
// The text ends at the last separator (which it no longer holds); a path without separator
// stays whole. A module path that does not fit the buffer gives an empty directory: the cut
// text would name some other directory, and files would be saved relative to it. The system
// fills a buffer that is too small to its last byte, so a path that fits exactly cannot be told
// from a cut one there: the path is asked for with one character of room more.
void PlugIn::GetHostDirectory(char* buffer, size_t size)
{
    if (!buffer || size == 0)
        return;
    std::memset(buffer, 0, size);
    char modulePath[kPathBufferSize + 1] = {};
    if (size >= sizeof modulePath)
        return;
    const size_t length = platform::GetProcessModulePath(modulePath, size + 1);
    if (length == 0 || length >= size)
        return;
    std::memcpy(buffer, modulePath, length);
    for (size_t i = length; i-- > 0;) {
        if (buffer[i] == platform::kPathSeparator) {
            buffer[i] = 0;
            return;
        }
    }
}

// Any thread. `out` is the path part of a zero-filled SettingsBlock (kSettingsPathSize bytes).
// True when `path` lies below `directory`: the path continues with a separator right after the
// directory's text. A sibling whose name merely extends the directory's name ("C:\HostOld"
// beside "C:\Host") is not below it, and neither is the directory itself; a remainder that
// would not leave room for its terminator is refused too.
bool PlugIn::MakeHostRelative(const char* path, const char* directory, char* out)
{
    if (!path || !directory || !out)
        return false;
    const size_t n = BoundedLength(directory, kPathBufferSize);
    if (n == 0 || n >= kPathBufferSize)
        return false;
    for (size_t i = 0; i < n; ++i) {
        if (path[i] != directory[i]) // a shorter path differs at its terminator
            return false;
    }
    if (path[n] != platform::kPathSeparator)
        return false;
    const size_t rest = BoundedLength(path + n, kPathBufferSize);
    if (rest >= kSettingsPathSize)
        return false;
    std::memcpy(out, path + n, rest);
    return true;
}
