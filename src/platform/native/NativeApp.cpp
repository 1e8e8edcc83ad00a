// The application object natively: a shared object has no module resources, so the module handle
// is only what the framework's state was switched to.

#include "platform/App.h"
#include "platform/AppState.h"

namespace platform {

namespace appstate {
// A shared object has no resources of its own: any stable address of this module stands for it.
void* FallbackModule()
{
    static char marker;
    return &marker;
}
} // namespace appstate

App::App()
{
    appstate::Register(this);
}

} // namespace platform
