#include "ModuleAddress.h"

#include <dlfcn.h>

#include <atomic>

namespace fuzzsupport {

namespace {
// The module's load address as the dynamic loader reports it; null until the module is loaded.
std::atomic<const void*> ModuleBase{nullptr};

const void* BaseOf(const void* address)
{
    Dl_info info{};
    if (!address || dladdr(address, &info) == 0)
        return nullptr;
    return info.dli_fbase;
}
} // namespace

void RememberModule(const void* anyAddressInModule)
{
    ModuleBase.store(BaseOf(anyAddressInModule), std::memory_order_release);
}

bool InModule(const void* address)
{
    const void* base = ModuleBase.load(std::memory_order_acquire);
    return base && BaseOf(address) == base;
}

} // namespace fuzzsupport
