// The host saving and restoring its project, and stopping and starting, while blocks run.

#include <chrono>
#include <thread>

#include "HostTraffic.h"

namespace stress {

namespace {

// What Instance::RestoreProject does but for the host's own settings (block length, sample
// format), which its processing thread reads without a lock: the projects keep them as they
// are, so only the pins, the project's chunks and LoadSettings remain. The caller holds the
// project desk.
void RestoreKeepingHostSettings(refhost::Instance& host, const refhost::Project& project)
{
    if (!project.Pins.empty())
        host.SetPins(project.Pins);
    host.SetLoadChunks(project.Chunks);
    host.LoadSettings();
}

} // namespace

void SaveOrRestore(Stage& stage, Random& random, Heartbeat& beat)
{
    refhost::Instance& host = stage.Host;
    std::lock_guard<std::mutex> desk(stage.ProjectDesk);
    const int choice = Pick(random, 10);
    if (choice < 3) {
        beat.Begin("SaveProject (SaveSettings and every parameter)");
        stage.LastSaved = host.SaveProject();
        stage.HaveSaved = true;
        beat.End();
        ++stage.Tallies.Saves;
        return;
    }
    if (choice == 3) {
        beat.Begin("SaveSettings");
        host.ClearSavedChunks();
        host.SaveSettings();
        host.ClearSavedChunks();
        beat.End();
        ++stage.Tallies.Saves;
        return;
    }
    const bool saved = stage.HaveSaved && Chance(random, 25);
    const refhost::Project& project = saved ? stage.LastSaved : PickOf(random, stage.Files.Projects());
    beat.Begin(saved ? "restoring the saved project (LoadSettings)" : "restoring a project (LoadSettings)");
    if (stage.RestoreThroughHost)
        host.RestoreProject(project);
    else
        RestoreKeepingHostSettings(host, project);
    beat.End();
    ++stage.Tallies.Restores;
}

void StopAndStart(Stage& stage, Random& random, Heartbeat& beat)
{
    refhost::Instance& host = stage.Host;
    beat.Begin("the engine stopping before Stop");
    stage.Processing.Hold();
    beat.Begin("Stop");
    host.Stop();
    beat.End();
    // Stopped for a while, as between two runs of the graph: the user and the host's threads
    // meanwhile change the file type and channel count, which playing locks.
    std::this_thread::sleep_for(std::chrono::milliseconds(Pick(random, 80)));
    beat.Begin("Start");
    host.Start();
    beat.End();
    stage.Processing.Release();
    ++stage.Tallies.StartStopCycles;
}

} // namespace stress
