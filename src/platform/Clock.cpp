#include "platform/Clock.h"

#include <atomic>

#include "platform/Backend.h"

namespace platform {

namespace {
// Set by tests from their own thread while other threads read it: atomics.
std::atomic<TickSource> OverrideSource{nullptr};
std::atomic<uint32_t> OverrideStep{0};
} // namespace

uint32_t TickMs()
{
    const TickSource source = OverrideSource.load(std::memory_order_acquire);
    return source ? source() : backend::SystemTickMs();
}

uint32_t TickStepMs()
{
    if (OverrideSource.load(std::memory_order_acquire))
        return OverrideStep.load(std::memory_order_relaxed);
    // The system's timer interval does not change while we run: asked once.
    static const uint32_t systemStep = backend::SystemTickStepMs();
    return systemStep;
}

void SetTickSource(TickSource source, uint32_t stepMs)
{
    OverrideStep.store(stepMs, std::memory_order_relaxed);
    OverrideSource.store(source, std::memory_order_release);
}

} // namespace platform
