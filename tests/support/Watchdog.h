#pragma once

// Turns a hang into a failure: when its scope has not ended within the time allowed, it names
// what hung and ends the test process (a thread stuck in a send cannot be unwound).

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

namespace testsupport {

class Watchdog {
public:
    explicit Watchdog(std::string what, std::chrono::seconds limit = std::chrono::seconds(60))
        : What(std::move(what)), Thread([this, limit] { Watch(limit); })
    {
    }
    ~Watchdog()
    {
        {
            std::lock_guard<std::mutex> hold(Lock);
            Done = true;
        }
        Ended.notify_all();
        Thread.join();
    }
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

private:
    void Watch(std::chrono::seconds limit)
    {
        std::unique_lock<std::mutex> hold(Lock);
        if (!Ended.wait_for(hold, limit, [this] { return Done; })) {
            std::fprintf(stderr, "hung: %s\n", What.c_str());
            std::fflush(stderr);
            std::_Exit(3);
        }
    }

    std::string             What;
    std::mutex              Lock;
    std::condition_variable Ended;
    bool                    Done = false;
    std::thread             Thread; // last: it starts watching at once
};

} // namespace testsupport
