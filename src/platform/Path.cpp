#include "platform/Path.h"

#include <cstring>

namespace platform {

namespace {

bool IsSeparator(char c)
{
    return c == '\\' || c == '/';
}

// Copies [begin, end) into a component buffer, cut to what the buffer holds, NUL-terminated.
void CopyComponent(char* out, const char* begin, const char* end)
{
    if (!out)
        return;
    size_t length = size_t(end - begin);
    if (length > kPathComponentSize - 1)
        length = kPathComponentSize - 1;
    std::memcpy(out, begin, length);
    out[length] = '\0';
}

} // namespace

void SplitPath(const char* path, char* drive, char* dir, char* name, char* ext)
{
    if (!path)
        path = "";
    const char* cursor = path;

#if defined(_WIN32)
    if (cursor[0] != '\0' && cursor[1] == ':') {
        CopyComponent(drive, cursor, cursor + 2);
        cursor += 2;
    } else {
        CopyComponent(drive, cursor, cursor);
    }
#else
    CopyComponent(drive, cursor, cursor); // no drives here
#endif

    const char* nameStart = cursor;
    for (const char* c = cursor; *c; ++c)
        if (IsSeparator(*c))
            nameStart = c + 1;
    CopyComponent(dir, cursor, nameStart);

    const char* end = nameStart + std::strlen(nameStart);
    const char* dot = nullptr;
    for (const char* c = nameStart; c < end; ++c)
        if (*c == '.')
            dot = c;
    const char* nameEnd = dot ? dot : end;
    CopyComponent(name, nameStart, nameEnd);
    CopyComponent(ext, nameEnd, end);
}

const char* PathExtension(const char* path)
{
    if (!path)
        return "";
    const char* dot = std::strrchr(path, '.');
    return dot ? dot : path + std::strlen(path);
}

} // namespace platform
