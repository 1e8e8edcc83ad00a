#pragma once

// What a check works with inside the child: the run's settings, its own seeded dice, the sample
// files, the steps it takes (each watched for a hang, the last one naming a crash) and the
// findings it makes. A finding is one rule broken, said concretely; a check with none passes.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include "Report.h"
#include "SampleFiles.h"
#include "ReferenceHost.h"

namespace refhost::validate {

using Random = std::mt19937_64;

// What every check of one child shares.
struct ChildSetup {
    std::string ModulePath;
    int Strictness = 5;
    uint64_t Seed = 0;
    SampleFiles Samples;
    std::chrono::milliseconds OperationTimeout{10000};
    bool FirstOfRun = false; // the run's first child: its first load is the module's first
};

class CheckContext {
public:
    CheckContext(const ChildSetup& setup, std::string name);

    // ---- The run ----
    const std::string& Name() const { return CheckName; }
    const std::string& ModulePath() const { return Setup.ModulePath; }
    int Strictness() const { return Setup.Strictness; }
    const SampleFiles& Samples() const { return Setup.Samples; }
    std::chrono::milliseconds OperationTimeout() const { return Setup.OperationTimeout; }
    // The check's own dice: seeded from the run's seed and the check's name, so that a check
    // replays alike whichever checks ran before it. One thread at a time.
    Random& Dice() { return Rolls; }
    // `atOne` at strictness 1, `atTen` at 10, on a line in between.
    int Scaled(int atOne, int atTen) const;

    // ---- Steps (any thread) ----
    // Names what the check does now: the parent hears it, the watchdog gives it the operation
    // timeout (a step that outlasts it ends the check as hung), and a crash is reported with it.
    void Step(const std::string& what);

    // ---- Findings (any thread) ----
    // One rule broken, with where it broke ("[Play Buffer, block length 7]"). Said again with
    // other numbers or elsewhere, it is counted with the first.
    void Fail(const std::string& finding, const std::string& context = "");
    void Skip(const std::string& reason);
    // The validator's own part failed (its host ran out of memory, its code threw): the check
    // says nothing about the module, and what the module did after it may follow from it.
    void OwnError(const std::string& what);
    // The host's findings about `host` as this check's, each followed by `context` ("[Play
    // Buffer, block length 7]"), then cleared in the host with its trace. True when there were
    // none.
    bool TakeViolations(Instance& host, const std::string& context = "");
    bool Failed() const;
    // A thread of the module is blocked for good (a deadlock): nothing after it can be trusted
    // and nothing can be taken down. Reports the check as failed with `finding` and ends the
    // child; the parent goes on with the next check in a new one.
    [[noreturn]] void Abandon(const std::string& finding);
    // The watchdog's Abandon: nothing when the check has made its report meanwhile.
    void AbandonUnlessReported(const std::string& finding);
    // The check's one report: true for its first claimant only (the check's own end, or an
    // abandon), so that a check that ends as its watchdog fires is reported once. Any thread.
    bool ClaimReport() { return !Reported.exchange(true); }

    // Callbacks that reached no instance because the check itself made an effect the host knows
    // nothing of: they are not the module's fault.
    void ExcuseStrayCallbacks(uint64_t count) { ExcusedStrays += count; }
    uint64_t ExcusedStrayCallbacks() const { return ExcusedStrays; }

    // ---- The module ----
    // Loads the module, or fails with the loader's reason.
    std::unique_ptr<Module> LoadModule();
    // Creates an instance (LoadEffect), or fails; steps are named by `what`.
    std::unique_ptr<Instance> NewInstance(Module& module, const Settings& settings = {}, const std::string& what = "");
    // UnLoadEffect as a step, and the host's findings about the instance.
    void Unload(std::unique_ptr<Instance>& host, const std::string& context = "");

    // ---- Results ----
    void ReportCost(const BlockCost& cost);
    // The check's report so far: the findings in it, the first few of them in full.
    CheckReport Report() const;

private:
    // The report claimed: `finding`, the report to the parent, and the end of the child.
    [[noreturn]] void ReportAndEnd(const std::string& finding);

    const ChildSetup& Setup;
    const std::string CheckName;
    const std::chrono::steady_clock::time_point Began = std::chrono::steady_clock::now();
    Random Rolls;
    uint64_t ExcusedStrays = 0;
    std::atomic<bool> Reported{false};

    // Findings that differ only in their numbers (a block, a pin, a length) are one kind: the
    // first is kept in full and the others counted.
    struct Finding {
        std::string Text;
        std::string Kind;
        size_t Count = 1;
    };
    mutable std::mutex Lock; // guards what follows: findings come from any thread
    std::vector<Finding> Findings;
    size_t Unkept = 0;       // findings of kinds beyond those kept
    std::string SkipReason;
    std::string OwnErrors;
};

// A name of a pin format as a person reads it: "Play Buffer", "Vector Float 32bit", ...
std::string PinFormatName(uint32_t flags);

} // namespace refhost::validate
