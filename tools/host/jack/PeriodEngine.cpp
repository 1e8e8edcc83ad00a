#include "PeriodEngine.h"

#include <chrono>
#include <cstring>
#include <thread>

#include "PinSamples.h"

namespace refhost::jack {

namespace {

// The plug-in's pin names end in a blank ("Out 0 "); a port name has none at its ends.
std::string PortNameOf(std::string name, int32_t pin)
{
    while (!name.empty() && (name.back() == ' ' || name.back() == '\0'))
        name.pop_back();
    return name.empty() ? "Out " + std::to_string(pin) : name;
}

} // namespace

PeriodEngine::PeriodEngine(Instance& host, JackClient& client, int32_t fileType, int32_t deviceBits,
                           uint32_t periodFrames)
    : Host(host), Client(client), FileType(fileType), DeviceBits(deviceBits),
      SampleRate(client.Rate() ? client.Rate() : 48000), PinPeriod(periodFrames),
      ServerPeriod(periodFrames)
{
}

// ---- Host threads ----

bool PeriodEngine::SyncPorts(std::string& reason)
{
    std::lock_guard<std::mutex> guard(PortsLock);
    int32_t channels = Host.GetOutputCount() - 1;
    channels = channels < 0 ? 0 : channels > kMaxChannels ? kMaxChannels : channels;

    for (int32_t k = channels; k < kMaxChannels; ++k) {
        PortHandle port = Ports[k].exchange(nullptr);
        if (!port)
            continue;
        // A period that began before the port was unpublished may still write to its buffer:
        // wait for it to end (bounded: a server that stopped calling ends no period).
        const uint64_t cycle = CycleCount.load();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
        while ((cycle & 1) && CycleCount.load() == cycle && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        Client.RemovePort(port);
        PortNames[k].clear();
    }
    for (int32_t k = 0; k < channels; ++k) {
        if (Ports[k].load())
            continue;
        const std::string name = PortNameOf(Host.PinName(k), k);
        PortHandle port = Client.AddOutput(name, reason);
        if (!port)
            return false;
        PortNames[k] = Client.FullName(port);
        Ports[k].store(port);
    }
    return true;
}

int32_t PeriodEngine::PortCount() const
{
    int32_t count = 0;
    for (const auto& port : Ports)
        count += port.load() ? 1 : 0;
    return count;
}

std::string PeriodEngine::PortFullName(int32_t index) const
{
    std::lock_guard<std::mutex> guard(PortsLock);
    return index >= 0 && index < kMaxChannels ? PortNames[index] : std::string();
}

void PeriodEngine::RemoveAllPorts()
{
    std::lock_guard<std::mutex> guard(PortsLock);
    for (int32_t k = 0; k < kMaxChannels; ++k) {
        if (PortHandle port = Ports[k].exchange(nullptr))
            Client.RemovePort(port);
        PortNames[k].clear();
    }
}

bool PeriodEngine::NextStatusRise(uint64_t& block)
{
    const uint64_t read = RisesRead.load(std::memory_order_relaxed);
    if (read == RisesWritten.load(std::memory_order_acquire))
        return false;
    block = Rises[read % kRiseRing];
    RisesRead.store(read + 1, std::memory_order_release);
    return true;
}

// ---- The real-time thread ----

void PeriodEngine::Silence(uint32_t frames)
{
    for (float* buffer : Buffers)
        if (buffer)
            std::memset(buffer, 0, size_t(frames) * sizeof(float));
}

// Under the host's lock, right after Process: every channel pin into its port, in the pins'
// data type as the plug-in reads it from pin 0. A pin of another format, or without a buffer,
// plays silence rather than be read at the wrong width; a port beyond the pins plays silence.
void PeriodEngine::Deliver(void* context, const PinFormat* const* pins, int32_t channelPins)
{
    PeriodEngine& self = *static_cast<PeriodEngine*>(context);
    const uint32_t flags = pins[0]->Flags;
    const double fullScale = cli::FullScaleOf(flags, self.FileType, self.DeviceBits);
    for (int32_t k = 0; k < kMaxChannels; ++k) {
        float* buffer = self.Buffers[k];
        if (!buffer)
            continue;
        if (k < channelPins && pins[k]->Buffer && pins[k]->Flags == flags)
            cli::ConvertPin(static_cast<const uint8_t*>(pins[k]->Buffer), flags, fullScale, buffer, self.Frames);
        else
            std::memset(buffer, 0, size_t(self.Frames) * sizeof(float));
    }
}

void PeriodEngine::Period(uint32_t frames)
{
    CycleCount.fetch_add(1); // odd: the ports below are in use
    Frames = frames;
    for (int32_t k = 0; k < kMaxChannels; ++k) {
        PortHandle port = Ports[k].load();
        Buffers[k] = port ? JackClient::Buffer(port, frames) : nullptr;
    }

    const uint64_t limit = FrameLimit.load(std::memory_order_relaxed);
    if (!Playing.load(std::memory_order_relaxed) ||
        (limit && FramesSinceBegin.load(std::memory_order_relaxed) >= limit)) {
        Silence(frames);
        CycleCount.fetch_add(1);
        return;
    }
    PeriodsSeen.fetch_add(1, std::memory_order_relaxed);
    FramesSinceBegin.fetch_add(frames, std::memory_order_relaxed);

    if (Holding.load(std::memory_order_relaxed)) {
        Settling.fetch_add(1, std::memory_order_relaxed);
        Silence(frames);
        CycleCount.fetch_add(1);
        return;
    }
    // A change that only installs what it prepared holds the host's lock for microseconds, a few
    // hundred in a Debug build with sanitizers or where the holder lost its core for a moment on a
    // busy machine: half the period is worth waiting for it, and leaves the block the other half. One
    // that holds it longer (a disk read) costs the period, which plays silence and is counted.
    const int64_t patienceNs = int64_t(frames) * 1000000000 / 2 / int64_t(SampleRate);
    const HereBlock here = Host.ProcessBlockHere(int32_t(frames), &PeriodEngine::Deliver, this, 1, patienceNs);
    switch (here.Outcome) {
    case BlockOutcome::Ran: {
        const uint64_t block = Blocks.fetch_add(1, std::memory_order_relaxed) + 1;
        int64_t longest = Longest.load(std::memory_order_relaxed);
        while (here.ProcessNanoseconds > longest &&
               !Longest.compare_exchange_weak(longest, here.ProcessNanoseconds, std::memory_order_relaxed)) {
        }
        if (!here.ReturnedOne)
            NotOne.store(true, std::memory_order_relaxed);
        if (here.StatusRose) {
            const uint64_t written = RisesWritten.load(std::memory_order_relaxed);
            if (written - RisesRead.load(std::memory_order_acquire) >= kRiseRing) {
                RisesLost.fetch_add(1, std::memory_order_relaxed);
            } else {
                Rises[written % kRiseRing] = block;
                RisesWritten.store(written + 1, std::memory_order_release);
            }
        }
        break;
    }
    case BlockOutcome::LockBusy:
        LockBusy.fetch_add(1, std::memory_order_relaxed);
        Silence(frames);
        break;
    case BlockOutcome::PinsDiffer:
        Settling.fetch_add(1, std::memory_order_relaxed);
        Silence(frames);
        break;
    case BlockOutcome::NoEffect:
        Silence(frames);
        break;
    }
    CycleCount.fetch_add(1); // even: the period let go of the ports
}

// ---- The library's other threads ----

void PeriodEngine::PeriodChanged(uint32_t frames)
{
    ServerPeriod.store(frames);
}

void PeriodEngine::Xrun()
{
    XrunCount.fetch_add(1);
}

void PeriodEngine::ServerGone()
{
    ServerLeft.store(true);
}

} // namespace refhost::jack
