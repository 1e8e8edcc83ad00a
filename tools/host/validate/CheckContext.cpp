/*
 * Carries a check from its steps to its report. Step tells the parent what is about to happen and
 * then arms the watchdog; findings from any thread are grouped under one lock, and Report turns
 * them into an outcome. A module from LoadModule yields instances through NewInstance, and Unload
 * collects the host's findings before it destroys one. When a thread hangs, the two abandon
 * methods end the process early, and ClaimReport settles which thread may send the result.
 */
#include "CheckContext.h"

#include <cstdlib>
#include <thread>

#include "AllocationCounter.h"
#include "Child.h"
#include "Protocol.h"

namespace refhost::validate {

namespace {

// Bounds the memory a check can use when its findings keep differing in more than their numbers.
constexpr size_t kFindingsKept = 24;
constexpr size_t kFindingsShown = 6;

uint64_t NameHash(const std::string& name)
{
    // The hash depends on the name's bytes alone, so the same seed and check name give the same
    // dice in every child process.
    uint64_t hash = 1469598103934665603ull; // FNV-1a
    for (unsigned char c : name)
        hash = (hash ^ c) * 1099511628211ull;
    return hash;
}

} // namespace

CheckContext::CheckContext(const ChildSetup& setup, std::string name)
    : Setup(setup), CheckName(std::move(name)), Rolls(setup.Seed ^ NameHash(CheckName))
{
}

int CheckContext::Scaled(int atOne, int atTen) const
{
    // Clamped to 1..10, so the result stays between the two ends. The division truncates:
    // Scaled(10, 100) at strictness 5 is 10 + 90 * 4 / 9 = 50, and Scaled(1, 4) there is 1 + 12 /
    // 9 = 2.
    const int level = Setup.Strictness < 1 ? 1 : Setup.Strictness > 10 ? 10 : Setup.Strictness;
    return atOne + (atTen - atOne) * (level - 1) / 9;
}

void CheckContext::Step(const std::string& what)
{
    // Sent before the step begins, so the parent already knows its name if the module crashes in
    // it.
    child::Send({protocol::kStep, what});
    child::Watch(*this, what, Setup.OperationTimeout);
}

void CheckContext::Fail(const std::string& finding, const std::string& context)
{
    // Each run of digits becomes one '#': "block 128 of 7" and "block 64 of 12" are both "block #
    // of #". The context is left out of the kind, so the same finding elsewhere counts with the
    // first.
    std::string kind;
    for (char c : finding)
        if (!(c >= '0' && c <= '9'))
            kind += c;
        else if (kind.empty() || kind.back() != '#')
            kind += '#';
    std::lock_guard<std::mutex> guard(Lock);
    for (Finding& known : Findings)
        if (known.Kind == kind) {
            ++known.Count;
            return;
        }
    // Beyond the limit the kind is not stored, so each repeat of such a finding adds to Unkept
    // again.
    if (Findings.size() < kFindingsKept)
        Findings.push_back({context.empty() ? finding : finding + " " + context, kind, 1});
    else
        ++Unkept;
}

void CheckContext::Skip(const std::string& reason)
{
    std::lock_guard<std::mutex> guard(Lock);
    SkipReason = reason;
}

void CheckContext::OwnError(const std::string& what)
{
    std::lock_guard<std::mutex> guard(Lock);
    OwnErrors += (OwnErrors.empty() ? "" : "; ") + what;
}

bool CheckContext::Failed() const
{
    std::lock_guard<std::mutex> guard(Lock);
    return !Findings.empty();
}

bool CheckContext::TakeViolations(Instance& host, const std::string& context)
{
    // A copy, since the host's own list is cleared before these are recorded.
    const std::vector<std::string> found = host.Violations();
    host.ClearViolations();
    // What the trace held up to here is judged: a long check keeps only what came since.
    host.ClearTrace();
    for (const std::string& violation : found)
        Fail(violation, context);
    return found.empty();
}

namespace {
// Another thread has claimed the report and ends the process: this one waits for that.
[[noreturn]] void WaitForTheEnd()
{
    for (;;)
        std::this_thread::sleep_for(std::chrono::seconds(1));
}
} // namespace

void CheckContext::Abandon(const std::string& finding)
{
    // The loser may neither return nor exit: returning would resume a check that cannot go on, and
    // exiting could cut off the report being sent.
    if (!ClaimReport())
        WaitForTheEnd();
    ReportAndEnd(finding);
}

void CheckContext::AbandonUnlessReported(const std::string& finding)
{
    if (ClaimReport())
        ReportAndEnd(finding);
}

void CheckContext::ReportAndEnd(const std::string& finding)
{
    // Recorded first, because SendResult builds the report from the findings. _Exit runs no
    // destructors or atexit handlers, which could block on the hung thread or report an exit()
    // call.
    Fail(finding);
    child::Unwatch();
    child::SendResult(*this);
    std::_Exit(0);
}

std::unique_ptr<Module> CheckContext::LoadModule()
{
    Step("loading the module");
    std::string error;
    auto module = Module::Load(Setup.ModulePath, &error);
    // Shared by all checks in this child: after one successful load, a later failure is an
    // ordinary finding of its check.
    static bool loadedOnce = false;
    if (!module && Setup.FirstOfRun && !loadedOnce) {
        // Not once loaded: no check can run, and the run says so once.
        child::Send({protocol::kUnloadable, error});
        std::_Exit(0);
    }
    if (!module)
        Fail("the module does not load: " + error);
    loadedOnce = loadedOnce || module != nullptr;
    if (module)
        allocations::HookModule(module->NativeHandle());
    return module;
}

std::unique_ptr<Instance> CheckContext::NewInstance(Module& module, const Settings& settings, const std::string& what)
{
    Step("LoadEffect" + (what.empty() ? std::string() : " (" + what + ")"));
    std::string error;
    auto host = Instance::Create(module, settings, &error);
    if (!host)
        Fail(error + (what.empty() ? std::string() : " (" + what + ")"));
    return host;
}

void CheckContext::Unload(std::unique_ptr<Instance>& host, const std::string& context)
{
    // Nothing to do for an instance that was never created, so a failed NewInstance needs no test
    // before this.
    if (!host)
        return;
    Step("UnLoadEffect" + (context.empty() ? std::string() : " " + context));
    host->Unload();
    // Messages still queued after the unload are handled while the host exists, so violations they
    // cause are taken too.
    host->PumpUI();
    TakeViolations(*host, context);
    host.reset();
}

void CheckContext::ReportCost(const BlockCost& cost)
{
    auto number = [](double value) { return std::to_string(value); };
    child::Send({protocol::kCost, cost.Pin, std::to_string(cost.BlockLength), std::to_string(cost.Blocks),
                 number(cost.MedianUs), number(cost.P99Us), number(cost.MaxUs)});
}

CheckReport CheckContext::Report() const
{
    std::lock_guard<std::mutex> guard(Lock);
    CheckReport report;
    report.Name = CheckName;
    report.Ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - Began).count();
    // The validator's own error outranks findings, and findings outrank a skip; with none of them
    // the report keeps its default result.
    if (!OwnErrors.empty()) {
        report.Result = Outcome::Error;
        report.Reason = "the validator's own error, not the module's: " + OwnErrors;
        if (!Findings.empty())
            report.Reason += "; what the module did after it may follow from it: " + Findings.front().Text;
    } else if (!Findings.empty()) {
        report.Result = Outcome::Failed;
        for (size_t i = 0; i < Findings.size() && i < kFindingsShown; ++i) {
            report.Reason += (i ? "; " : "") + Findings[i].Text;
            if (Findings[i].Count > 1)
                report.Reason += " (and " + std::to_string(Findings[i].Count - 1) + " more like it)";
        }
        // With 24 kinds kept and 3 findings unkept, 6 are shown and 24 + 3 - 6 = 21 are counted
        // here.
        const size_t more = Findings.size() + Unkept - std::min(Findings.size(), kFindingsShown);
        if (more)
            report.Reason += " (and " + std::to_string(more) + " findings of other kinds)";
    } else if (!SkipReason.empty()) {
        report.Result = Outcome::Skipped;
        report.Reason = SkipReason;
    }
    return report;
}

std::string PinFormatName(uint32_t flags)
{
    const uint32_t kind = flags & PIN_KIND_MASK;
    std::string name = kind == PIN_PLAY_BUFFER ? "Play Buffer"
                     : kind == PIN_VECTOR      ? "Vector"
                     : kind == PIN_SCALAR      ? "Scalar"
                                               : "kind " + std::to_string(kind);
    const uint32_t type = flags & PIN_TYPE_MASK;
    // No type bits leaves the kind alone; several at once match no single type and are printed as
    // a number.
    if (type)
        name += type == PIN_INT8      ? " Integer 8bit"
              : type == PIN_INT16     ? " Integer 16bit"
              : type == PIN_INT32     ? " Integer 32bit"
              : type == PIN_FLOAT32   ? " Float 32bit"
              : type == PIN_FLOAT64   ? " Double 64bit"
                                      : " types " + std::to_string(type);
    return name;
}

} // namespace refhost::validate
