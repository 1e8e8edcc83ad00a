/*
 * Cuts a path into drive, directory, name and extension by moving pointers along the string, each
 * part starting where the one before ended. The parts are copied into the caller's buffers, while
 * the extension lookup only points into the path.
 */
#include "platform/Path.h"

#include <cstring>

namespace platform {

namespace {

bool IsSeparator(char c)
{
    return c == '\\' || c == '/';
}

// Copies [begin, end) into a component buffer, NUL-terminated; false, with the buffer left
// empty, when it does not fit. A part nobody wants always fits.
bool CopyComponent(char* out, const char* begin, const char* end)
{
    if (!out)
        return true;
    const size_t length = size_t(end - begin);
    if (length > kPathComponentSize - 1) {
        out[0] = '\0';
        return false;
    }
    std::memcpy(out, begin, length);
    out[length] = '\0';
    return true;
}

} // namespace

bool SplitPath(const char* path, char* drive, char* dir, char* name, char* ext)
{
    if (!path)
        path = "";
    const char* cursor = path;
    // Gathered with &= so that a part that is too long does not stop the later ones from being
    // filled.
    bool fits = true;

#if defined(_WIN32)
    if (cursor[0] != '\0' && cursor[1] == ':') {
        fits &= CopyComponent(drive, cursor, cursor + 2);
        cursor += 2;
    } else {
        fits &= CopyComponent(drive, cursor, cursor);
    }
#else
    fits &= CopyComponent(drive, cursor, cursor); // no drives here
#endif

    const char* nameStart = cursor;
    // The last separator stays with the directory: "a/b.tar.gz" gives "a/", "b.tar" and ".gz".
    for (const char* c = cursor; *c; ++c)
        if (IsSeparator(*c))
            nameStart = c + 1;
    fits &= CopyComponent(dir, cursor, nameStart);

    const char* end = nameStart + std::strlen(nameStart);
    const char* dot = nullptr;
    for (const char* c = nameStart; c < end; ++c)
        if (*c == '.')
            dot = c;
    const char* nameEnd = dot ? dot : end;
    fits &= CopyComponent(name, nameStart, nameEnd);
    fits &= CopyComponent(ext, nameEnd, end);
    return fits;
}

const char* PathExtension(const char* path)
{
    if (!path)
        return "";
    const char* dot = std::strrchr(path, '.');
    // Without a dot this is the path's own terminator, an empty string.
    return dot ? dot : path + std::strlen(path);
}

} // namespace platform
