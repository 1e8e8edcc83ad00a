// The test hooks' counters.

#include "platform/TestHooks.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>

namespace platform::testhooks {

namespace {
std::atomic<int> FailingDialogCreations{0};
std::string ModulePath;
std::atomic<bool> ModulePathSet{false};

// The file read faults. Armed once any test has set faults: until then a read pays one relaxed
// load and is not counted. Each setting is an atomic of its own, so a read racing a change of
// the faults sees the old or the new value of each, never a torn one; the count is shared by
// every reading thread.
std::atomic<bool> FaultsArmed{false};
std::atomic<uint32_t> StallEvery{0};
std::atomic<uint32_t> StallMs{0};
std::atomic<uint32_t> ShortEvery{0};
std::atomic<uint32_t> ShortBytes{1};
std::atomic<uint32_t> FailEvery{0};
std::atomic<uint64_t> FileReads{0};

// True on every `every`th read; never when `every` is 0.
bool IsDue(uint64_t read, uint32_t every)
{
    return every != 0 && read % every == 0;
}
} // namespace

void SetModulePath(const char* path)
{
    ModulePathSet = false;
    ModulePath = path ? path : "";
    ModulePathSet = path != nullptr;
}

const char* ModulePathOverride()
{
    return ModulePathSet ? ModulePath.c_str() : nullptr;
}

void FailDialogCreations(int count)
{
    FailingDialogCreations.store(count > 0 ? count : 0, std::memory_order_relaxed);
}

bool TakeDialogCreationFailure()
{
    int left = FailingDialogCreations.load(std::memory_order_relaxed);
    while (left > 0) {
        if (FailingDialogCreations.compare_exchange_weak(left, left - 1, std::memory_order_relaxed))
            return true;
    }
    return false;
}

void SetFileReadFaults(const FileReadFaults& faults)
{
    StallEvery.store(faults.StallEvery, std::memory_order_relaxed);
    StallMs.store(faults.StallMs, std::memory_order_relaxed);
    ShortEvery.store(faults.ShortEvery, std::memory_order_relaxed);
    ShortBytes.store(faults.ShortBytes > 0 ? faults.ShortBytes : 1, std::memory_order_relaxed);
    FailEvery.store(faults.FailEvery, std::memory_order_relaxed);
    FileReads.store(0, std::memory_order_relaxed);
    FaultsArmed.store(true, std::memory_order_relaxed);
}

uint64_t FileReadsSinceFaultsSet()
{
    return FileReads.load(std::memory_order_relaxed);
}

namespace {
// No thread-local count: a module's thread-local storage may be allocated at a thread's first use,
// and a read on the processing thread must not allocate.
std::atomic<bool> WatchOn{false};
std::atomic<std::thread::id> Watched{};
std::atomic<uint64_t> WatchedReads{0};
} // namespace

void WatchFileReadsOfThisThread()
{
    Watched.store(std::this_thread::get_id(), std::memory_order_relaxed);
    WatchedReads.store(0, std::memory_order_relaxed);
    WatchOn.store(true, std::memory_order_release);
}

void StopWatchingFileReads()
{
    WatchOn.store(false, std::memory_order_release);
}

uint64_t FileReadsOfWatchedThread()
{
    return WatchedReads.load(std::memory_order_relaxed);
}

int64_t ApplyFileReadFaults(uint64_t bytes)
{
    if (WatchOn.load(std::memory_order_acquire) && Watched.load(std::memory_order_relaxed) == std::this_thread::get_id())
        WatchedReads.fetch_add(1, std::memory_order_relaxed);
    const int64_t asked = bytes > uint64_t(INT64_MAX) ? INT64_MAX : int64_t(bytes);
    if (!FaultsArmed.load(std::memory_order_relaxed))
        return asked;
    const uint64_t read = FileReads.fetch_add(1, std::memory_order_relaxed) + 1;
    if (IsDue(read, StallEvery.load(std::memory_order_relaxed)))
        std::this_thread::sleep_for(std::chrono::milliseconds(StallMs.load(std::memory_order_relaxed)));
    if (IsDue(read, FailEvery.load(std::memory_order_relaxed)))
        return -1;
    if (IsDue(read, ShortEvery.load(std::memory_order_relaxed))) {
        const int64_t most = int64_t(ShortBytes.load(std::memory_order_relaxed));
        return asked < most ? asked : most;
    }
    return asked;
}

} // namespace platform::testhooks
