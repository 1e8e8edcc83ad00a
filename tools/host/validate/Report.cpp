#include "Report.h"

#include <cstdio>

namespace refhost::validate {

namespace {

std::string Fixed(double value, int decimals)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

std::string JsonText(const std::string& text)
{
    std::string out = "\"";
    for (unsigned char c : text) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            // The module's texts may carry any byte: those outside ASCII go as the characters of
            // their values, so that the object stays valid UTF-8 whatever came.
            if (c < 0x20 || c >= 0x80) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
                out += escaped;
            } else {
                out += char(c);
            }
        }
    }
    return out + "\"";
}

const char* Label(Outcome outcome)
{
    switch (outcome) {
    case Outcome::Passed: return "PASS";
    case Outcome::Failed: return "FAIL";
    default: return "SKIP";
    }
}

} // namespace

bool RunReport::Passed() const
{
    for (const CheckReport& check : Checks)
        if (check.Result == Outcome::Failed)
            return false;
    return true;
}

void PrintText(const RunReport& report, bool quiet, std::ostream& out)
{
    int failed = 0, skipped = 0;
    for (const CheckReport& check : report.Checks) {
        failed += check.Result == Outcome::Failed;
        skipped += check.Result == Outcome::Skipped;
        if (quiet && check.Result != Outcome::Failed)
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
    const size_t ran = report.Checks.size() - size_t(skipped);
    out << (report.Passed() ? "passed" : "FAILED") << ": " << report.Module << ": " << ran - size_t(failed) << " of "
        << ran << " checks passed";
    if (skipped)
        out << ", " << skipped << " skipped";
    out << " at strictness " << report.Strictness << " in " << Fixed(report.Ms / 1000.0, 1) << " s (seed "
        << report.Seed << "; --seed " << report.Seed << " replays it)\n";
}

void PrintJson(const RunReport& report, std::ostream& out)
{
    out << "{\"module\":" << JsonText(report.Module) << ",\"strictness\":" << report.Strictness
        << ",\"seed\":" << report.Seed << ",\"passed\":" << (report.Passed() ? "true" : "false") << ",\"checks\":[";
    for (size_t i = 0; i < report.Checks.size(); ++i) {
        const CheckReport& check = report.Checks[i];
        out << (i ? "," : "") << "{\"name\":" << JsonText(check.Name)
            << ",\"passed\":" << (check.Result != Outcome::Failed ? "true" : "false")
            << ",\"skipped\":" << (check.Result == Outcome::Skipped ? "true" : "false")
            << ",\"reason\":" << JsonText(check.Reason) << ",\"ms\":" << Fixed(check.Ms, 1) << "}";
    }
    out << "],\"block_cost\":";
    if (report.Cost) {
        const BlockCost& cost = *report.Cost;
        out << "{\"pin\":" << JsonText(cost.Pin) << ",\"block_length\":" << cost.BlockLength
            << ",\"blocks\":" << cost.Blocks << ",\"median_us\":" << Fixed(cost.MedianUs, 2)
            << ",\"p99_us\":" << Fixed(cost.P99Us, 2) << ",\"max_us\":" << Fixed(cost.MaxUs, 2) << "}";
    } else {
        out << "null";
    }
    out << ",\"lock_hold\":";
    if (const auto& lock = report.LockHold)
        out << "{\"longest_ns\":" << lock->LongestNs << ",\"operation\":" << JsonText(lock->Operation)
            << ",\"thread\":" << JsonText(lock->Thread) << ",\"check\":" << JsonText(lock->Check)
            << ",\"holds\":" << lock->Holds << "}";
    else
        out << "null";
    out << ",\"ms\":" << Fixed(report.Ms, 1) << "}\n";
}

} // namespace refhost::validate
