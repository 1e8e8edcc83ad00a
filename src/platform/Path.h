#pragma once

#include <cstddef>

namespace platform {

// Size of each path component buffer, and the longest composed path we accept.
constexpr size_t kPathComponentSize = 261;
constexpr size_t kMaxComposedPath   = 260;

// The directory separator of this target ('\\' on Windows, '/' elsewhere). Both separators are
// recognised when splitting; this one is the one we write.
#if defined(_WIN32)
constexpr char kPathSeparator = '\\';
#else
constexpr char kPathSeparator = '/';
#endif

// Splits a path the platform's way: the drive up to the colon (Windows only), the directory up
// to and including the last separator ('\\' or '/'), the extension from the last dot of what
// remains, the base name between them. Each output is a buffer of kPathComponentSize bytes
// (or null when not wanted), always NUL-terminated. False when a part does not fit its buffer:
// that part is then left empty, never cut, as a cut part would name some other file.
bool SplitPath(const char* path, char* drive, char* dir, char* name, char* ext);

// The extension as the stream compares it: everything from the last dot of the whole path on,
// dot included; "" when there is no dot.
const char* PathExtension(const char* path);

} // namespace platform
