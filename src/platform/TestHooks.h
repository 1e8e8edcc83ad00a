#pragma once

// Hooks through which tests make the platform fail where the real system seldom does. Tests that
// link the plug-in's code into their executable reach them; production code never calls the
// setters, and the framework pays one relaxed load per dialog creation for them.

namespace platform::testhooks {

// The next `count` dialog creations (Dialog::CreateModeless and CreateModelessFromDescription)
// fail as when the system cannot create the window: they answer false and no window exists.
// 0 ends it. Any thread.
void FailDialogCreations(int count);

// For the framework: true, and one failure fewer, while failures are asked for.
bool TakeDialogCreationFailure();

// The module path the process reports (GetProcessModulePath), in place of the system's: a path
// of a length the system may not let a program have here. Null gives the system's back. Set it
// while no other thread asks.
void SetModulePath(const char* path);

// For the backends: the path set, or null.
const char* ModulePathOverride();

} // namespace platform::testhooks
