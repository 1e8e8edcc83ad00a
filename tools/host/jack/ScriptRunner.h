#pragma once

// A script's changes, each made at its time from a host thread of its own, as a user of a real
// host makes them while the plug-in plays: through the plug-in's parameters, so that the plug-in
// takes the host's lock itself and the dialog, pumped by the UI thread, shows the change.
//
// Threads: Start, Stop, Finished and TakeNotes on the host's UI thread; the changes on the
// runner's own thread.

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "PeriodEngine.h"
#include "ReferenceHost.h"
#include "Script.h"

namespace refhost::jack {

class ScriptRunner {
public:
    // What a change did, for the console.
    struct Note {
        bool Problem = false; // the plug-in did not take the change
        const ScriptStep* Step = nullptr;
        std::string Text;
    };

    // `portsChanged` runs on the runner's thread after a file change (the channel pins may be
    // others now); false with a reason when the ports could not follow. The steps are copied;
    // `host` and `engine` must outlive the runner.
    using PortsChangedFn = std::function<bool(std::string& reason)>;
    ScriptRunner(Instance& host, PeriodEngine& engine, uint32_t rate, std::vector<ScriptStep> steps,
                 PortsChangedFn portsChanged);
    ~ScriptRunner(); // Stop()

    void Start();
    void Stop();            // returns once the change in progress, if any, is made
    bool Finished() const { return AllDone.load(); }
    std::vector<Note> TakeNotes();

private:
    void Main();
    void Apply(const ScriptStep& step);
    void Tell(const ScriptStep& step, bool problem, std::string text);

    Instance& Host;
    PeriodEngine& Engine;
    const uint32_t Rate;
    const std::vector<ScriptStep> Steps;
    const PortsChangedFn PortsChanged;

    std::thread Thread;
    std::atomic<bool> Stopping{false};
    std::atomic<bool> AllDone{false};
    std::mutex NotesLock;
    std::vector<Note> Notes; // under NotesLock
};

} // namespace refhost::jack
