#pragma once

// The real-time side of the JACK host: one block of the plug-in per period of the server, its
// channel pins converted into one output port each, and what the periods showed (blocks run,
// blocks silenced and why, status rises, xruns, the longest Process call), counted without a lock.
//
// Threads: Period runs on the server's real-time thread; PeriodChanged, Xrun and ServerGone on
// the library's own threads; everything else on host threads (the UI thread, the script thread),
// SyncPorts one at a time under its own lock, which the real-time thread never takes.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

#include "JackClient.h"
#include "ReferenceHost.h"
#include "stream/FileType.h"

namespace refhost::jack {

class PeriodEngine final : public ClientEvents {
public:
    // `fileType` and `deviceBits` choose the pins' full scale (cli::FullScaleOf) with the pins' kind.
    PeriodEngine(Instance& host, JackClient& client, int32_t fileType, int32_t deviceBits, uint32_t periodFrames);

    // ---- Host threads ----
    // One output port per channel pin, named after the plug-in's pin names: adds the missing
    // ones, removes those beyond the channel pins once the real-time thread no longer uses them.
    // False with a reason when the server refuses a port.
    bool SyncPorts(std::string& reason);
    int32_t PortCount() const;
    std::string PortFullName(int32_t index) const;
    void RemoveAllPorts(); // after Deactivate
    // Blocks run from the next period on, or no more (the ports carry silence).
    // With a limit, the periods after `frames` of playing are silence again: the run's length is
    // the server's, whatever the host thread that watches it is doing. 0 = no limit.
    void Begin(uint64_t frames = 0)
    {
        FrameLimit.store(frames);
        Playing.store(true);
    }
    void Halt() { Playing.store(false); }
    // While held, periods play silence and count as settling, but still count as played: the pins
    // and the stream are being set again for a new period length.
    void Hold() { Holding.store(true); }
    void Release() { Holding.store(false); }

    // The period the plug-in's pins were last set for; the server's period asked for since.
    uint32_t PinFrames() const { return PinPeriod.load(); }
    void SetPinFrames(uint32_t frames) { PinPeriod.store(frames); }
    uint32_t ServerFrames() const { return ServerPeriod.load(); }

    // ---- What the periods showed, any thread ----
    uint64_t Periods() const { return PeriodsSeen.load(); }          // since Begin
    uint64_t FramesPlayed() const { return FramesSinceBegin.load(); } // since Begin
    uint64_t BlocksRun() const { return Blocks.load(); }
    uint64_t LockBusyPeriods() const { return LockBusy.load(); }
    uint64_t SettlingPeriods() const { return Settling.load(); } // held, or pins of another length
    int64_t LongestProcessNanoseconds() const { return Longest.load(); }
    uint64_t Xruns() const { return XrunCount.load(); }
    bool Gone() const { return ServerLeft.load(); }
    bool BrokeReturn() const { return NotOne.load(); } // Process answered other than 1
    // The blocks (1-based, of those run) whose status rose, oldest first; false when none is left.
    // One reader at a time.
    bool NextStatusRise(uint64_t& block);
    uint64_t LostStatusRises() const { return RisesLost.load(); }

    // ---- The library's threads ----
    void Period(uint32_t frames) override;
    void PeriodChanged(uint32_t frames) override;
    void Xrun() override;
    void ServerGone() override;

private:
    static void Deliver(void* self, const PinFormat* const* pins, int32_t channelPins);
    void Silence(uint32_t frames);

    // Who we serve.
    Instance& Host;
    JackClient& Client;
    const int32_t FileType;
    const int32_t DeviceBits;
    const uint32_t SampleRate; // the server's, asked once

    // The ports: written by SyncPorts, read by the real-time thread each period. A port is
    // published after it is registered and unpublished before it is removed; CycleCount, odd while
    // a period runs, tells SyncPorts when the real-time thread has let go of an unpublished one.
    mutable std::mutex PortsLock;
    std::atomic<PortHandle> Ports[kMaxChannels] = {};
    std::string PortNames[kMaxChannels]; // under PortsLock
    std::atomic<uint64_t> CycleCount{0};

    // The current period's port buffers. Real-time thread only.
    float* Buffers[kMaxChannels] = {};
    uint32_t Frames = 0;

    // Switches and periods.
    std::atomic<bool> Playing{false};
    std::atomic<bool> Holding{false};
    std::atomic<uint64_t> FrameLimit{0};
    std::atomic<uint32_t> PinPeriod;
    std::atomic<uint32_t> ServerPeriod;

    // Counters: written by the real-time thread (xruns and the server's leaving by the library's).
    std::atomic<uint64_t> PeriodsSeen{0};
    std::atomic<uint64_t> FramesSinceBegin{0};
    std::atomic<uint64_t> Blocks{0};
    std::atomic<uint64_t> LockBusy{0};
    std::atomic<uint64_t> Settling{0};
    std::atomic<int64_t> Longest{0};
    std::atomic<uint64_t> XrunCount{0};
    std::atomic<bool> ServerLeft{false};
    std::atomic<bool> NotOne{false};

    // Status rises: a ring the real-time thread fills and one host thread empties.
    static constexpr uint32_t kRiseRing = 1024;
    uint64_t Rises[kRiseRing] = {};
    std::atomic<uint64_t> RisesWritten{0};
    std::atomic<uint64_t> RisesRead{0};
    std::atomic<uint64_t> RisesLost{0};
};

} // namespace refhost::jack
