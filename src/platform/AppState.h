#pragma once

// The application object's bookkeeping shared by both backends' App code. Internal.

namespace platform {
class App;
}

namespace platform::appstate {

// The constructor registers its object; the destructor takes it back.
void Register(App* app);
void Unregister(App* app);

// Runs the current application object's InitInstance once per process (the first caller wins).
void InitialiseOnce();

// The backend's module handle when no entry point recorded one: code linked into an executable
// finds its resources in the executable.
void* FallbackModule();

} // namespace platform::appstate
