// The application object on Windows, with the DLL's entry point beside its constructor: wherever
// the module's application object is linked, the entry point that records the module comes too.

#include "platform/win32/Win32Api.h"

#include "platform/App.h"
#include "platform/AppState.h"

namespace platform {

namespace appstate {
void* FallbackModule()
{
    return static_cast<void*>(::GetModuleHandleA(nullptr));
}
} // namespace appstate

App::App()
{
    appstate::Register(this);
}

} // namespace platform

// Runs after the module's static objects were constructed (the application object among them).
extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID /*reserved*/)
{
    if (reason == DLL_PROCESS_ATTACH) {
        platform::SetModuleHandle(instance);
        ::DisableThreadLibraryCalls(instance);
        platform::appstate::InitialiseOnce();
    }
    return TRUE;
}
