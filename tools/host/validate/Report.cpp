/*
 * Turns the results of a run into an exit status, a text for a person and a JSON object for a
 * program. Status holds the one rule for the verdict; Passed and both printers go through it, so
 * the text, the JSON and the exit status agree. Nothing here changes the report.
 */
#include "Report.h"

#include <algorithm>
#include <cstdio>

#include "JsonString.h"

namespace refhost::validate {

namespace {

// Rounds to the given number of decimals: 1234.56 gives "1235" with 0 and "1234.6" with 1.
std::string Fixed(double value, int decimals)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

const char* Label(Outcome outcome)
{
    switch (outcome) {
    case Outcome::Passed: return "PASS";
    case Outcome::Failed: return "FAIL";
    case Outcome::Error: return "ERROR";
    case Outcome::Interrupted: return "INTERRUPTED";
    default: return "SKIP";
    }
}

const char* Word(Outcome outcome)
{
    switch (outcome) {
    case Outcome::Passed: return "pass";
    case Outcome::Failed: return "fail";
    case Outcome::Error: return "error";
    case Outcome::Interrupted: return "interrupted";
    default: return "skip";
    }
}

} // namespace

bool RunReport::Passed() const
{
    return Status() == kRunPassed;
}

// The causes are ranked. An unloadable module or an interrupt gives 1 even when a check has
// already failed; then one check with the validator's own error gives 4, wherever it stands in the
// list; then a failed check gives 3. Skipped checks do not count against the run, so a run of
// nothing but skips passes.
int RunReport::Status() const
{
    if (!Unloadable.empty() || Interrupted)
        return kRunNotRun;
    bool broken = false;
    for (const CheckReport& check : Checks) {
        if (check.Result == Outcome::Error)
            return kRunOwnError; // what else the run found may follow from it
        broken = broken || check.Result == Outcome::Failed;
    }
    return broken ? kRunRuleBroken : kRunPassed;
}

void PrintText(const RunReport& report, bool quiet, std::ostream& out)
{
    // No check has a result in this case, so the summary with its counts is left out, even when
    // not quiet.
    if (!report.Unloadable.empty()) {
        out << "FAILED: " << report.Module << ": the module cannot be loaded: " << report.Unloadable
            << "; no check ran\n";
        return;
    }
    int failed = 0, skipped = 0, errors = 0, interrupted = 0;
    for (const CheckReport& check : report.Checks) {
        // Each comparison adds 1 or 0.
        failed += check.Result == Outcome::Failed;
        skipped += check.Result == Outcome::Skipped;
        errors += check.Result == Outcome::Error;
        interrupted += check.Result == Outcome::Interrupted;
        // Quiet still shows errors and the interrupted check, not only failures.
        if (quiet && (check.Result == Outcome::Passed || check.Result == Outcome::Skipped))
            continue;
        out << Label(check.Result) << "  " << check.Name << " (" << Fixed(check.Ms, 0) << " ms)";
        if (!check.Reason.empty())
            out << ": " << check.Reason;
        out << "\n";
    }
    if (report.Cost && !quiet) {
        const BlockCost& cost = *report.Cost;
        out << "block cost (" << cost.Pin << ", block length " << cost.BlockLength << ", " << cost.Blocks
            << " blocks): median " << Fixed(cost.MedianUs, 1) << " us, p99 " << Fixed(cost.P99Us, 1) << " us, max "
            << Fixed(cost.MaxUs, 1) << " us\n";
    }
    if (report.LockHold && !quiet)
        out << LockHoldText(*report.LockHold) << "\n";
    // Counts the checks asked for less the skipped ones, including those an interrupt kept from
    // starting. With a Total of 10 and 7 reports, of which 1 skipped, 1 failed and 1 interrupted,
    // this is 9 and `passed` is 7 - 3 = 4, printed as "4 of 9".
    const size_t ran = size_t(std::max<int>(report.Total, int(report.Checks.size())) - skipped);
    const size_t passed = report.Checks.size() - size_t(skipped + failed + errors + interrupted);
    // Interrupted is tested first because Status answers kRunNotRun for it, which would otherwise
    // read as FAILED.
    const char* verdict = report.Interrupted          ? "INTERRUPTED"
                        : report.Status() == kRunOwnError ? "VALIDATOR ERROR"
                        : report.Passed()             ? "passed"
                                                      : "FAILED";
    out << verdict << ": " << report.Module << ": " << passed << " of " << ran << " checks passed";
    if (skipped)
        out << ", " << skipped << " skipped";
    if (errors)
        out << ", " << errors << " not judged for the validator's own error";
    // Total less the reports: in the example above 9 - 7 + 1 = 3. The check that was stopped
    // midway has a report and is not among them. The subtraction may wrap below zero when checks
    // were skipped, but adding `skipped` back brings the unsigned result right again.
    if (report.Interrupted)
        out << ", " << ran - report.Checks.size() + size_t(skipped) << " not run";
    out << " at strictness " << report.Strictness << " in " << Fixed(report.Ms / 1000.0, 1) << " s (seed "
        << report.Seed << "; --seed " << report.Seed << " replays it)\n";
}

// Writes every key in each case, with null for an absent block cost, lock hold or load failure, so
// a reader need not test for missing keys. An unloadable module takes this same path.
void PrintJson(const RunReport& report, std::ostream& out)
{
    out << "{\"module\":" << JsonString(report.Module) << ",\"strictness\":" << report.Strictness
        << ",\"seed\":" << report.Seed << ",\"passed\":" << (report.Passed() ? "true" : "false")
        << ",\"exit\":" << report.Status() << ",\"interrupted\":" << (report.Interrupted ? "true" : "false")
        << ",\"unloadable\":" << (report.Unloadable.empty() ? std::string("null") : JsonString(report.Unloadable))
        << ",\"checks\":[";
    for (size_t i = 0; i < report.Checks.size(); ++i) {
        const CheckReport& check = report.Checks[i];
        // A skip counts as passed here, as it does in Status; the "skipped" key tells the two
        // apart.
        const bool passed = check.Result == Outcome::Passed || check.Result == Outcome::Skipped;
        out << (i ? "," : "") << "{\"name\":" << JsonString(check.Name) << ",\"outcome\":\"" << Word(check.Result) << "\""
            << ",\"passed\":" << (passed ? "true" : "false")
            << ",\"skipped\":" << (check.Result == Outcome::Skipped ? "true" : "false")
            << ",\"reason\":" << JsonString(check.Reason) << ",\"ms\":" << Fixed(check.Ms, 1) << "}";
    }
    out << "],\"block_cost\":";
    if (report.Cost) {
        const BlockCost& cost = *report.Cost;
        out << "{\"pin\":" << JsonString(cost.Pin) << ",\"block_length\":" << cost.BlockLength
            << ",\"blocks\":" << cost.Blocks << ",\"median_us\":" << Fixed(cost.MedianUs, 2)
            << ",\"p99_us\":" << Fixed(cost.P99Us, 2) << ",\"max_us\":" << Fixed(cost.MaxUs, 2) << "}";
    } else {
        out << "null";
    }
    out << ",\"lock_hold\":";
    if (const auto& lock = report.LockHold)
        out << "{\"longest_ns\":" << lock->LongestNs << ",\"operation\":" << JsonString(lock->Operation)
            << ",\"thread\":" << JsonString(lock->Thread) << ",\"check\":" << JsonString(lock->Check)
            << ",\"holds\":" << lock->Holds << "}";
    else
        out << "null";
    out << ",\"ms\":" << Fixed(report.Ms, 1) << "}\n";
}

} // namespace refhost::validate
