// The module's own threads, natively: kept in a registry that the module's unloading (or the
// process's exit) empties by joining every thread still there, so no thread runs code of an
// unloaded module.

#include "platform/ModuleThread.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

namespace platform {

namespace {

std::atomic<bool> Stopping{false};

struct ModuleThread {
    std::thread Thread;
    std::atomic<bool> Finished{false}; // set by the thread as its last step
};

// Every thread started and not yet joined. Threads start and finish on any thread; the list
// changes under the lock only.
class ThreadRegistry {
public:
    ~ThreadRegistry()
    {
        // A thread that loops ends at its next look instead of being waited for forever.
        Stopping.store(true, std::memory_order_release);
        std::vector<std::unique_ptr<ModuleThread>> left;
        {
            std::lock_guard<std::mutex> hold(Lock);
            left.swap(Threads);
        }
        for (auto& thread : left)
            thread->Thread.join();
    }

    // Any thread. Joins the finished threads first, so the list holds only the running ones.
    bool Start(ThreadBody body, void* context)
    {
        std::lock_guard<std::mutex> hold(Lock);
        JoinFinished();
        try {
            auto thread = std::make_unique<ModuleThread>();
            ModuleThread* record = thread.get();
            Threads.push_back(nullptr); // room first: starting must not be followed by a throw
            record->Thread = std::thread([record, body, context] {
                body(context);
                record->Finished.store(true, std::memory_order_release);
            });
            Threads.back() = std::move(thread);
            return true;
        } catch (const std::bad_alloc&) {
        } catch (const std::system_error&) {
        }
        if (!Threads.empty() && !Threads.back())
            Threads.pop_back();
        return false;
    }

private:
    // With the lock held. A finished thread has at most its return left to run.
    void JoinFinished()
    {
        for (auto it = Threads.begin(); it != Threads.end();) {
            if ((*it)->Finished.load(std::memory_order_acquire)) {
                (*it)->Thread.join();
                it = Threads.erase(it);
            } else {
                ++it;
            }
        }
    }

    std::mutex Lock;
    std::vector<std::unique_ptr<ModuleThread>> Threads;
};

// Made at the first start, so it is destroyed, joining the threads, before anything made earlier
// that a thread may still use.
ThreadRegistry& Registry()
{
    static ThreadRegistry registry;
    return registry;
}

} // namespace

bool StartModuleThread(ThreadBody body, void* context)
{
    if (!body)
        return false;
    return Registry().Start(body, context);
}

bool ModuleThreadsStopping()
{
    return Stopping.load(std::memory_order_acquire);
}

} // namespace platform
