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

} // namespace platform::appstate
