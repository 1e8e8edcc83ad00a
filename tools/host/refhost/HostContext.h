#pragma once

// What the host's files share behind ReferenceHost.h: the per-thread record of the operation in
// progress, the registry that leads a callback to its instance, and the scope around every
// operation the host calls.

#include <cstdint>

#include "ReferenceHost.h"

namespace refhost {

namespace detail {

// Per thread: the host's operation in progress, and the instance whose processing thread this is
// (a callback from its blocks finds it here without the registry's lock).
struct CurrentCall {
    const char* During = "";
    int32_t     Id = 0;
    Instance*   ProcessingFor = nullptr;
    // A project save or restore in progress on this thread: its own chunks.
    std::vector<std::vector<uint8_t>>*       SaveSink = nullptr;
    const std::vector<std::vector<uint8_t>>* LoadSource = nullptr;
    size_t                                   LoadNext = 0;
};
CurrentCall& ThisThread();

// Instance ids travel as LoadEffect's second argument; the callback reads them back from the
// effect, also during LoadEffect, before the host knows the effect's address.
uint32_t  NewInstanceId();
void      RegisterInstance(uint32_t id, Instance* instance);
void      UnregisterInstance(uint32_t id);
Instance* FindInstance(uint32_t id);

} // namespace detail

// Around every call into the plug-in: names the operation for the trace, and on leaving checks
// that the plug-in released every HOST_LOCK it took on this thread.
struct Instance::OperationScope {
    OperationScope(Instance& host, const char* operation, int32_t id = 0);
    ~OperationScope();
    OperationScope(const OperationScope&) = delete;
    OperationScope& operator=(const OperationScope&) = delete;

    // A C++ exception came out of the plug-in.
    void Threw();

    // Runs one call into the plug-in; an exception that escapes it is recorded, not passed on.
    template <class F> auto Call(F&& call) -> decltype(call())
    {
        try {
            return call();
        } catch (...) {
            Threw();
            return decltype(call())();
        }
    }

    Instance& Host;
    const char* Operation;
    detail::CurrentCall& Current; // this thread's
    detail::CurrentCall Saved;
};

} // namespace refhost
