/*
 * Runs the JACK host in-process, takes figures out of the text it prints, and judges recordings by
 * the xruns the server counted. RunHost collects the output, SummaryOf cuts the summary from it,
 * and the three readers after it search that text by pattern, so the patterns must change together
 * with the host's wording. The two checks on a recording scale their tolerance with the xruns of
 * all clients.
 */
#include "JackFixture.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <regex>

namespace jacktest {

double SecondsFromEnvironment(const char* name, double fallback)
{
    // Text that is no number becomes 0, so it ends in the fallback just as an unset variable, a
    // negative value or 171 does.
    const char* text = std::getenv(name);
    const double value = text ? std::atof(text) : 0.0;
    return value > 0 && value <= 170 ? value : fallback;
}

std::string SummaryOf(const Outcome& outcome)
{
    // Searches from the end, so an earlier "played " in the output is passed over.
    const size_t at = outcome.Out.rfind("played ");
    return at == std::string::npos ? std::string() : outcome.Out.substr(at);
}

long LongestProcessUs(const std::string& summary)
{
    std::smatch longest;
    if (!std::regex_search(summary, longest, std::regex("longest Process ([0-9]+) us")))
        return -1;
    return std::stol(longest[1]);
}

long LongestLockHoldUs(const std::string& summary)
{
    std::smatch longest;
    if (!std::regex_search(summary, longest, std::regex("longest HOST_LOCK hold ([0-9]+) us")))
        return -1;
    return std::stol(longest[1]);
}

int PeriodsSilentForTheLock(const std::string& summary)
{
    std::smatch silent;
    if (!std::regex_search(summary, silent, std::regex("\\(([0-9]+) with the host's lock taken")))
        return -1;
    return std::stoi(silent[1]);
}

void ExpectNoMoreXrunsThanTheBaseline(const JackServer& server, double seconds, const std::string& what)
{
    const int ours = server.XrunsOf("tessaron"), ourWork = server.WorkXrunsOf("tessaron");
    const int theirs = server.XrunsOf("baseline"), theirWork = server.WorkXrunsOf("baseline");
    const int lateClock = server.LateClockPeriods();
    std::printf("%s, %s server: xruns against tessaron %d (%d of its work), against the baseline %d (%d), against "
                "the capture %d; %d periods the server's clock began late\n",
                what.c_str(), server.Realtime() ? "real-time" : "non-real-time", ours, ourWork, theirs, theirWork,
                server.XrunsOf("capture"), lateClock);
    // One xrun is forgiven for each ten seconds begun: 10 s allows 1, 10.5 s allows 2.
    const int taken = int(std::ceil(seconds / 10));
    EXPECT_LE(ourWork, theirWork + lateClock + taken) << server.Log();
}

void ExpectOnlyXrunDamage(const Played& played, const JackServer& server, uint64_t soundFrames)
{
    const int xruns = server.XrunsOf("");
    // Each xrun accounts for at most two damaged places; with none counted, a single slip or bad
    // period fails.
    EXPECT_LE(played.Slips + played.BadPeriods, 2 * xruns) << Describe(played) << "; " << xruns << " xruns";
    if (soundFrames) {
        const double periods = double(played.PeriodLengths.empty() ? 64 : played.PeriodLengths[0]);
        EXPECT_NEAR(double(played.SoundFrames), double(soundFrames), periods * kSlipPeriods * xruns)
            << Describe(played) << "; " << xruns << " xruns";
    }
}

void ExpectPlayedFromTheStart(const Played& played, const JackServer& server)
{
    const int xruns = server.XrunsOf("");
    const int64_t period = played.PeriodLengths.empty() ? 64 : int64_t(played.PeriodLengths[0]);
    EXPECT_GE(played.FirstFrame, 0) << Describe(played);
    EXPECT_EQ(played.FirstFrame % period, 0) << Describe(played);
    // Without xruns this limit is 0, which together with the first check demands frame 0 exactly.
    EXPECT_LE(played.FirstFrame, period * kSlipPeriods * xruns) << Describe(played) << "; " << xruns << " xruns";
}

Outcome RunHost(const refhost::jack::Options& options, refhost::Module* module)
{
    std::ostringstream out, err;
    refhost::cli::Console console{out, err};
    Outcome outcome;
    // The console writes into the two local streams, so their text is copied out only after the
    // run has returned.
    outcome.Status = module ? refhost::jack::Run(options, *module, console) : refhost::jack::Run(options, console);
    outcome.Out = out.str();
    outcome.Err = err.str();
    return outcome;
}

} // namespace jacktest
