// Finding and loading the module, and resolving its three exports.

#include <cstring>

#include "LibraryLoader.h"
#include "ReferenceHost.h"
#include "platform/ProcessInfo.h"

namespace refhost {

namespace {

#if defined(_WIN32)
constexpr const char* kModuleFileName = "Tessaron.dll";
#else
constexpr const char* kModuleFileName = "libtessaron.so";
#endif

// A missing export stays null through the casts, which Load relies on. Nothing checks the
// signature, so Fn must match what the library really exports.
template <class Fn> Fn Resolve(void* library, const char* name)
{
    return reinterpret_cast<Fn>(detail::FindExport(library, name));
}

} // namespace

std::unique_ptr<Module> Module::Load(const std::string& path, std::string* error)
{
    void* library = detail::OpenLibrary(path, error);
    if (!library)
        return nullptr;
    std::unique_ptr<Module> module(new Module);
    // Set before the exports are looked up, so that the early return below has a library to
    // unload.
    module->Library = library;
    module->LibraryPath = path;
    module->LoadEffect = Resolve<LoadEffectFn>(library, "LoadEffect");
    module->GetInfoEffect = Resolve<GetInfoEffectFn>(library, "GetInfoEffect");
    module->UnLoadEffect = Resolve<UnLoadEffectFn>(library, "UnLoadEffect");
    // Only the first missing name is reported: without GetInfoEffect and UnLoadEffect, the message
    // names GetInfoEffect.
    const char* missing = !module->LoadEffect      ? "LoadEffect"
                        : !module->GetInfoEffect   ? "GetInfoEffect"
                        : !module->UnLoadEffect    ? "UnLoadEffect"
                        : nullptr;
    if (missing) {
        if (error)
            *error = "'" + path + "' does not export " + missing;
        return nullptr; // the destructor unloads the library
    }
    return module;
}

std::string Module::DefaultPath()
{
    char executable[1024] = {};
    platform::GetProcessModulePath(executable, sizeof executable);
    std::string path = executable;
    // Either kind of slash ends the directory, and the cut below keeps it: "/opt/host/run" gives
    // "/opt/host/libtessaron.so". Without one, the bare file name is left to the system's own
    // library search.
    const size_t separator = path.find_last_of("/\\");
    if (separator == std::string::npos)
        return kModuleFileName;
    return path.substr(0, separator + 1) + kModuleFileName;
}

// Wraps functions already in the process: no library is opened, and the pointers are taken as
// given.
std::unique_ptr<Module> Module::InProcess(LoadEffectFn load, GetInfoEffectFn getInfo, UnLoadEffectFn unload)
{
    std::unique_ptr<Module> module(new Module);
    module->LoadEffect = load;
    module->GetInfoEffect = getInfo;
    module->UnLoadEffect = unload;
    return module;
}

// CloseLibrary ignores null. Functions resolved from a loaded library must not be called after
// this.
Module::~Module()
{
    detail::CloseLibrary(Library);
}

} // namespace refhost
