// The application object on Windows, with the DLL's entry point beside its constructor: wherever
// the module's application object is linked, the entry point that records the module comes too.

#include "platform/win32/Win32Api.h"

#include "platform/App.h"
#include "platform/AppState.h"

namespace platform {

namespace {
// The module the framework works for on the calling thread, while a guard holds it.
thread_local void* CurrentModule = nullptr;
// The DLL's instance, recorded by its entry point; null in an executable.
void* RecordedModule = nullptr;

// Code linked into an executable finds its resources in the executable.
void* OwnModule()
{
    return RecordedModule ? RecordedModule : static_cast<void*>(::GetModuleHandleA(nullptr));
}
} // namespace

App::App()
{
    appstate::Register(this);
}

ModuleStateGuard::ModuleStateGuard() : Previous(CurrentModule)
{
    appstate::InitialiseOnce();
    CurrentModule = OwnModule();
}

ModuleStateGuard::~ModuleStateGuard()
{
    CurrentModule = Previous;
}

void* CurrentModuleHandle()
{
    return CurrentModule ? CurrentModule : OwnModule();
}

void SetModuleHandle(void* module)
{
    RecordedModule = module;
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
