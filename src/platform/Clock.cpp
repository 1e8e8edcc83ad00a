#include "platform/Clock.h"

#include <atomic>

#include "platform/Backend.h"

namespace platform {

namespace {
// Set by tests from their own thread while other threads read it: one atomic pointer.
std::atomic<TickSource> OverrideSource{nullptr};
} // namespace

uint32_t TickMs()
{
    const TickSource source = OverrideSource.load(std::memory_order_acquire);
    return source ? source() : backend::SystemTickMs();
}

void SetTickSource(TickSource source)
{
    OverrideSource.store(source, std::memory_order_release);
}

} // namespace platform
