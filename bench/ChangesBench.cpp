// Blocks at a host's pace while the user changes things, and many instances at once: what a
// real-time host sees of Process and of the host's lock when the disk is slow.
//
// PacedChanges: 64-frame blocks at eight times real time while a host thread seeks every quarter
// of a second, changes the file once and the pins twice, and every read of the file stalls 30 ms.
// ManyStreams: 128 instances, each on a processing thread of its own, paced at real time with
// progress posts on, while every 8th read of the file stalls 30 ms.
//
// The plug-in is set up and changed only through its parameters, as a host does (the command
// line's own set-up), and measured only from outside: Process's calls by the host's clock, the
// host's lock by the reference host, the blocks the read-ahead could not serve by the streams'
// count. The plug-in's insides may change; these need not.

#include "ChangesBench.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

#include "BenchFiles.h"
#include "PlaySetup.h"
#include "ReferenceHost.h"
#include "Summary.h"
#include "platform/FileStream.h"
#include "platform/TestHooks.h"
#include "support/InProcessModule.h"

namespace bench {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int kBlock = 64;
constexpr double kRate = 48000.0;
constexpr uint32_t kStallMs = 30;

// The reads of the file that a stream made itself, because its read-ahead did not hold the block:
// every stream of the process, since it started. Any thread.
uint64_t SyncReadsSoFar()
{
    return platform::FileStream::UncachedReadsInProcess();
}

double Nanoseconds(Clock::duration d)
{
    return std::chrono::duration<double, std::nano>(d).count();
}

// One instance, in-process so that the read faults reach it, set up to play `file` looping in
// pins of `flags`, and started. Null with the reason in `problem`.
std::unique_ptr<refhost::Instance> StartPlayer(refhost::Module& module, const BenchFile& file, uint32_t flags,
                                               std::string& problem)
{
    refhost::cli::PlaySetup setup;
    setup.Input = file.Path;
    setup.Type = file.Type;
    setup.Channels = file.Channels;
    setup.ChannelsGiven = true;
    setup.PinFlags = flags;
    setup.Loop = true;
    auto host = refhost::Instance::Create(module, refhost::cli::HostSettingsFor(setup, kBlock), &problem);
    if (!host)
        return nullptr;
    host->RegisterParameters();
    refhost::cli::PlugInView view;
    if (!refhost::cli::SetUpPlugIn(*host, setup, kBlock, view, problem))
        return nullptr;
    host->SetInt(512, 1); // progress posts on
    host->Start();
    return host;
}

// ---- PacedChanges ----

struct ChangeCase {
    const char* Name;
    const char* File;      // played first
    const char* OtherFile; // the file change's
    uint32_t Flags;        // the pins; the pin changes go to OtherFlags and back
    uint32_t OtherFlags;
};

// Only 16-bit stereo: with every read stalling 30 ms, the module's 64 KiB reads, one at a time for a
// stream, deliver at most 2.2 MB/s, and 16-bit stereo at eight times real time takes 1.5 MB/s. A stream of 32-bit floats
// (3.1 MB/s) or of eight channels (6.1 MB/s) at that pace outruns any disk this slow, and Process
// must read for itself, as for any host that runs faster than the disk.
const ChangeCase kChangeCases[] = {
    {"wav16x2_f64", "wav16x2", "wav16x2b", PIN_PLAY_BUFFER, PIN_VECTOR | PIN_FLOAT32},
    {"wav16x2_i16", "wav16x2", "wav16x2b", PIN_VECTOR | PIN_INT16, PIN_PLAY_BUFFER},
};

constexpr double kChangesSpeed = 8.0;
constexpr double kChangesSeconds = 3.0;
constexpr double kSeekEvery = 0.25;
constexpr double kFileChangeAt = 1.1;
constexpr double kPinChangesAt[] = {1.6, 2.1};

// The host thread's changes, at their times from the first block on, in seconds of the run.
struct Change {
    double At;
    enum { Seek, File, Pins } What;
    int32_t Percent;
};
std::vector<Change> ChangesOfARun()
{
    std::vector<Change> changes;
    static const int32_t percents[] = {10, 60, 30, 80, 20, 70, 40, 90, 50, 5, 65};
    int k = 0;
    for (double at = kSeekEvery; at < kChangesSeconds - 0.1; at += kSeekEvery)
        changes.push_back({at, Change::Seek, percents[k++ % std::size(percents)]});
    changes.push_back({kFileChangeAt, Change::File, 0});
    for (double at : kPinChangesAt)
        changes.push_back({at, Change::Pins, 0});
    std::stable_sort(changes.begin(), changes.end(), [](const Change& a, const Change& b) { return a.At < b.At; });
    return changes;
}

void PacedChangesBench(benchmark::State& state, ChangeCase c, std::string name)
{
    const BenchFile* files[2] = {&FileFor(c.File), &FileFor(c.OtherFile)};
    auto module = InProcessModule();
    std::string problem;
    auto host = StartPlayer(*module, *files[0], c.Flags, problem);
    if (!host) {
        state.SkipWithError(problem.c_str());
        return;
    }
    const auto period = std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(kBlock / (kChangesSpeed * kRate)));
    const int blocks = int(kChangesSeconds * kChangesSpeed * kRate / kBlock);
    const std::vector<Change> changes = ChangesOfARun();
    int playing = 0; // the file of files[] that plays
    uint32_t pinFlags[2] = {c.Flags, c.OtherFlags};
    int pins = 0;

