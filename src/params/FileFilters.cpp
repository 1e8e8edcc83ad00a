// The open-file dialog's filters, one per file type, and the type a stored name ends in; both
// from the table of file types.

#include "params/FileFilters.h"

#include <cstring>

#include "params/BoundedText.h"
#include "stream/FileType.h"

namespace {

// Appends `text` and its NUL at `at`; false when it does not fit.
bool AppendWithNul(char* buffer, size_t size, size_t& at, const char* text)
{
    const size_t length = std::strlen(text);
    if (at + length + 1 > size)
        return false;
    std::memcpy(buffer + at, text, length + 1);
    at += length + 1;
    return true;
}

char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

} // namespace

size_t BuildOpenFileFilter(int32_t type, char* buffer, size_t size)
{
    if (!buffer)
        return 0;
    const int32_t first = IsFileType(type) ? type : 0;
    const int32_t last = IsFileType(type) ? type : kFileTypeCount - 1;
    size_t at = 0;
    for (int32_t t = first; t <= last; ++t) {
        if (!AppendWithNul(buffer, size, at, kFileTypes[t].FilterDescription)
            || !AppendWithNul(buffer, size, at, kFileTypes[t].FilterPattern))
            return 0;
    }
    if (at + 1 > size)
        return 0;
    buffer[at++] = 0;
    return at;
}

int32_t FileTypeFromNameEnding(const char* path, size_t limit)
{
    const size_t length = BoundedLength(path, limit);
    if (length < 3)
        return -1;
    const char* ending = path + length - 3;
    // A type's own extension is three characters: the restore knows each type by it.
    for (int32_t t = 0; t < kFileTypeCount; ++t) {
        const char* own = kFileTypes[t].Extension;
        if (LowerAscii(ending[0]) == own[0] && LowerAscii(ending[1]) == own[1] && LowerAscii(ending[2]) == own[2])
            return t;
    }
    return -1;
}
