// The parent's side of a run: picks the seed, writes the sample files, starts a child for the
// checks and starts another after each check the module crashed or hung, and reports.

#include "Validate.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <random>

#include "ChildProcess.h"
#include "Protocol.h"
#include "Report.h"
#include "SampleFiles.h"

namespace refhost::validate {

namespace {

#if defined(_WIN32)
constexpr int kDefaultOperationTimeoutMs = 30000;
#else
constexpr int kDefaultOperationTimeoutMs = 10000;
#endif

double MsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

std::string Joined(const std::vector<std::string>& names)
{
    std::string all;
    for (const std::string& name : names)
        all += (all.empty() ? "" : ",") + name;
    return all;
}

// A line of a sanitizer's or the runtime's report in the child's output: it says what a crash was
// better than its signal does, and a report of a sanitizer that goes on (a data race) is a finding
// of the check it came in.
bool SaysWhatCrashed(const std::string& line)
{
    static const char* const kMarks[] = {"ERROR: AddressSanitizer", "WARNING: ThreadSanitizer", "ERROR: LeakSanitizer",
                                         "runtime error:", "terminate called", "Assertion", "pure virtual"};
    for (const char* mark : kMarks)
        if (line.find(mark) != std::string::npos)
            return true;
    return false;
}

// One child's part of the run. The state of the check in progress, as its messages told it.
struct ChildRun {
    std::string Current;   // the check that began and has not reported
    std::string LastStep;
    std::chrono::steady_clock::time_point Began;
    std::string CrashLine; // the first line of the output that says what crashed
    bool Ended = false;    // END came: every check asked for has run
    bool BeganAny = false;
};

class Parent {
public:
    Parent(const Options& options, std::ostream& err, RunReport& report) : Opts(options), Err(err), Result(report) {}

    void RunAll(std::vector<std::string> remaining, const std::vector<std::string>& args)
    {
        while (!remaining.empty()) {
            std::vector<std::string> childArgs = args;
            childArgs.push_back("checks=" + Joined(remaining));
            std::string error;
            auto child = ChildProcess::Start(childArgs, &error);
            if (!child) {
                for (const std::string& name : remaining)
                    Result.Checks.push_back({name, Outcome::Failed, "the validator cannot start its child: " + error, 0.0});
                return;
            }
            ChildRun run;
            Follow(*child, run, remaining);
            const std::string ending = child->Finish();
            Forward(*child, run);
            if (!run.Current.empty()) {
                std::string reason = "the module crashed";
                if (!ending.empty())
                    reason += ": " + ending;
                if (!run.LastStep.empty())
                    reason += " during: " + run.LastStep;
                if (!run.CrashLine.empty())
                    reason += "; it said: " + run.CrashLine;
                Finished(remaining, {run.Current, Outcome::Failed, reason, MsSince(run.Began)});
            } else if (!run.Ended && !run.BeganAny) {
                // A child that ends before its first check would end the same way again.
                for (const std::string& name : remaining)
                    Result.Checks.push_back({name, Outcome::Failed,
                                             "the validator's child ended before its first check" +
                                                 (ending.empty() ? std::string() : " (" + ending + ")") +
                                                 ": does the executable's main hand " + kChildArgument +
                                                 " to RunChildIfAsked first?",
                                             0.0});
                return;
            }
            if (run.Ended)
                return;
        }
    }

private:
    // Reads the child's messages until it ends or goes silent for longer than any step may take.
    void Follow(ChildProcess& child, ChildRun& run, std::vector<std::string>& remaining)
    {
        const auto patience = std::chrono::milliseconds(std::max(3 * Opts.OperationTimeoutMs, 30000));
        for (;;) {
            std::string line;
            const ChildProcess::Next next = child.NextLine(line, patience);
            Forward(child, run);
            if (next == ChildProcess::Next::Ended)
                return;
            if (next == ChildProcess::Next::Silent) {
                child.Kill();
                if (!run.Current.empty()) {
                    Finished(remaining, {run.Current, Outcome::Failed,
                                         "hung: nothing came from the check for " +
                                             std::to_string(patience.count() / 1000) + " s" +
                                             (run.LastStep.empty() ? std::string() : " during: " + run.LastStep),
                                         MsSince(run.Began)});
                    run.Current.clear();
                }
                return;
            }
            const std::vector<std::string> fields = protocol::Decode(line);
            const std::string& kind = fields[0];
            if (kind == protocol::kBegin && fields.size() >= 2) {
                run.Current = fields[1];
                run.LastStep.clear();
                run.CrashLine.clear();
                run.Began = std::chrono::steady_clock::now();
                run.BeganAny = true;
            } else if (kind == protocol::kStep && fields.size() >= 2) {
                run.LastStep = fields[1];
                if (Opts.Steps)
                    Err << "  " << run.Current << ": " << run.LastStep << "\n";
            } else if (kind == protocol::kResult && fields.size() >= 5) {
                Outcome outcome = fields[2] == "fail" ? Outcome::Failed
                                : fields[2] == "skip" ? Outcome::Skipped
                                                      : Outcome::Passed;
                std::string reason = fields[4];
                Forward(child, run); // what the check wrote before it reported
                if (!run.CrashLine.empty()) {
                    outcome = Outcome::Failed;
                    reason += std::string(reason.empty() ? "" : "; ") + "the child reported: " + run.CrashLine;
                }
                Finished(remaining, {fields[1], outcome, reason, std::atof(fields[3].c_str())});
                run.Current.clear();
                run.CrashLine.clear();
            } else if (kind == protocol::kCost && fields.size() >= 7) {
                BlockCost cost;
                cost.Pin = fields[1];
                cost.BlockLength = std::atoi(fields[2].c_str());
                cost.Blocks = std::atoi(fields[3].c_str());
                cost.MedianUs = std::atof(fields[4].c_str());
                cost.P99Us = std::atof(fields[5].c_str());
                cost.MaxUs = std::atof(fields[6].c_str());
                Result.Cost = cost;
            } else if (TakeLockHolds(fields, Result.LockHold)) {
            } else if (kind == protocol::kEnd) {
                run.Ended = true;
            }
        }
    }