    std::vector<double> calls, medians;
    calls.reserve(size_t(blocks));
    double longest = 0.0;
    uint64_t syncReads = 0;
    refhost::LockHoldReport holds;
    double total = 0.0;
    for (auto _ : state) {
        calls.clear();
        host->ClearLockHolds();
        platform::testhooks::FileReadFaults faults;
        faults.StallEvery = 1;
        faults.StallMs = kStallMs;
        platform::testhooks::SetFileReadFaults(faults);

        // The processing thread: each Process call timed on its own, and the reads of the file it
        // made itself (the host's lock keeps every other reader of the stream out meanwhile).
        std::atomic<bool> started{false};
        Clock::time_point from, began, ended;
        uint64_t readsBefore = 0, reads = 0;
        refhost::ProcessOptions options;
        options.CheckEveryBlock = false;
        options.AroundProcess = [&](bool before) {
            if (before) {
                readsBefore = SyncReadsSoFar();
                began = Clock::now();
                return;
            }
            ended = Clock::now();
            if (started.load(std::memory_order_relaxed)) {
                calls.push_back(Nanoseconds(ended - began));
                reads += SyncReadsSoFar() - readsBefore;
            }
        };
        options.AfterBlock = [&](int n) {
            if (n == 1) {
                from = Clock::now();
                started.store(true, std::memory_order_release);
            }
            const Clock::time_point due = from + period * n;
            while (Clock::now() < due) {
            }
            return true;
        };
        host->BeginProcessing(blocks, options);
        // A host thread makes the changes while this one, the UI thread, pumps the dialog.
        const bool returned = host->RunOnHostThread([&] {
            while (!started.load(std::memory_order_acquire))
                std::this_thread::yield();
            for (const Change& change : changes) {
                std::this_thread::sleep_until(from + std::chrono::duration_cast<Clock::duration>(
                                                         std::chrono::duration<double>(change.At)));
                if (change.What == Change::Seek) {
                    host->SetInt(9, change.Percent);
                } else if (change.What == Change::File) {
                    playing = 1 - playing;
                    host->SetText(0, files[playing]->Path);
                } else {
                    pins = 1 - pins;
                    PinFormat format{};
                    format.Flags = pinFlags[pins];
                    format.Length = format.Count = kBlock;
                    host->SetPinFormatParam(format);
                }
            }
        });
        host->WaitProcessing();
        platform::testhooks::SetFileReadFaults({});
        if (!returned) {
            state.SkipWithError("a change did not return");
            return;
        }
        syncReads = std::max(syncReads, reads);
        if (!calls.empty()) {
            std::sort(calls.begin(), calls.end());
            medians.push_back(calls[calls.size() / 2]);
            longest = std::max(longest, calls.back());
        }
        const refhost::LockHoldReport run = host->LockHolds();
        if (run.All.LongestNs >= holds.All.LongestNs)
            holds = run;
        const double seconds = std::chrono::duration<double>(ended - from).count();
        state.SetIterationTime(seconds);
        total += seconds;
    }
    if (host->GetText(10) != "FILE OPENED") {
        state.SkipWithError(("the file change left the plug-in with \"" + host->GetText(10) + "\"").c_str());
        return;
    }
    if (!host->Violations().empty()) {
        state.SkipWithError(host->Violations().front().c_str());
        return;
    }
    if (medians.empty())
        return;
    std::sort(medians.begin(), medians.end());
    const double median = medians[medians.size() / 2];
    state.counters["median_ns"] = median;
    state.counters["longest_ns"] = longest;
    state.counters["sync_reads"] = double(syncReads);
    state.counters["lock_longest_ns"] = double(holds.All.LongestNs);
    state.SetItemsProcessed(state.iterations() * int64_t(blocks - 1) * kBlock);
    RecordPacedChanges(name, median, longest, syncReads, double(holds.All.LongestNs),
                       holds.All.Holds ? holds.LongestDuring + ", " + holds.LongestThread : "");
    host->Stop();
    host->Unload();
}

