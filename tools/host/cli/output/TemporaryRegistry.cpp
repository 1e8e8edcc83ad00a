#include "TemporaryRegistry.h"

#include <atomic>
#include <cstring>
#include <thread>

namespace refhost::cli::temporaries {

namespace {

// A slot is free, being filled by its owner, ready (the handler may remove its file), or held by a
// handler removing the file. Only the owner moves it out of ready to free; only a handler moves it
// from ready to removing and back.
enum : int { kFree, kFilling, kReady, kRemoving };

constexpr int kSlots = 16;
constexpr size_t kPathBytes = 4096;

struct Slot {
    std::atomic<int> State{kFree};
    char Path[kPathBytes];
};

Slot Slots[kSlots];

static_assert(std::atomic<int>::is_always_lock_free, "the handlers need lock-free atomics");

} // namespace

int Register(const std::string& path)
{
    if (path.size() >= kPathBytes)
        return -1;
    for (int i = 0; i < kSlots; ++i) {
        int expected = kFree;
        if (!Slots[i].State.compare_exchange_strong(expected, kFilling))
            continue;
        std::memcpy(Slots[i].Path, path.c_str(), path.size() + 1);
        Slots[i].State.store(kReady);
        return i;
    }
    return -1;
}

void Unregister(int slot)
{
    if (slot < 0 || slot >= kSlots)
        return;
    for (;;) {
        int expected = kReady;
        if (Slots[slot].State.compare_exchange_strong(expected, kFree))
            return;
        // A handler on another thread is removing the file: it is done in a moment. (A handler on
        // this thread would have finished before this loop resumed.)
        std::this_thread::yield();
    }
}

void RemoveAll(void (*remove)(const char* path))
{
    for (Slot& slot : Slots) {
        int expected = kReady;
        if (!slot.State.compare_exchange_strong(expected, kRemoving))
            continue;
        remove(slot.Path);
        slot.State.store(kReady);
    }
}

} // namespace refhost::cli::temporaries
