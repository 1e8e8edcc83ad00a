#pragma once

// A test's own JACK server, and the plug-in played into it by the JACK host in-process, on the
// test's thread as its UI thread, with a capture client recording what reaches it.

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "JackHost.h"
#include "JackServer.h"
#include "PlayedCheck.h"
#include "TestClients.h"

namespace jacktest {

struct Outcome {
    int Status = -1;
    std::string Out, Err;
};

// What xruns in the graph may do to a recording: a reader that ran late sees a later period's
// block (a slip), or part of it (a bad period), and misses the periods the server did not run it
// in. None of that without an xrun. `soundFrames`: the frames of sound there are to be, 0 for
// no such check.
void ExpectOnlyXrunDamage(const Played& played, const JackServer& server, uint64_t soundFrames = 0);

// Playing began at the file's first frame: the first sound the recorder heard is frame 0, or,
// where the server counted xruns, a later whole period's (the recorder may have missed the first
// periods, as it misses those a slip shows).
void ExpectPlayedFromTheStart(const Played& played, const JackServer& server);

// The JACK host's run, its words kept. `module` null: the module beside the test.
Outcome RunHost(const refhost::jack::Options& options, refhost::Module* module = nullptr);

// Seconds from the environment variable `name` for a run by hand (0 < S <= 170), else `fallback`.
double SecondsFromEnvironment(const char* name, double fallback);

// The run's summary line ("played ..."), and the longest Process call it reports in microseconds
// (-1 when it says none).
std::string SummaryOf(const Outcome& outcome);
long LongestProcessUs(const std::string& summary);
// The summary's longest HOST_LOCK hold, and how many periods went silent because the lock was held
// (-1 when the summary does not say).
long LongestLockHoldUs(const std::string& summary);
int PeriodsSilentForTheLock(const std::string& summary);

// The xruns the server counted against the plug-in's client ("tessaron") and a do-nothing
// "baseline" client beside it, printed as a line with `what` first. Then the xrun tests' method:
// a client woken but not yet run when the next period began, or any client in a period the
// server's own clock began late, met the machine's scheduling; a client still running, or finished
// too late, met its own work, or the machine took the processor from it while it ran. Of its own
// work the plug-in's client may have no more than the baseline, those late periods and one in ten
// seconds; a block that waited for the disk would make one at every stalled read.
void ExpectNoMoreXrunsThanTheBaseline(const JackServer& server, double seconds, const std::string& what);

class JackTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Server = std::make_unique<JackServer>();
        ASSERT_EQ(Server->Problem(), "");
    }

    // Options that play `file` on this test's server for `seconds`.
    refhost::jack::Options PlayOptions(const std::string& file, double seconds) const
    {
        refhost::jack::Options options;
        options.Setup.Input = file;
        options.Server = Server->Name();
        options.Seconds = seconds;
        return options;
    }

    // Plays into a capture client of two channels that records `recordSeconds`.
    Outcome PlayCaptured(refhost::jack::Options options, double recordSeconds, std::unique_ptr<CaptureClient>& capture)
    {
        capture = std::make_unique<CaptureClient>(Server->Name(), "capture", 2, recordSeconds);
        EXPECT_EQ(capture->Problem(), "");
        options.Connect = capture->InputNames();
        Outcome outcome = RunHost(options);
        capture->Stop();
        return outcome;
    }

    std::unique_ptr<JackServer> Server;
};

} // namespace jacktest
