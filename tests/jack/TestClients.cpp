/*
 * Implements a client that copies its input ports into memory and one that only occupies a place
 * in the graph. The recorder allocates in its constructor, fills the buffers from the real-time
 * callback and trims them in Stop, after which the recording can be read.
 */
#include "TestClients.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace jacktest {

CaptureClient::CaptureClient(const std::string& server, const std::string& name, int channels, double seconds)
{
    Jack = refhost::jack::JackClient::Open(name, server, *this, Failure);
    if (!Jack)
        return;
    const size_t frames = size_t(std::ceil(seconds * Jack->Rate()));
    // Needs the rate of the open client, and must precede Activate, after which Period may run and
    // write here.
    Samples.assign(size_t(channels), std::vector<float>(frames));
    // A period holds at least one frame.
    PeriodLengths.assign(frames, 0);
    for (int k = 0; k < channels; ++k) {
        refhost::jack::PortHandle port = Jack->AddInput("in_" + std::to_string(k + 1), Failure);
        if (!port)
            return;
        Inputs.push_back(port);
    }
    Jack->Activate(Failure);
}

CaptureClient::~CaptureClient()
{
    Stop();
}

// Asks the open client for the names, so call it before Stop.
std::vector<std::string> CaptureClient::InputNames() const
{
    std::vector<std::string> names;
    for (refhost::jack::PortHandle port : Inputs)
        names.push_back(Jack->FullName(port));
    return names;
}

void CaptureClient::Stop()
{
    // A second call does nothing, so the destructor can follow an explicit Stop.
    if (!Jack)
        return;
    // Closed before the vectors are resized, because Period writes into them from the real-time
    // thread.
    Jack->Close();
    Jack.reset();
    const uint64_t frames = Recorded.load();
    for (std::vector<float>& channel : Samples)
        channel.resize(size_t(frames));
    PeriodLengths.resize(size_t(PeriodsRecorded.load()));
}

// Whole periods only: the recording ends before the first that does not fit.
void CaptureClient::Period(uint32_t frames)
{
    if (Full.load(std::memory_order_relaxed) || Samples.empty())
        return;
    const uint64_t at = Recorded.load(std::memory_order_relaxed);
    if (at + frames > Samples[0].size()) {
        // Full stays set: were a shorter later period still accepted, the recording would have an
        // unmarked hole before it.
        Full.store(true, std::memory_order_relaxed);
        return;
    }
    for (size_t k = 0; k < Inputs.size(); ++k) {
        const float* in = refhost::jack::JackClient::Buffer(Inputs[k], frames);
        std::memcpy(Samples[k].data() + at, in, frames * sizeof(float));
    }
    PeriodLengths[PeriodsRecorded.load(std::memory_order_relaxed)] = frames;
    PeriodsRecorded.fetch_add(1, std::memory_order_release);
    Recorded.store(at + frames, std::memory_order_release);
}

IdleClient::IdleClient(const std::string& server, const std::string& name)
{
    Jack = refhost::jack::JackClient::Open(name, server, *this, Failure);
    if (!Jack)
        return;
    // Without its port the client is never activated.
    if (Jack->AddOutput("out", Failure))
        Jack->Activate(Failure);
}

} // namespace jacktest
