// tessaron-stress: the effect hosted through the module's exports by the reference host, with
// every thread a host has busy at once for a given time: processing at full speed on the host's
// processing thread, the user at the dialog on the user-interface thread, host threads writing
// and reading every parameter, changing pins, saving and restoring the project, stopping and
// starting. A watchdog turns a stuck thread into a failure. It ends with one summary; the exit
// status is 0 only when the host found no violation and no thread got stuck.
//
//     tessaron-stress [--seconds N] [--seed S] [--stuck-seconds N] [--stacks FILE] [--restore-through-host]
//                     [--spare many-channels,short-pins]
//
// --stuck-seconds: how long a call may make no progress before it counts as stuck (10).
// --stacks: where gdb writes every thread's stack when one is stuck.
// --restore-through-host: restores with Instance::RestoreProject, which also writes the host's
//   block length and sample format while its processing thread reads them.
// --spare: leaves out hostile inputs whose fault is known, to reach the faults behind it.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "Engine.h"
#include "HostTraffic.h"
#include "Samples.h"
#include "Stage.h"
#include "Tally.h"
#include "UserSession.h"
#include "Watchdog.h"

namespace {

using namespace stress;

constexpr int kExitClean = 0;
constexpr int kExitFindings = 1;
constexpr int kExitUsage = 2;
constexpr int kExitDeadlock = 3;

struct Options {
    double Seconds = 10;
    uint32_t Seed = 0;
    bool SeedGiven = false;
    double StuckSeconds = 10;
    std::string StacksFile;
    bool RestoreThroughHost = false;
    Spared Spare;
};

// "many-channels,short-pins": the hostile inputs to leave out.
bool ParseSpared(const std::string& list, Spared& spared)
{
    size_t at = 0;
    while (at <= list.size()) {
        const size_t end = std::min(list.find(',', at), list.size());
        const std::string name = list.substr(at, end - at);
        if (name == "many-channels")
            spared.ManyChannels = true;
        else if (name == "short-pins")
            spared.ShortPins = true;
        else
            return false;
        at = end + 1;
    }
    return true;
}

bool ParseOptions(int argc, char** argv, Options& options)
{
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--seconds" && hasValue)
            options.Seconds = std::atof(argv[++i]);
        else if (arg == "--seed" && hasValue)
            options.Seed = uint32_t(std::strtoul(argv[++i], nullptr, 10)), options.SeedGiven = true;
        else if (arg == "--stuck-seconds" && hasValue)
            options.StuckSeconds = std::atof(argv[++i]);
        else if (arg == "--stacks" && hasValue)
            options.StacksFile = argv[++i];
        else if (arg == "--restore-through-host")
            options.RestoreThroughHost = true;
        else if (arg == "--spare" && hasValue && ParseSpared(argv[++i], options.Spare))
            continue;
        else
            return false;
    }
    return options.Seconds > 0 && options.StuckSeconds > 0;
}

// What each host thread does, and how long it waits between two of its calls.
struct HostRole {
    const char* Name;
    void (*Act)(Stage&, Random&, Heartbeat&);
    int MinPauseMicros;
    int MaxPauseMicros;
};

void ParameterTraffic(Stage& stage, Random& random, Heartbeat& beat)
{
    if (Chance(random, 60))
        WriteParameter(stage, random, beat);
    else
        ReadParameter(stage, random, beat);
}

const HostRole kHostRoles[] = {
    {"host-params1", ParameterTraffic, 0, 300},
    {"host-params2", ParameterTraffic, 0, 300},
    {"host-pins", ChangePins, 0, 3000},
    {"host-project", SaveOrRestore, 0, 10000},
    {"host-transport", StopAndStart, 20000, 300000},
};

void RunHostRole(const HostRole& role, Stage& stage, Heartbeat& beat, uint32_t seed)
{
    Random random(seed);
    while (!stage.Ending.load()) {
        role.Act(stage, random, beat);
        const int pause = role.MinPauseMicros + Pick(random, role.MaxPauseMicros - role.MinPauseMicros + 1);
        std::this_thread::sleep_for(std::chrono::microseconds(pause));
    }
}

// `beats`: the threads, all idle for good now, whose longest calls are shown; null from the
// watchdog, while threads still run.
void PrintSummary(const Options& options, const Counts& counts, const Findings& findings, double seconds,
                  const std::vector<Heartbeat*>* beats)
{
    const uint64_t violations = findings.Total();
    std::printf("\nstress summary (seed %u, %.1f s)\n", options.Seed, seconds);
    std::printf("  blocks run               %llu\n", (unsigned long long)counts.Blocks.load());
    std::printf("  user actions             %llu (of %llu tried; the others found their control disabled or hidden)\n",
                (unsigned long long)counts.UserActionsTaken.load(), (unsigned long long)counts.UserActionsTried.load());
    std::printf("  parameter writes         %llu\n", (unsigned long long)counts.ParameterWrites.load());
    std::printf("  parameter reads          %llu\n", (unsigned long long)counts.ParameterReads.load());
    std::printf("  pin changes              %llu\n", (unsigned long long)counts.PinChanges.load());
    std::printf("  saves                    %llu\n", (unsigned long long)counts.Saves.load());
    std::printf("  restores                 %llu\n", (unsigned long long)counts.Restores.load());
    std::printf("  start/stop cycles        %llu\n", (unsigned long long)counts.StartStopCycles.load());
    std::printf("  host-check violations    %llu\n", (unsigned long long)violations);
    std::printf("  deadlocks                %llu\n", (unsigned long long)counts.Deadlocks.load());
    if (beats) {
        std::printf("longest calls:\n");
        for (const Heartbeat* beat : *beats) {
            if (beat->ThreadName() == "processing")
                std::printf("  %-14s %6lld ms between two blocks\n", beat->ThreadName().c_str(),
                            (long long)beat->LongestGapMs());
            else if (beat->Longest())
                std::printf("  %-14s %6lld ms in %s\n", beat->ThreadName().c_str(), (long long)beat->LongestMs(),
                            beat->Longest());
        }
    }
    if (violations) {
        std::printf("violations by kind (count, then an example):\n");
        for (const Findings::Kind& kind : findings.Kinds())
            std::printf("  %8llu  %s\n", (unsigned long long)kind.Count, kind.Example.c_str());
    }
    std::fflush(stdout);
}

