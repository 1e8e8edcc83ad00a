// The module's own threads: each runs its body once, however many are started and finish at
// once, and starting one from a thread of the module works as from any other.

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

#include "platform/ModuleThread.h"
#include "support/Watchdog.h"

namespace platformtest {
namespace {

// Counts the bodies that ran, and lets a test wait for a number of them.
struct Runs {
    std::mutex Lock;
    std::condition_variable Changed;
    int Count = 0;
    std::atomic<int> FailedStarts{0}; // of threads started by module threads

    void Add()
    {
        std::lock_guard<std::mutex> hold(Lock);
        ++Count;
        Changed.notify_all();
    }
    void WaitFor(int count)
    {
        std::unique_lock<std::mutex> hold(Lock);
        Changed.wait(hold, [&] { return Count >= count; });
    }
};

void CountRun(void* context)
{
    static_cast<Runs*>(context)->Add();
}

TEST(ModuleThread, RunsItsBodyWithItsContext)
{
    testsupport::Watchdog watchdog("a module thread's body");
    Runs runs;
    ASSERT_TRUE(platform::StartModuleThread(&CountRun, &runs));
    runs.WaitFor(1);
    EXPECT_EQ(runs.Count, 1);
    EXPECT_FALSE(platform::StartModuleThread(nullptr, &runs));
}

// Many threads, some starting others, most of them finished by the time the next starts: every
// body runs exactly once, and the finished ones are let go of on the way.
void StartTwoMore(void* context)
{
    Runs& runs = *static_cast<Runs*>(context);
    for (int i = 0; i < 2; ++i) {
        if (!platform::StartModuleThread(&CountRun, &runs))
            runs.FailedStarts.fetch_add(1);
    }
    runs.Add();
}

TEST(ModuleThread, ManyStartAndFinish)
{
    testsupport::Watchdog watchdog("many module threads");
    Runs runs;
    const int kDirect = 200;
    for (int i = 0; i < kDirect; ++i)
        ASSERT_TRUE(platform::StartModuleThread(i % 10 == 0 ? &StartTwoMore : &CountRun, &runs)) << i;
    const int expected = kDirect + 2 * (kDirect / 10);
    runs.WaitFor(expected); // a start that failed shows as a hang, named by the watchdog
    EXPECT_EQ(runs.FailedStarts.load(), 0);
    std::lock_guard<std::mutex> hold(runs.Lock);
    EXPECT_EQ(runs.Count, expected);
}

} // namespace
} // namespace platformtest
