#pragma once

// What the stress run counts, from every thread, and the host's findings grouped by kind.

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace stress {

struct Counts {
    std::atomic<uint64_t> Blocks{0};
    std::atomic<uint64_t> UserActionsTried{0};
    std::atomic<uint64_t> UserActionsTaken{0}; // the control was there to act on
    std::atomic<uint64_t> ParameterWrites{0};
    std::atomic<uint64_t> ParameterReads{0};
    std::atomic<uint64_t> PinChanges{0};       // host-side rewiring and PinFormatChanged
    std::atomic<uint64_t> Saves{0};
    std::atomic<uint64_t> Restores{0};
    std::atomic<uint64_t> StartStopCycles{0};
    std::atomic<uint64_t> Deadlocks{0};
};

// The host's findings, taken from Instance::Violations() now and then (and cleared there, so
// that a finding repeated in every block does not grow without end). Findings that differ only
// in their numbers (block, pin, count) are one kind.
class Findings {
public:
    void Add(const std::vector<std::string>& violations);
    uint64_t Total() const;
    // Kinds with their counts, most frequent first; each with one full example.
    struct Kind {
        std::string Pattern;
        std::string Example;
        uint64_t Count = 0;
    };
    std::vector<Kind> Kinds() const;

private:
    mutable std::mutex Lock;
    std::map<std::string, Kind> ByPattern;
    uint64_t Sum = 0;
};

} // namespace stress
