#pragma once

// The other clients a test puts on the server beside the plug-in's: one that records what reaches
// its inputs, period by period, and one that does nothing, whose xruns are the machine's own.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "JackClient.h"

namespace jacktest {

// Records up to `seconds` of `channels` inputs ("<name>:in_1", ...), from activation on.
class CaptureClient final : public refhost::jack::ClientEvents {
public:
    CaptureClient(const std::string& server, const std::string& name, int channels, double seconds);
    ~CaptureClient() override;

    const std::string& Problem() const { return Failure; }
    std::vector<std::string> InputNames() const; // full names, in channel order
    refhost::jack::JackClient& Client() { return *Jack; }
    // Stops recording and leaves the server; the recording stays.
    void Stop();

    // After Stop: every channel's samples, and the length of every period recorded, in order.
    const std::vector<float>& Channel(int channel) const { return Samples[size_t(channel)]; }
    const std::vector<uint32_t>& Periods() const { return PeriodLengths; }
    uint64_t Frames() const { return Recorded.load(); }

    // Real-time thread.
    void Period(uint32_t frames) override;

private:
    std::string Failure;
    std::unique_ptr<refhost::jack::JackClient> Jack;
    std::vector<refhost::jack::PortHandle> Inputs;
    // Sized before activation: the real-time thread only writes into them.
    std::vector<std::vector<float>> Samples;
    std::vector<uint32_t> PeriodLengths;
    std::atomic<uint64_t> Recorded{0};
    std::atomic<uint64_t> PeriodsRecorded{0};
    std::atomic<bool> Full{false};
};

// A client with one output port and nothing to do in its periods.
class IdleClient final : public refhost::jack::ClientEvents {
public:
    IdleClient(const std::string& server, const std::string& name);
    const std::string& Problem() const { return Failure; }
    void Stop() { if (Jack) Jack->Close(); }

    void Period(uint32_t) override {}

private:
    std::string Failure;
    std::unique_ptr<refhost::jack::JackClient> Jack;
};

// Events nobody listens to: for a client that only looks.
struct DeafEvents final : refhost::jack::ClientEvents {
    void Period(uint32_t) override {}
};

} // namespace jacktest
