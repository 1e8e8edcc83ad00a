// The module's own threads on Windows: each holds a reference on the module that holds this
// code and lets go of it as its very last step, so the host can unload the module while a
// thread is still inside a slow read and the code stays until the thread has left it.

#include "platform/win32/Win32Api.h"

#include "platform/ModuleThread.h"

#include <new>

namespace platform {

namespace {

struct ThreadStart {
    ThreadBody Body;
    void* Context;
    HMODULE Module; // the reference the thread holds
};

DWORD WINAPI RunModuleThread(void* parameter)
{
    ThreadStart start = *static_cast<ThreadStart*>(parameter);
    delete static_cast<ThreadStart*>(parameter);
    start.Body(start.Context);
    // Releases the reference and exits without returning into code that may be gone.
    ::FreeLibraryAndExitThread(start.Module, 0);
    return 0;
}

} // namespace

bool StartModuleThread(ThreadBody body, void* context)
{
    if (!body)
        return false;
    HMODULE module = nullptr;
    if (!::GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                              reinterpret_cast<LPCWSTR>(reinterpret_cast<const void*>(&RunModuleThread)), &module))
        return false;
    ThreadStart* start = new (std::nothrow) ThreadStart{body, context, module};
    if (!start) {
        ::FreeLibrary(module);
        return false;
    }
    HANDLE thread = ::CreateThread(nullptr, 0, &RunModuleThread, start, 0, nullptr);
    if (!thread) {
        delete start;
        ::FreeLibrary(module);
        return false;
    }
    ::CloseHandle(thread);
    return true;
}

bool ModuleThreadsStopping()
{
    return false;
}

} // namespace platform
