// The open-file dialog's filters, one per file type, and the type a stored name ends in.

#include "params/FileFilters.h"

#include <cstring>

#include "params/BoundedText.h"
#include "stream/FileType.h"

namespace {

const FileFilter kFilters[kFileTypeCount] = {
    {"Wave Files 16bit (*.wav)", "*.wav", ".wav"},
    {"Integer 8bit Files (*.i08)", "*.i08", ".i08"},
    {"Integer 16bit Files (*.i16)", "*.i16", ".i16"},
    {"Integer 32bit Files (*.i32)", "*.i32", ".i32"},
    {"Float 32bit Files (*.f32)", "*.f32", ".f32"},
    {"Float 64bit Files (*.f64;*.flt;*.dat)", "*.f64;*.flt;*.dat", ".f64"},
};

// The endings a stored path is restored by, indexed by FileType.
const char kNameEndings[kFileTypeCount][4] = {"wav", "i08", "i16", "i32", "f32", "f64"};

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

const FileFilter* FileFilterOf(int32_t type)
{
    return IsFileType(type) ? &kFilters[type] : nullptr;
}

size_t BuildOpenFileFilter(int32_t type, char* buffer, size_t size)
{
    if (!buffer)
        return 0;
    const int32_t first = IsFileType(type) ? type : 0;
    const int32_t last = IsFileType(type) ? type : kFileTypeCount - 1;
    size_t at = 0;
    for (int32_t t = first; t <= last; ++t) {
        if (!AppendWithNul(buffer, size, at, kFilters[t].Description)
            || !AppendWithNul(buffer, size, at, kFilters[t].Pattern))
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
    for (int32_t t = 0; t < kFileTypeCount; ++t) {
        if (LowerAscii(ending[0]) == kNameEndings[t][0] && LowerAscii(ending[1]) == kNameEndings[t][1]
            && LowerAscii(ending[2]) == kNameEndings[t][2])
            return t;
    }
    return -1;
}
