// The application object natively: a shared object has no module resources, so the module handle
// is only what the framework's state was switched to.

#include "platform/App.h"
#include "platform/AppState.h"

namespace platform {

namespace {
// The framework's state of the calling thread: the module it works for, while a guard holds it.
thread_local void* CurrentModule = nullptr;
// This module's own handle: what SetModuleHandle recorded, else any stable address of it.
void* RecordedModule = nullptr;
char  ModuleMarker;

void* OwnModule()
{
    return RecordedModule ? RecordedModule : &ModuleMarker;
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
