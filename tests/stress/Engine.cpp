#include "Engine.h"

#include <climits>

namespace stress {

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
        options.AfterBlock = [this](int) {
            ++Tallies.Blocks;
            Beat.Mark();
            return !EndRun.load(std::memory_order_relaxed);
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
