#include "JackFixture.h"

namespace jacktest {

void ExpectOnlyXrunDamage(const Played& played, const JackServer& server, uint64_t soundFrames)
{
    const int xruns = server.XrunsOf("");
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
    EXPECT_LE(played.FirstFrame, period * kSlipPeriods * xruns) << Describe(played) << "; " << xruns << " xruns";
}

Outcome RunHost(const refhost::jack::Options& options, refhost::Module* module)
{
    std::ostringstream out, err;
    refhost::cli::Console console{out, err};
    Outcome outcome;
    outcome.Status = module ? refhost::jack::Run(options, *module, console) : refhost::jack::Run(options, console);
    outcome.Out = out.str();
    outcome.Err = err.str();
    return outcome;
}

} // namespace jacktest
