#pragma once

#include <cstdint>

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

// Faults of the system's file reads (every FileHandle::ReadAt counts as one read, on any thread),
// for tests and benchmarks of what survives a slow, stuttering or failing disk. "Every Nth" counts
// the reads since the faults were set; 0 turns a fault off. Any thread.
struct FileReadFaults {
    uint32_t StallEvery = 0;  // every Nth read first waits StallMs milliseconds
    uint32_t StallMs = 0;
    uint32_t ShortEvery = 0;  // every Nth read delivers at most ShortBytes bytes (at least 1)
    uint32_t ShortBytes = 1;
    uint32_t FailEvery = 0;   // every Nth read fails
};
// All zero ends every fault. Resets the read count.
void SetFileReadFaults(const FileReadFaults& faults);
// The reads made since the faults were last set. Any thread.
uint64_t FileReadsSinceFaultsSet();
// From now on the reads the calling thread makes are counted, faults set or not (what a change did
// on its own thread); the count starts at 0. One thread is watched at a time. Any thread.
void WatchFileReadsOfThisThread();
void StopWatchingFileReads();
uint64_t FileReadsOfWatchedThread();

// For the backends: applied before each read of `bytes` bytes; answers the bytes to ask the system
// for (fewer for a short read), or -1 when the read is to fail. Stalls first when asked to.
int64_t ApplyFileReadFaults(uint64_t bytes);

} // namespace platform::testhooks
