// LoadLibraryA/GetProcAddress on Windows, dlopen/dlsym elsewhere.

#include "LibraryLoader.h"

#include <cstdio>

#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace refhost::detail {

namespace {

// The first bytes of the file: which system's library it is, when it is one.
std::string Kind(const std::string& path)
{
    char head[4] = {};
    if (std::FILE* file = std::fopen(path.c_str(), "rb")) {
        const size_t got = std::fread(head, 1, sizeof head, file);
        std::fclose(file);
        if (got >= 2 && head[0] == 'M' && head[1] == 'Z')
            return "pe";
        if (got == 4 && head[0] == 0x7F && head[1] == 'E' && head[2] == 'L' && head[3] == 'F')
            return "elf";
    }
    return "";
}

#if defined(_WIN32)
// The system's own words for a failure, without the line end it puts after them.
std::string SystemReason(DWORD code)
{
    char text[512] = {};
    const DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, text,
                                        sizeof text, nullptr);
    std::string reason(text, length);
    while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r' || reason.back() == ' ' || reason.back() == '.'))
        reason.pop_back();
    return (reason.empty() ? "the system gives no reason" : reason) + " (error " + std::to_string(code) + ")";
}

// Under Wine an absolute Unix path ("/home/me/x.dll") names a file on the root of the current drive,
// which need not be the one that maps "/": Wine's own mapping gives its Windows name.
std::string SystemPath(const std::string& path)
{
    if (path.size() < 2 || path[0] != '/' || path[1] == '/')
        return path;
    using DosName = WCHAR*(CDECL*)(const char*);
    const auto toDos = reinterpret_cast<DosName>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_dos_file_name")));
    if (!toDos)
        return path;
    WCHAR* wide = toDos(path.c_str());
    if (!wide)
        return path;
    char narrow[MAX_PATH * 4] = {};
    const int length = WideCharToMultiByte(CP_ACP, 0, wide, -1, narrow, sizeof narrow, nullptr, nullptr);
    HeapFree(GetProcessHeap(), 0, wide);
    return length > 0 ? std::string(narrow) : path;
}
#endif

} // namespace

void* OpenLibrary(const std::string& path, std::string* error)
{
#if defined(_WIN32)
    HMODULE module = LoadLibraryA(SystemPath(path).c_str());
    if (!module && error) {
        *error = "cannot load '" + path + "': " + SystemReason(GetLastError());
        if (Kind(path) == "elf")
            *error += "; it is a Linux library: give it to the native tessaron-host";
    }
    return reinterpret_cast<void*>(module);
#else
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library && error) {
        const char* reason = dlerror();
        *error = "cannot load '" + path + "': " + (reason ? reason : "unknown reason");
        if (Kind(path) == "pe")
            *error += "; it is a Windows DLL: run it with tessaron-host.exe under Wine (scripts/wine-run)";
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
    if (!library)
        return;
#if defined(_WIN32)
    FreeLibrary(static_cast<HMODULE>(library));
#else
    dlclose(library);
#endif
}

} // namespace refhost::detail
