// The parent's side of a run: picks the seed, writes the sample files, starts a child for the
// checks and starts another after each check the module crashed or hung, and reports.

#include "Validate.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <map>
#include <random>
#include <thread>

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
    static const char* const kMarks[] = {"ERROR: AddressSanitizer", "ERROR: ThreadSanitizer", "WARNING: ThreadSanitizer",
                                         "ERROR: LeakSanitizer", "ERROR: UndefinedBehaviorSanitizer", "Sanitizer:DEADLYSIGNAL",
                                         "runtime error:", "terminate called", "Assertion", "pure virtual"};
    for (const char* mark : kMarks)
        if (line.find(mark) != std::string::npos)
            return true;
    return false;
}

// A line the system writes into every process's output under Wine (its loader's notes), not the
// module.
bool IsSystemsNote(const std::string& line)
{
    return line.rfind("wine: ", 0) == 0 || line.find(":fixme:") != std::string::npos;
}

constexpr size_t kForwardedBytes = 64 * 1024; // of the child's output, shown per child
constexpr size_t kOutputShown = 100;          // characters of the first line a module wrote
constexpr auto kSlice = std::chrono::milliseconds(100); // how often a wait looks for an interrupt

// What the module wrote to standard output or error during one check.
struct WrittenOutput {
    uint64_t Bytes = 0;
    std::string First;
};

// One child's part of the run. The state of the check in progress, as its messages told it.
struct ChildRun {
    std::string Current;   // the check that began and has not reported
    std::string LastStep;
    std::chrono::steady_clock::time_point Began;
    std::string CrashLine; // the first line of the output that says what crashed
    bool Ended = false;    // END came: every check asked for has run
    bool BeganAny = false;
    bool ExitCalled = false;   // EXITED came: the module called exit() in the current check
    std::string Unloadable;    // UNLOADABLE came, with the loader's reason
    // The output since the last mark, that of each check whose mark came and whose result has
    // not, and whether the first mark came (what comes before it is the system's).
    WrittenOutput Pending;
    std::map<std::string, WrittenOutput> Marked;
    bool AnyMark = false;
    size_t Forwarded = 0;  // bytes of output shown
    uint64_t Unshown = 0;  // bytes of output beyond them
};

class Parent {
public:
    Parent(const Options& options, std::ostream& err, RunReport& report) : Opts(options), Err(err), Result(report) {}

