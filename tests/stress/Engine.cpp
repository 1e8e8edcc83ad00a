#include "Engine.h"

#include <climits>

namespace stress {

namespace {

// A run ends after this long, and the next begins at once. Between two blocks of a run the
// processing thread takes the host's lock again before a thread that waits in the reference
// host's own calls (PinRecord, SetPins, Start, its answer to HOST_GET_PIN_FORMAT, ...) can have
// it: only the effect's HOST_LOCK lets waiters in. With long blocks (pins of 999 999 elements)
// those threads would wait for good. Between two runs no block runs for a moment.
constexpr int64_t kRunSliceMs = 20;

} // namespace

void Engine::Run()
{
    for (;;) {
        {
            std::unique_lock<std::mutex> hold(Lock);
            Changed.wait(hold, [&] { return Finished || !Held; });
            if (Finished)
                return;
            RunActive = true;
            EndRun = false;
        }
        refhost::ProcessOptions options;
        const int64_t runStarted = Heartbeat::NowMs();
        options.AfterBlock = [this, runStarted](int) {
            ++Tallies.Blocks;
            Beat.Mark();
            return !EndRun.load(std::memory_order_relaxed) && Heartbeat::NowMs() - runStarted < kRunSliceMs;
        };
        Beat.Begin("Process, or the host's lock between blocks");
        // The run's end comes from EndRun; WaitProcessing pumps this thread's windows, of which
        // it has none.
        Host.BeginProcessing(INT_MAX, options);
        Host.WaitProcessing();
        Beat.End();
        {
            std::lock_guard<std::mutex> hold(Lock);
            RunActive = false;
        }
        Changed.notify_all();
    }
}

void Engine::Hold()
{
    std::unique_lock<std::mutex> hold(Lock);
    Held = true;
    EndRun = true;
    Changed.wait(hold, [&] { return !RunActive; });
}

void Engine::Release()
{
    {
        std::lock_guard<std::mutex> hold(Lock);
        Held = false;
    }
    Changed.notify_all();
}

void Engine::Finish()
{
    {
        std::lock_guard<std::mutex> hold(Lock);
        Finished = true;
        EndRun = true;
    }
    Changed.notify_all();
}

} // namespace stress
