#pragma once

// One effect per fuzz input, hosted by the reference host around the module that was loaded
// once at start-up through its exports. Each input gets a fresh instance (the effect, its dialog
// and the host's pins, trace and project data), so that nothing of one input reaches the next;
// the fuzz clock and the headless system's dialog records start again with it.
//
// When the effect goes, everything the host recorded against the plug-in is a finding (a write
// past a pin's elements, a lock still held, a pin change the host had to refuse, a window left
// behind), and so is one change asking for more than eight channel pins, or the effect adding a
// ninth: the lines are printed
// and the process aborts, so that libFuzzer keeps the input.
//
// Everything here runs on the fuzzing thread, which is the host's user-interface thread.

#include <memory>
#include <string>

#include "ReferenceHost.h"
#include "support/DialogUser.h"

namespace fuzzsupport {

// Prepares the scratch directory, loads the module beside the executable and confines its file
// opens and its clock; once per process, from LLVMFuzzerInitialize (HostedEffect.cpp defines it
// for every hosted target). Ends the process when the module cannot be had.
void LoadModuleOnce();

// A finding of a target's own checks: printed, then abort().
[[noreturn]] void ReportFinding(const std::string& line);

// The host's settings for fuzzing: as the defaults, without tracing every block's questions.
refhost::Settings FuzzSettings(int32_t blockLength, int32_t sampleFormat);

class HostedEffect {
public:
    // Creates the instance (LoadEffect) and registers the parameters, as a host does first.
    explicit HostedEffect(const refhost::Settings& settings, bool registerParameters = true);
    ~HostedEffect(); // Finish()
    HostedEffect(const HostedEffect&) = delete;
    HostedEffect& operator=(const HostedEffect&) = delete;

    refhost::Instance& Host() { return *Instance; }

    // Runs the dialog's posted messages, then `blocks` blocks on the host's processing thread,
    // then the messages the blocks posted; the fuzz clock moves on by one block's step after
    // each block.
    void RunBlocks(int blocks, bool controlByteSet = true);

    // Shows the dialog, so that a user can act on it, and the user.
    refhost::DialogDriver& User();

    // Stops a run the input left going, unloads the effect and checks what the host recorded.
    void Finish();

private:
    std::unique_ptr<refhost::Instance> Instance;
    std::unique_ptr<refhost::DialogDriver> Actions;
    size_t WindowsBefore = 0;
};

// The time the module sees passing per block.
constexpr uint32_t kBlockStepMs = 50;

} // namespace fuzzsupport