    void RunAll(std::vector<std::string> remaining, const std::vector<std::string>& args)
    {
        bool first = true;
        while (!remaining.empty()) {
            if (StopAsked()) {
                Result.Interrupted = true;
                return;
            }
            std::vector<std::string> childArgs = args;
            childArgs.push_back("checks=" + Joined(remaining));
            if (first)
                childArgs.push_back("first=1");
            first = false;
            std::string error;
            auto child = ChildProcess::Start(childArgs, &error);
            if (!child) {
                for (const std::string& name : remaining)
                    Result.Checks.push_back({name, Outcome::Error, "the validator cannot start its child: " + error, 0.0});
                return;
            }
            ChildRun run;
            Follow(*child, run, remaining);
            const std::string ending = child->Finish();
            Forward(*child, run);
            if (run.Unshown && !Opts.Quiet)
                Err << "  | (" << run.Unshown << " more bytes of the child's output not shown)\n";
            if (!run.Unloadable.empty()) {
                Result.Unloadable = run.Unloadable;
                return;
            }
            if (Result.Interrupted)
                return;
            if (!run.Current.empty()) {
                std::string reason;
                if (run.ExitCalled || ending == "the module called exit()")
                    reason = "the module called exit(), which ends the host's process";
                else if (run.CrashLine.empty() && (ending.empty() || ending.rfind("it exited with status", 0) == 0))
                    reason = "the module ended the host's process (" + (ending.empty() ? "status 0" : ending.substr(3)) + ")";
                else
                    reason = "the module crashed: " + ending;
                if (!run.LastStep.empty())
                    reason += " during: " + run.LastStep;
                if (!run.CrashLine.empty())
                    reason += "; it said: " + run.CrashLine;
                Finished(remaining, {run.Current, Outcome::Failed, reason, MsSince(run.Began)});
            } else if (!run.Ended && !run.BeganAny) {
                // A child that ends before its first check would end the same way again.
                for (const std::string& name : remaining)
                    Result.Checks.push_back({name, Outcome::Error,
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
    bool StopAsked() const { return Opts.StopRequested && Opts.StopRequested(); }

    // Reads the child's messages until it ends or goes silent for longer than any step may take.
    void Follow(ChildProcess& child, ChildRun& run, std::vector<std::string>& remaining)
    {
        const auto patience = std::chrono::milliseconds(std::max(3 * Opts.OperationTimeoutMs, 30000));
        auto silentSince = std::chrono::steady_clock::now();
        for (;;) {
            std::string line;
            const ChildProcess::Next next = child.NextLine(line, kSlice);
            // The output and the messages come on two streams: a check's beginning is taken before
            // the output that came beside it, so that what a crash at its start says is its own.
            const bool begins = next == ChildProcess::Next::Line && protocol::Decode(line)[0] == protocol::kBegin;
            if (!begins)
                Forward(child, run);
            if (StopAsked()) {
                child.Kill();
                Result.Interrupted = true;
                if (!run.Current.empty()) {
                    Finished(remaining, {run.Current, Outcome::Interrupted,
                                         "interrupted" + (run.LastStep.empty() ? std::string() : " during: " + run.LastStep),
                                         MsSince(run.Began)});
                    run.Current.clear();
                }
                return;
            }
            if (next == ChildProcess::Next::Ended)
                return;
            if (next == ChildProcess::Next::Silent) {
                if (std::chrono::steady_clock::now() - silentSince < patience)
                    continue;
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
            silentSince = std::chrono::steady_clock::now();
            const std::vector<std::string> fields = protocol::Decode(line);
            const std::string& kind = fields[0];
            if (kind == protocol::kBegin && fields.size() >= 2) {
                run.Current = fields[1];
                run.LastStep.clear();
                run.CrashLine.clear();
                run.Began = std::chrono::steady_clock::now();
                run.BeganAny = true;
                Forward(child, run);
            } else if (kind == protocol::kStep && fields.size() >= 2) {
                run.LastStep = fields[1];
                if (Opts.Steps)
                    Err << "  " << run.Current << ": " << run.LastStep << "\n";
            } else if (kind == protocol::kResult && fields.size() >= 5) {
                Outcome outcome = fields[2] == "fail"  ? Outcome::Failed
                                : fields[2] == "skip"  ? Outcome::Skipped
                                : fields[2] == "error" ? Outcome::Error
                                                       : Outcome::Passed;
                std::string reason = fields[4];
                const WrittenOutput written = OutputOf(child, run, fields[1]);
                auto add = [&](const std::string& finding) {
                    if (outcome != Outcome::Error)
                        outcome = Outcome::Failed;
                    reason += (reason.empty() || outcome == Outcome::Skipped ? "" : "; ") + finding;
                };
                if (outcome == Outcome::Skipped && (!run.CrashLine.empty() || written.Bytes))
                    reason.clear();
                if (!run.CrashLine.empty())
                    add("the child reported: " + run.CrashLine);
                else if (written.Bytes)
                    add("output to standard output or error: the module wrote " + std::to_string(written.Bytes) +
                        " bytes, where a host has no console to give it (the first: \"" + written.First + "\")");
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
            } else if (kind == protocol::kExited) {
                run.ExitCalled = true;
            } else if (kind == protocol::kUnloadable && fields.size() >= 2) {
                run.Unloadable = fields[1];
                run.Current.clear();
            } else if (kind == protocol::kEnd) {
                // Done, even where something the module started still holds the channel open.
                run.Ended = true;
                return;
            }
        }
    }

    // What the module wrote during check `name`: the child marks the end of it on its output
    // before it reports, and the mark is waited for a little, never for good.
    WrittenOutput OutputOf(ChildProcess& child, ChildRun& run, const std::string& name)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        for (;;) {
            Forward(child, run);
            if (run.Marked.count(name) || child.OutputEnded() || std::chrono::steady_clock::now() > deadline)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        const auto found = run.Marked.find(name);
        if (found == run.Marked.end())
            return run.Pending;
        const WrittenOutput written = found->second;
        run.Marked.erase(found);
        return written;
    }

    // The child's own output: shown unless quiet (the first of it), searched for what a crash
    // said, and counted for the check it came in, up to the mark that ends the check's part.
    void Forward(ChildProcess& child, ChildRun& run)
    {
        for (std::string line : child.TakeOutput()) {
            // A piece of a long line, or the last of the output, comes without its end.
            bool ended = !line.empty() && line.back() == '\n';
            if (ended)
                line.pop_back();
            // The mark ends a line of its own, or one the module left without its end.
            const size_t mark = line.find(protocol::kOutputMark);
            std::string markedName;
            if (mark != std::string::npos) {
                markedName = line.substr(mark + std::string(protocol::kOutputMark).size());
                line.erase(mark);
                ended = false;
            }
            if (mark == std::string::npos || !line.empty())
                Take(run, line, ended);
            if (mark != std::string::npos) {
                run.AnyMark = true;
                if (!markedName.empty())
                    run.Marked[markedName] = run.Pending;
                run.Pending = {};
            }
        }
    }

    // One line of the child's output.
    void Take(ChildRun& run, const std::string& line, bool ended)
    {
        if (!Opts.Quiet) {
            if (run.Forwarded < kForwardedBytes) {
                const std::string shown = line.substr(0, kForwardedBytes - run.Forwarded);
                Err << "  | " << shown << "\n";
                run.Forwarded += shown.size() + 1;
                run.Unshown += line.size() - shown.size();
            } else {
                run.Unshown += line.size() + 1;
            }
        }
        const bool crashSays = SaysWhatCrashed(line);
        if (run.CrashLine.empty() && !run.Current.empty() && crashSays)
            run.CrashLine = line.substr(0, 240);
        if (!crashSays && !IsSystemsNote(line) && run.AnyMark) {
            if (run.Pending.Bytes == 0)
                run.Pending.First = line.substr(0, kOutputShown) + (line.size() > kOutputShown ? "..." : "");
            run.Pending.Bytes += line.size() + (ended ? 1 : 0);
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
        return kRunUsage;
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
            return kRunUsage;
        }

    SampleFiles samples;
    std::string error;
    if (!WriteSampleFiles(options.Seed, samples, &error)) {
        err << "validate: " << error << "\n";
        return kRunOwnError;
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
    report.Total = int(chosen.size());
    Parent(options, err, report).RunAll(chosen, args);
    RemoveSampleFiles(samples);
    if (!report.Unloadable.empty())
        report.Checks.clear();

    // In the order of the checks, whatever order the children reported them in.
    std::stable_sort(report.Checks.begin(), report.Checks.end(), [&](const CheckReport& a, const CheckReport& b) {
        return std::find(all.begin(), all.end(), a.Name) < std::find(all.begin(), all.end(), b.Name);
    });
    report.Ms = MsSince(start);
    if (options.Json)
        PrintJson(report, out);
    else
        PrintText(report, options.Quiet, out);
    return report.Status();
}

} // namespace refhost::validate
