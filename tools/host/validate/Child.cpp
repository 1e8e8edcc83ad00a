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
#include <thread>

#include "CheckContext.h"
#include "ChildProcess.h"
#include "Checks.h"
#include "Protocol.h"
#include "Validate.h"

namespace refhost::validate {

namespace child {

namespace {

// The watchdog's state; guarded by its lock.
struct Watchdog {
    std::mutex Lock;
    std::condition_variable Changed;
    CheckContext* Check = nullptr;
    std::string Step;
    std::chrono::steady_clock::time_point Deadline;
    std::chrono::milliseconds Limit{0};
    bool Started = false;
};

Watchdog& Dog()
{
    static Watchdog dog;
    return dog;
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
        const std::string finding = "hung: " + dog.Step + " did not return within " +
                                    std::to_string(dog.Limit.count() / 1000.0).substr(0, 4) + " s";
        dog.Check = nullptr;
        guard.unlock();
        check->Abandon(finding);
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
    const char* outcome = report.Result == Outcome::Failed ? "fail" : report.Result == Outcome::Skipped ? "skip" : "pass";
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

void RunOne(const CheckEntry& entry, const ChildSetup& setup)
{
    child::Send({protocol::kBegin, entry.Name});
    CheckContext check(setup, entry.Name);
    check.Step("starting");
    const StrayCallbackCount strayBefore = StrayCallbacks();
    try {
        entry.Run(check);
    } catch (const std::exception& e) {
        check.Fail(std::string("the check stopped at an exception: ") + e.what());
    } catch (...) {
        check.Fail("the check stopped at an exception");
    }
    const StrayCallbackCount strayAfter = StrayCallbacks();
    const uint64_t strays = strayAfter.Count - strayBefore.Count;
    if (strays > check.ExcusedStrayCallbacks())
        check.Fail("a callback carried an effect pointer that is no effect LoadEffect returned (" +
                   std::to_string(strays - check.ExcusedStrayCallbacks()) + " such callbacks, the last " +
                   OpcodeName(strayAfter.LastOpcode) + ")");
    child::Unwatch();
    SendLockHolds(entry.Name);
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
        else if (key == "checks")
            names = SplitNames(value);
        else if (key == "channel")
            channel = value;
    }
    detail::PrepareChild();
    if (!detail::OpenParentChannel(channel)) {
        std::fprintf(stderr, "%s: started without the parent's channel\n", kChildArgument);
        return 2;
    }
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
