#pragma once

// The operating system's module loader, kept in one small file: the only place in the host that
// talks to the system directly.

#include <string>

namespace refhost::detail {

// Loads the library at `path`; null, with a one-line reason in `error`, when it cannot.
void* OpenLibrary(const std::string& path, std::string* error);
// The exported function named `name` (undecorated), or null.
void* FindExport(void* library, const char* name);
void  CloseLibrary(void* library);

} // namespace refhost::detail
