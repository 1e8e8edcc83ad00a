#pragma once

// The checks, in the order they run. Each is one function over its context: it makes its own
// instances, takes its steps and records its findings; the runner reports it.

#include <vector>

#include "CheckContext.h"

namespace refhost::validate {

struct CheckEntry {
    const char* Name;
    void (*Run)(CheckContext& check);
};

const std::vector<CheckEntry>& AllChecks();

// LoadChecks.cpp
void CheckLoad(CheckContext& check);          // cold: the exports resolve, GetInfoEffect, one instance
void CheckReload(CheckContext& check);        // warm: loads, instances and unloads in cycles
void CheckTwoInstances(CheckContext& check);  // side by side, each with its own effect
// TableCheck.cpp
void CheckTable(CheckContext& check);         // every slot and export; on win32 the stack
// RegistrationCheck.cpp
void CheckRegistration(CheckContext& check);
// ProcessChecks.cpp
void CheckProcess(CheckContext& check);       // every pin format, block lengths 1 to 65 536
void CheckAllocation(CheckContext& check);    // nothing allocated in Process (natively)
void CheckBlockCost(CheckContext& check);     // reported, not judged
// NullBufferChecks.cpp
void CheckNullChannelBuffer(CheckContext& check); // Process skips a channel pin whose Buffer is null
void CheckNullStatusBuffer(CheckContext& check);  // and the status pin, when its Buffer is null
// HeldMemoryCheck.cpp
void CheckHeldMemory(CheckContext& check);   // many instances unloaded leave no memory behind
// SettingsChecks.cpp
void CheckSettings(CheckContext& check);      // save, restore into a fresh instance, save again
void CheckDamagedSettings(CheckContext& check);
// FuzzChecks.cpp
void CheckParameterFuzz(CheckContext& check); // a host thread writes and reads while blocks run
void CheckDialogFuzz(CheckContext& check);    // the user at the dialog while blocks run
// HostThreadsCheck.cpp
void CheckHostThreads(CheckContext& check);   // each host-thread operation while the UI waits for the lock

} // namespace refhost::validate
