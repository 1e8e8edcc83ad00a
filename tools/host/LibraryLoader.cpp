// LoadLibraryA/GetProcAddress on Windows, dlopen/dlsym elsewhere.

#include "LibraryLoader.h"

#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace refhost::detail {

void* OpenLibrary(const std::string& path, std::string* error)
{
#if defined(_WIN32)
    HMODULE module = LoadLibraryA(path.c_str());
    if (!module && error)
        *error = "cannot load '" + path + "' (error " + std::to_string(GetLastError()) + ")";
    return reinterpret_cast<void*>(module);
#else
    // RTLD_NOW resolves undefined symbols here, so a missing one fails the load and not a later
    // call; RTLD_LOCAL keeps this library's symbols from serving libraries loaded later.
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library && error) {
        // dlerror clears its message as it returns it and may give null, so it is read once and
        // then tested.
        const char* reason = dlerror();
        *error = "cannot load '" + path + "': " + (reason ? reason : "unknown reason");
    }
    return library;
#endif
}

void* FindExport(void* library, const char* name)
{
#if defined(_WIN32)
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name));
#else
    return dlsym(library, name);
#endif
}

void CloseLibrary(void* library)
{
    // Null is accepted, so the result of a failed open may be passed in.
    if (!library)
        return;
#if defined(_WIN32)
    FreeLibrary(static_cast<HMODULE>(library));
#else
    dlclose(library);
#endif
}

} // namespace refhost::detail