    // The child's own output: passed on unless quiet, and searched for what a crash said.
    void Forward(ChildProcess& child, ChildRun& run)
    {
        for (const std::string& line : child.TakeOutput()) {
            if (!Opts.Quiet)
                Err << "  | " << line << "\n";
            if (run.CrashLine.empty() && !run.Current.empty() && SaysWhatCrashed(line))
                run.CrashLine = line.substr(0, 240);
        }
    }

    void Finished(std::vector<std::string>& remaining, CheckReport report)
    {
        remaining.erase(std::remove(remaining.begin(), remaining.end(), report.Name), remaining.end());
        Result.Checks.push_back(std::move(report));
    }

    const Options& Opts;
    std::ostream& Err;
    RunReport& Result;
};

} // namespace

int Run(const Options& given, std::ostream& out, std::ostream& err)
{
    const auto start = std::chrono::steady_clock::now();
    Options options = given;
    if (options.ModulePath.empty()) {
        err << "validate: no module given\n";
        return 2;
    }
    options.Strictness = std::clamp(options.Strictness, 1, 10);
    if (options.OperationTimeoutMs <= 0)
        options.OperationTimeoutMs = kDefaultOperationTimeoutMs;
    if (options.Seed == 0) {
        std::random_device device;
        options.Seed = (uint64_t(device()) << 32 | device()) ^ uint64_t(start.time_since_epoch().count());
        if (options.Seed == 0)
            options.Seed = 1;
    }
    const std::vector<std::string> all = CheckNames();
    std::vector<std::string> chosen;
    for (const std::string& name : all)
        if (options.Only.empty() || std::find(options.Only.begin(), options.Only.end(), name) != options.Only.end())
            chosen.push_back(name);
    for (const std::string& name : options.Only)
        if (std::find(all.begin(), all.end(), name) == all.end()) {
            err << "validate: no check is named '" << name << "' (the checks: " << Joined(all) << ")\n";
            return 2;
        }

    SampleFiles samples;
    std::string error;
    if (!WriteSampleFiles(options.Seed, samples, &error)) {
        err << "validate: " << error << "\n";
        return 2;
    }
    RunReport report;
    report.Module = options.ModulePath;
    report.Strictness = options.Strictness;
    report.Seed = options.Seed;
    const std::vector<std::string> args = {
        kChildArgument,
        "module=" + options.ModulePath,
        "strictness=" + std::to_string(options.Strictness),
        "seed=" + std::to_string(options.Seed),
        "samples=" + samples.Folder,
        "timeout=" + std::to_string(options.OperationTimeoutMs),
    };
    Parent(options, err, report).RunAll(chosen, args);
    RemoveSampleFiles(samples);

    // In the order of the checks, whatever order the children reported them in.
    std::stable_sort(report.Checks.begin(), report.Checks.end(), [&](const CheckReport& a, const CheckReport& b) {
        return std::find(all.begin(), all.end(), a.Name) < std::find(all.begin(), all.end(), b.Name);
    });
    report.Ms = MsSince(start);
    if (options.Json)
        PrintJson(report, out);
    else
        PrintText(report, options.Quiet, out);
    return report.Passed() ? 0 : 1;
}

} // namespace refhost::validate
