#include "ScriptRunner.h"

#include <chrono>
#include <cmath>

#include "FileVerdict.h"
#include "PlaySetup.h"

namespace refhost::jack {

ScriptRunner::ScriptRunner(Instance& host, PeriodEngine& engine, uint32_t rate, std::vector<ScriptStep> steps,
                           PortsChangedFn portsChanged)
    : Host(host), Engine(engine), Rate(rate), Steps(std::move(steps)), PortsChanged(std::move(portsChanged))
{
}

ScriptRunner::~ScriptRunner()
{
    Stop();
}

void ScriptRunner::Start()
{
    if (Steps.empty()) {
        AllDone = true;
        return;
    }
    Thread = std::thread([this] { Main(); });
}

void ScriptRunner::Stop()
{
    Stopping = true;
    if (Thread.joinable())
        Thread.join();
}

std::vector<ScriptRunner::Note> ScriptRunner::TakeNotes()
{
    std::lock_guard<std::mutex> guard(NotesLock);
    std::vector<Note> notes;
    notes.swap(Notes);
    return notes;
}

void ScriptRunner::Tell(const ScriptStep& step, bool problem, std::string text)
{
    std::lock_guard<std::mutex> guard(NotesLock);
    Notes.push_back(Note{problem, &step, std::move(text)});
}

// The runner's thread. Times are the server's frames played, so a change lands where the sound
// is, whatever the wall clock did meanwhile.
void ScriptRunner::Main()
{
    for (const ScriptStep& step : Steps) {
        const uint64_t due = uint64_t(std::llround(step.Seconds * double(Rate)));
        while (!Stopping.load() && Engine.FramesPlayed() < due)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (Stopping.load())
            return;
        Apply(step);
    }
    AllDone = true;
}

// The runner's thread: one change through the plug-in's parameters, read back where the plug-in
// can refuse it.
void ScriptRunner::Apply(const ScriptStep& step)
{
    switch (step.Change) {
    case ScriptChange::Loop:
        Host.SetByte(1, step.On ? 1 : 0);
        Tell(step, false, step.Text);
        break;
    case ScriptChange::Pause:
        Host.SetByte(3, step.On ? 1 : 0);
        Tell(step, false, step.Text);
        break;
    case ScriptChange::Position:
        Host.SetInt(9, step.Percent);
        Tell(step, false, step.Text);
        break;
    case ScriptChange::File: {
        // The one verdict on the file first: one it refuses (a FIFO among them) never reaches the
        // plug-in.
        std::string rule;
        if (!cli::FilePlays(step.Path, Host.GetInt(ParamId::Type), rule)) {
            Tell(step, true, rule);
            break;
        }
        Host.SetText(0, step.Path);
        const std::string status = Host.GetText(10);
        // The plug-in may have changed its channel pins even for a file it then did not open.
        std::string reason;
        const bool portsFollowed = !PortsChanged || PortsChanged(reason);
        if (status != "FILE OPENED")
            Tell(step, true, "the plug-in did not open '" + step.Path + "' (status \"" + status + "\")");
        else if (!portsFollowed)
            Tell(step, true, reason);
        else
            Tell(step, false, step.Text);
        break;
    }
    case ScriptChange::Pins: {
        PinFormat wanted{};
        wanted.Flags = step.PinFlags;
        wanted.Length = wanted.Count = int32_t(Engine.PinFrames());
        Host.SetPinFormatParam(wanted);
        const PinFormat now = Host.PinRecord(0);
        if (now.Flags == wanted.Flags && now.Count == wanted.Count)
            Tell(step, false, step.Text);
        else
            Tell(step, true, "the plug-in did not take the pin format " + cli::PinFlagsText(wanted.Flags) + " of " +
                                 std::to_string(wanted.Count) + " elements");
        break;
    }
    }
}

} // namespace refhost::jack