// ---- ManyStreams ----

// Long enough to drain the rings: each holds four seconds of its stream, and with every 8th read
// stalling, readers too few for 128 streams fall behind by a few tens of KB a second each.
constexpr double kManySeconds = 20.0;
constexpr uint32_t kManyStallEvery = 8;

// What one instance's processing thread saw; written by it, read after it ended.
struct StreamFigures {
    double LongestNs = 0.0;
    uint64_t Blocks = 0;
};

void ManyStreamsBench(benchmark::State& state, int instances, std::string name)
{
    const BenchFile& file = FileFor("wav16x2");
    auto module = InProcessModule();
    std::vector<std::unique_ptr<refhost::Instance>> hosts;
    std::string problem;
    // The disk stalls from the start: the rings fill as they would on it, not before it.
    platform::testhooks::FileReadFaults faults;
    faults.StallEvery = kManyStallEvery;
    faults.StallMs = kStallMs;
    platform::testhooks::SetFileReadFaults(faults);
    for (int i = 0; i < instances; ++i) {
        hosts.push_back(StartPlayer(*module, file, PIN_PLAY_BUFFER, problem));
        if (!hosts.back()) {
            platform::testhooks::SetFileReadFaults({});
            state.SkipWithError(("instance " + std::to_string(i) + ": " + problem).c_str());
            return;
        }
        // Its first block reads the file where the read-ahead has just begun: the runs start after it.
        hosts.back()->ProcessBlocks(1);
    }
    const auto period =
        std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(kBlock / kRate));
    const int blocks = int(kManySeconds * kRate / kBlock);
    std::vector<StreamFigures> figures(static_cast<size_t>(instances));
    uint64_t syncReads = 0;
    double longest = 0.0, total = 0.0;
    for (auto _ : state) {
        std::fill(figures.begin(), figures.end(), StreamFigures{});
        platform::testhooks::SetFileReadFaults(faults);
        const uint64_t readsBefore = SyncReadsSoFar();
        const Clock::time_point from = Clock::now();
        for (int i = 0; i < instances; ++i) {
            StreamFigures& mine = figures[size_t(i)];
            auto began = std::make_shared<Clock::time_point>();
            refhost::ProcessOptions options;
            options.CheckEveryBlock = false;
            options.AroundProcess = [&mine, began](bool before) {
                if (before) {
                    *began = Clock::now();
                    return;
                }
                mine.LongestNs = std::max(mine.LongestNs, Nanoseconds(Clock::now() - *began));
                ++mine.Blocks;
            };
            // Real time: each block waits for its period, asleep, as an audio thread waits for its device.
            options.AfterBlock = [from, period](int n) {
                std::this_thread::sleep_until(from + period * n);
                return true;
            };
            hosts[size_t(i)]->BeginProcessing(blocks, options);
        }
        // This thread is every instance's UI thread: it pumps their dialogs until all runs end.
        for (auto& host : hosts)
            host->WaitProcessing();
        const double seconds = std::chrono::duration<double>(Clock::now() - from).count();
        platform::testhooks::SetFileReadFaults({});
        syncReads = std::max(syncReads, SyncReadsSoFar() - readsBefore);
        for (const StreamFigures& f : figures)
            longest = std::max(longest, f.LongestNs);
        state.SetIterationTime(seconds);
        total += seconds;
    }
    for (auto& host : hosts)
        if (!host->Violations().empty()) {
            state.SkipWithError(host->Violations().front().c_str());
            return;
        }
    state.counters["sync_reads"] = double(syncReads);
    state.counters["longest_ns"] = longest;
    state.SetItemsProcessed(state.iterations() * int64_t(instances) * blocks * kBlock);
    RecordManyStreams(name, instances, longest, syncReads);
    for (auto& host : hosts) {
        host->Stop();
        host->Unload();
    }
}

template <class F, class... Args>
void Add(const std::string& name, F fn, Args... args)
{
    benchmark::RegisterBenchmark(name.c_str(), fn, args..., name)->UseManualTime()->Unit(benchmark::kMillisecond);
}

} // namespace

void RegisterChangeBenchmarks()
{
    for (const ChangeCase& c : kChangeCases)
        Add("PacedChanges/" + std::string(c.Name) + "/" + std::to_string(kBlock), PacedChangesBench, c);
    // One run of it: it is long, and a second would start with its rings as the first left them.
    benchmark::RegisterBenchmark("ManyStreams/128", ManyStreamsBench, 128, std::string("ManyStreams/128"))
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Repetitions(1);
}

} // namespace bench