// The user-interface thread: the host's findings so far into the tally, and the trace emptied,
// so that a long run keeps neither growing.
void Collect(refhost::Instance& host, Findings& findings)
{
    const std::vector<std::string> found = host.Violations();
    if (!found.empty()) {
        host.ClearViolations();
        findings.Add(found);
    }
    host.ClearTrace();
}

} // namespace

int main(int argc, char** argv)
{
    Options options;
    if (!ParseOptions(argc, argv, options)) {
        std::fprintf(stderr, "usage: tessaron-stress [--seconds N] [--seed S] [--stuck-seconds N] [--stacks FILE] "
                             "[--restore-through-host] [--spare many-channels,short-pins]\n");
        return kExitUsage;
    }
    if (!options.SeedGiven)
        options.Seed = std::random_device{}();
    std::printf("stress: %.1f s, seed %u%s%s%s\n", options.Seconds, options.Seed,
                options.Spare.ManyChannels ? ", without the 65 535-channel header" : "",
                options.Spare.ShortPins ? ", without short channel pins" : "",
                options.RestoreThroughHost ? ", restoring through Instance::RestoreProject" : "");
    std::fflush(stdout);

    std::string error;
    auto module = refhost::Module::Load(refhost::Module::DefaultPath(), &error);
    if (!module) {
        std::fprintf(stderr, "stress: no module: %s\n", error.c_str());
        return kExitUsage;
    }
    refhost::Settings settings;
    // A block's questions are answered, not traced: the trace would grow by every block.
    settings.TraceProcessCallbacks = false;
    auto host = refhost::Instance::Create(*module, settings, &error);
    if (!host) {
        std::fprintf(stderr, "stress: no effect: %s\n", error.c_str());
        return kExitUsage;
    }
    host->RegisterParameters();
    const Samples files(settings.BlockLength, settings.SampleFormat, options.Spare);

    Counts counts;
    Findings findings;
    Heartbeat uiBeat("ui"), processingBeat("processing");
    std::vector<std::unique_ptr<Heartbeat>> hostBeats;
    for (const HostRole& role : kHostRoles)
        hostBeats.push_back(std::make_unique<Heartbeat>(role.Name));

    Engine engine(*host, processingBeat, counts);
    Stage stage(*host, files, counts, engine, settings.BlockLength);
    stage.RestoreThroughHost = options.RestoreThroughHost;

    // A stereo file plays from the start.
    host->SetText(0, files.Playable()[1]);
    UserSession user(stage, uiBeat, options.Seed);
    host->Start();

    const auto began = std::chrono::steady_clock::now();
    auto elapsed = [&] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count(); };
    std::vector<Heartbeat*> beats = {&uiBeat, &processingBeat};
    for (auto& beat : hostBeats)
        beats.push_back(beat.get());
    auto watchdog = std::make_unique<Watchdog>(
        beats, int64_t(options.StuckSeconds * 1000), [&] {
            counts.Deadlocks = 1;
            PrintSummary(options, counts, findings, elapsed(), nullptr);
        },
        kExitDeadlock, options.StacksFile);

    std::thread engineThread([&] { engine.Run(); });
    std::vector<std::thread> hostThreads;
    std::atomic<int> hostThreadsDone{0};
    for (size_t i = 0; i < std::size(kHostRoles); ++i) {
        hostThreads.emplace_back([&, i] {
            RunHostRole(kHostRoles[i], stage, *hostBeats[i], options.Seed + 1 + uint32_t(i));
            ++hostThreadsDone;
        });
    }

    // The user-interface thread: the user acts at a human's pace, faster than any human.
    Random pace(options.Seed ^ 0x5EEDu);
    auto nextCollect = std::chrono::steady_clock::now();
    while (elapsed() < options.Seconds) {
        user.ActOnce();
        if (std::chrono::steady_clock::now() >= nextCollect) {
            Collect(*host, findings);
            nextCollect += std::chrono::milliseconds(250);
        }
        std::this_thread::sleep_for(std::chrono::microseconds(Pick(pace, 1000)));
    }

    // The end: the host threads finish their calls while this thread still handles the dialog's
    // messages, then the engine stops, the host stops and unloads the effect.
    stage.Ending = true;
    uiBeat.Begin("waiting for the host threads to finish");
    while (hostThreadsDone.load() < int(hostThreads.size())) {
        refhost::DialogDriver::Pump();
        uiBeat.Mark();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    for (std::thread& thread : hostThreads)
        thread.join();
    uiBeat.Begin("waiting for the engine to stop");
    engine.Finish();
    engineThread.join();
    uiBeat.Begin("Stop");
    host->Stop();
    uiBeat.Begin("UnLoadEffect");
    host->Unload();
    uiBeat.End();
    Collect(*host, findings);
    watchdog.reset();
    host.reset();

    PrintSummary(options, counts, findings, elapsed(), &beats);
    return findings.Total() == 0 ? kExitClean : kExitFindings;
}
