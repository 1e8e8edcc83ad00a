#pragma once

// A background thread of the module's own. It may still be inside one blocking call (a slow
// read) when the module's last user has let go of it, so the module stays loaded until the
// thread has returned: on Windows the thread holds a reference on the module and releases it as
// it exits (FreeLibraryAndExitThread); natively the module's unloading waits for it.
namespace platform {

using ThreadBody = void (*)(void* context);

// Starts `body(context)` on a new thread; false when no thread could be started. Any thread but
// the module's unloading.
bool StartModuleThread(ThreadBody body, void* context);

// True once the module's unloading has begun (natively: its static objects are going, and the
// unloading waits for the threads): a module thread that loops ends at its next look. On Windows
// a thread keeps the module loaded, so this stays false. Any thread.
bool ModuleThreadsStopping();

} // namespace platform
