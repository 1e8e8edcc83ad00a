// The module may open files only below the scratch directory. Settings chunks and parameter
// texts carry arbitrary paths; without this a fuzz input could make the plug-in open any file of
// the machine, a device or a pipe that blocks. The fuzz executable exports its own fopen, which
// the module's calls reach first (the executable comes first in the lookup order): the module's
// opens of anything outside the scratch directory fail as for a missing file, without the path
// being looked at; all other opens (libFuzzer's, the sanitizers', the host's) pass unchanged.

#include <dlfcn.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "ModuleAddress.h"
#include "ScratchFiles.h"

namespace {

using FopenFn = FILE* (*)(const char*, const char*);

// The path as the kernel would walk it, written out without "." and ".." (a relative path is
// taken from the working directory). Symbolic links are not followed: the scratch directory
// holds none, and one elsewhere leads to a path that is refused anyway.
std::string Normalised(const char* path)
{
    std::string whole;
    if (path[0] != '/') {
        char cwd[4096];
        if (!getcwd(cwd, sizeof cwd))
            return {};
        whole = std::string(cwd) + "/";
    }
    whole += path;

    std::vector<std::string> parts;
    size_t at = 0;
    while (at <= whole.size()) {
        size_t end = whole.find('/', at);
        if (end == std::string::npos)
            end = whole.size();
        const std::string part = whole.substr(at, end - at);
        if (part == "..") {
            if (!parts.empty())
                parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        at = end + 1;
    }
    std::string out;
    for (const std::string& part : parts)
        out += "/" + part;
    return out.empty() ? "/" : out;
}

bool InsideScratch(const char* path)
{
    if (!path || !*path)
        return false;
    const std::string normal = Normalised(path);
    const size_t root = std::strlen(fuzzsupport::kScratchRoot);
    return normal.size() > root + 1 && normal.compare(0, root, fuzzsupport::kScratchRoot) == 0 && normal[root] == '/';
}

FILE* Open(const char* name, const char* path, const char* mode, const void* caller)
{
    if (fuzzsupport::InModule(caller) && !InsideScratch(path)) {
        errno = ENOENT;
        return nullptr;
    }
    static const FopenFn next = reinterpret_cast<FopenFn>(dlsym(RTLD_NEXT, name));
    return next ? next(path, mode) : nullptr;
}

} // namespace

extern "C" FILE* fopen(const char* path, const char* mode)
{
    return Open("fopen", path, mode, __builtin_return_address(0));
}

extern "C" FILE* fopen64(const char* path, const char* mode)
{
    return Open("fopen64", path, mode, __builtin_return_address(0));
}
