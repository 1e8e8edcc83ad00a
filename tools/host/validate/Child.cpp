// The child process: the checks its arguments name, one after the other on this thread (the
// host's UI thread for every instance they make), each reported to the parent, and the watchdog
// that ends a step which outlasts its limit.

#include "Child.h"

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <new>
#include <thread>

#include "CheckContext.h"
#include "ChildProcess.h"
#include "Checks.h"
#include "Protocol.h"
#include "Validate.h"

namespace refhost::validate {

namespace child {

namespace {

// The watchdog's state; guarded by its lock but for the operation, which the check's thread
// sets at every call into the module without a lock.
struct Watchdog {
    std::mutex Lock;
    std::condition_variable Changed;
    CheckContext* Check = nullptr;
    std::string Step;
    std::chrono::steady_clock::time_point Deadline;
    std::chrono::milliseconds Limit{0};
    bool Started = false;
    std::atomic<const char*> Operation{""}; // the host's operation the check's thread is in
};

// Never destroyed: a module that ends the process while the watchdog runs must not find it gone.
Watchdog& Dog()
{
    static Watchdog* const dog = new Watchdog;
    return *dog;
}

thread_local bool IsCheckThread = false;

// The reference host's operations on the check's thread, as they begin and end: a hang is named
// by the call that did not return, not only by the step it came in.
void OnOperation(const char* operation)
{
    if (IsCheckThread)
        Dog().Operation.store(operation, std::memory_order_relaxed);
}

// What hung: the step, or the module's call inside it when the step does not name it. The
// message loop is left out: it runs between the host thread's calls that the step names.
std::string WhatHung(const std::string& step, const char* operation)
{
    const std::string call = operation ? operation : "";
    if (call.empty() || call == "PumpMessages" || step.find(call) != std::string::npos)
        return step;
    return call + " (during: " + step + ")";
}

// The watchdog's thread: a check whose step outlasts its limit is abandoned there, from this
// thread, since the check's own thread is the one that hangs.
void WatchForEver()
{
    Watchdog& dog = Dog();
    std::unique_lock<std::mutex> guard(dog.Lock);
    for (;;) {
        if (!dog.Check) {
            dog.Changed.wait(guard);
            continue;
        }
        if (std::chrono::steady_clock::now() < dog.Deadline) {
            dog.Changed.wait_until(guard, dog.Deadline);
            continue;
        }
        CheckContext* check = dog.Check;
        const std::string what = WhatHung(dog.Step, dog.Operation.load());
        const size_t during = what.find(" (during: ");
        const std::string finding = "hung: " + what.substr(0, during) + " did not return within " +
                                    std::to_string(dog.Limit.count() / 1000.0).substr(0, 4) + " s" +
                                    (during == std::string::npos ? std::string() : what.substr(during));
        dog.Check = nullptr;
        guard.unlock();
        check->AbandonUnlessReported(finding);
    }
}

} // namespace

void Send(const std::vector<std::string>& fields)
{
    detail::WriteToParent(protocol::Encode(fields));
}

void SendResult(const CheckContext& check)
{
    const CheckReport report = check.Report();
    const char* outcome = report.Result == Outcome::Failed  ? "fail"
                        : report.Result == Outcome::Skipped ? "skip"
                        : report.Result == Outcome::Error   ? "error"
                                                            : "pass";
    Send({protocol::kResult, report.Name, outcome, std::to_string(report.Ms), report.Reason});
}

void Watch(CheckContext& check, const std::string& step, std::chrono::milliseconds limit)
{
    Watchdog& dog = Dog();
    std::lock_guard<std::mutex> guard(dog.Lock);
    if (!dog.Started) {
        std::thread(WatchForEver).detach();
        dog.Started = true;
    }
    dog.Check = &check;
    dog.Step = step;
    dog.Limit = limit;
    dog.Deadline = std::chrono::steady_clock::now() + limit;
    dog.Changed.notify_all();
}

void Unwatch()
{
    Watchdog& dog = Dog();
    dog.Operation.store("");
    std::lock_guard<std::mutex> guard(dog.Lock);
    dog.Check = nullptr;
    dog.Changed.notify_all();
}

} // namespace child

namespace {

std::vector<std::string> SplitNames(const std::string& list)
{
    std::vector<std::string> names;
    size_t at = 0;
    while (at <= list.size()) {
        const size_t comma = list.find(',', at);
        const std::string name = list.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
        if (!name.empty())
            names.push_back(name);
        if (comma == std::string::npos)
            break;
        at = comma + 1;
    }
    return names;
}

// A module that calls exit() in the middle of a check: the process ends here, before the
// destructors of what the check still uses run under its threads; the parent says what it was.
void OnExitCalled()
{
    child::Send({protocol::kExited});
    std::_Exit(kExitCalledStatus);
}

void RunOne(const CheckEntry& entry, const ChildSetup& setup)
{
    child::Send({protocol::kBegin, entry.Name});
    CheckContext check(setup, entry.Name);
    check.Step("starting");
    const StrayCallbackCount strayBefore = StrayCallbacks();
    const HostFaultCount faultsBefore = HostFaults();
    // Calls into the module catch what it throws: an exception here is the validator's own.
    try {
        entry.Run(check);
    } catch (const std::bad_alloc&) {
        check.OwnError("the check ran out of memory");
    } catch (const std::exception& e) {
        check.OwnError(std::string("the check stopped at an exception: ") + e.what());
    } catch (...) {
        check.OwnError("the check stopped at an exception");
    }
    const HostFaultCount faultsAfter = HostFaults();
    if (faultsAfter.Count != faultsBefore.Count)
        check.OwnError("the host's answer to a callback failed " + std::to_string(faultsAfter.Count - faultsBefore.Count) +
                       " times (the last: " + faultsAfter.Last + "), and the module was answered 0");
    const StrayCallbackCount strayAfter = StrayCallbacks();
    const uint64_t strays = strayAfter.Count - strayBefore.Count;
    if (strays > check.ExcusedStrayCallbacks())
        check.Fail("a callback carried an effect pointer that is no effect LoadEffect returned (" +
                   std::to_string(strays - check.ExcusedStrayCallbacks()) + " such callbacks, the last " +
                   OpcodeName(strayAfter.LastOpcode) + ")");
    child::Unwatch();
    if (!check.ClaimReport()) {
        // The watchdog abandoned the check as it ended, and ends the process.
        for (;;)
            std::this_thread::sleep_for(std::chrono::seconds(1));
    }
    SendLockHolds(entry.Name);
    const int leftBehind = detail::EndProcessesLeftBehind();
    if (leftBehind > 0)
        check.Fail("processes left behind: " + std::to_string(leftBehind) +
                   " processes the module started were still running when the check ended (the validator ended them)");
    // What the module wrote reaches the parent before the result does: the mark ends the
    // check's part of the output.
    std::fflush(nullptr);
    detail::MarkOutput(entry.Name);
    child::SendResult(check);
}

} // namespace

std::vector<std::string> CheckNames()
{
    std::vector<std::string> names;
    for (const CheckEntry& entry : AllChecks())
        names.push_back(entry.Name);
    return names;
}

int RunChildIfAsked(int argc, char** argv)
{
    if (argc < 2 || std::string(argv[1]) != kChildArgument)
        return -1;
    ChildSetup setup;
    std::vector<std::string> names;
    std::string channel;
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        const size_t equals = arg.find('=');
        const std::string key = arg.substr(0, equals);
        const std::string value = equals == std::string::npos ? "" : arg.substr(equals + 1);
        if (key == "module")
            setup.ModulePath = value;
        else if (key == "strictness")
            setup.Strictness = std::atoi(value.c_str());
        else if (key == "seed")
            setup.Seed = std::strtoull(value.c_str(), nullptr, 10);
        else if (key == "samples")
            setup.Samples = SampleFilesIn(value);
        else if (key == "timeout")
            setup.OperationTimeout = std::chrono::milliseconds(std::atoi(value.c_str()));
        else if (key == "first")
            setup.FirstOfRun = value == "1";
        else if (key == "checks")
            names = SplitNames(value);
        else if (key == "channel")
            channel = value;
        else if (key == "job")
            detail::KnowOwnJob(value);
    }
    detail::PrepareChild();
    if (!detail::OpenParentChannel(channel)) {
        std::fprintf(stderr, "%s: started without the parent's channel\n", kChildArgument);
        return 2;
    }
    child::IsCheckThread = true;
    (void)child::Dog();
    WatchOperations(child::OnOperation);
    std::atexit(OnExitCalled);
    // The output before the first check is the system's (a loader's notes), not a module's.
    detail::MarkOutput("");
    for (const std::string& name : names)
        for (const CheckEntry& entry : AllChecks())
            if (name == entry.Name)
                RunOne(entry, setup);
    child::Send({protocol::kEnd});
    std::fflush(stdout);
    std::fflush(stderr);
    // Whatever the module left behind (threads, windows) is not taken down by static destructors.
    std::_Exit(0);
}

} // namespace refhost::validate
