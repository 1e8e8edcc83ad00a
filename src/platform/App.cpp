// The application object's common part: the one instance of the module and its initialisation.
// The backend's App file holds the constructor, so that what the module start-up needs links in
// together with it.

#include <atomic>

#include "platform/App.h"
#include "platform/AppState.h"

namespace platform {

namespace {
std::atomic<App*> TheApp{nullptr};
std::atomic<bool> Initialised{false};

// The framework's state of the calling thread: the module it works for, while a guard holds it.
thread_local void* CurrentModule = nullptr;
// This module's own handle, as its entry point recorded it; null until then (and in an executable).
void* RecordedModule = nullptr;

void* OwnModule()
{
    return RecordedModule ? RecordedModule : appstate::FallbackModule();
}
} // namespace

namespace appstate {

void Register(App* app) { TheApp.store(app); }

void Unregister(App* app)
{
    App* expected = app;
    TheApp.compare_exchange_strong(expected, nullptr);
}

void InitialiseOnce()
{
    App* app = TheApp.load();
    if (!app || Initialised.exchange(true))
        return;
    app->InitInstance();
}

} // namespace appstate

App::~App()
{
    appstate::Unregister(this);
}

// The framework's own initialisation: nothing the plug-in needs beyond what the module's loading
// already did.
bool App::InitInstance()
{
    return true;
}

App* App::Current()
{
    return TheApp.load();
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
