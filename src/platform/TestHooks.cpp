// The test hooks' counters.

#include "platform/TestHooks.h"

#include <atomic>
#include <string>

namespace platform::testhooks {

namespace {
std::atomic<int> FailingDialogCreations{0};
std::string ModulePath;
std::atomic<bool> ModulePathSet{false};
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

} // namespace platform::testhooks
