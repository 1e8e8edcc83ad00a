#pragma once

namespace platform {

// The module's application object: one static instance per module, constructed when the module
// is loaded. InitInstance runs the framework's own initialisation first.
class App {
public:
    App();
    virtual ~App();
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    virtual bool InitInstance();

    // The module's one application object, or null.
    static App* Current();
};

// Switches the window framework to the module's own state (its resources and window maps) for
// its lifetime, and restores the caller's state on destruction. Entry points that create windows
// or use the module's resources hold one.
class ModuleStateGuard {
public:
    ModuleStateGuard();
    ~ModuleStateGuard();
    ModuleStateGuard(const ModuleStateGuard&) = delete;
    ModuleStateGuard& operator=(const ModuleStateGuard&) = delete;

private:
    void* Previous;
};

// The module handle whose resources dialogs are created from: the one a guard switched to, else
// the module's own (Windows: the DLL's instance, recorded when it is loaded; the executable's
// when the code is linked into one).
void* CurrentModuleHandle();
// Records the module's own handle (Windows: done by the DLL's entry point); null forgets it.
void  SetModuleHandle(void* module);

} // namespace platform
