#pragma once

// A small host for the stream tests: one PlugIn constructed inside the test executable, its
// output pins as host-owned buffers with guard bytes behind each, and a callback that answers
// the opcodes the stream uses without allocating (so that a test can count the allocations of
// Process alone). Single-threaded: every call comes from the test's thread.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "host/PlugIn.h"
#include "support/ScratchDir.h"
#include "support/WavBuilder.h"

namespace streamtest {

using namespace testsupport;

constexpr size_t  kGuardBytes = 16;
constexpr uint8_t kGuardByte = 0xA5;

struct HostPin {
    PinFormat Format{};
    std::vector<uint8_t> Storage; // Count elements of the pin's width, then the guard bytes
};

class StreamHost {
public:
    // `channelPins` channel pins of `flags` and `count` elements, then the status pin.
    explicit StreamHost(int32_t channelPins = 1, uint32_t flags = PIN_PLAY_BUFFER, int32_t count = 256);
    ~StreamHost();
    StreamHost(const StreamHost&) = delete;
    StreamHost& operator=(const StreamHost&) = delete;

    PlugIn& Plug() { return *Effect; }

    // ---- The host's answers ----
    int32_t SampleFormat = HOST_SAMPLES_16BIT; // HOST_GET_SAMPLE_FORMAT
    int32_t BlockLength = 0;                   // HOST_GET_BLOCK_LENGTH; 0: pin 0's Count
    int32_t IsRunning = 0;                     // HOST_IS_RUNNING
    bool AcceptPinFormats = false;             // HOST_SET_PIN_FORMAT changes the pin (else ignored)

    // ---- Pins ----
    void SetPins(int32_t channelPins, uint32_t flags, int32_t count);
    // Changes one pin's record after the pins are made (its storage is sized for the new Count).
    void SetPinCount(int32_t pin, int32_t count);
    void NullBuffer(int32_t pin) { Pins[size_t(pin)].Format.Buffer = nullptr; }
    void NullRecord(int32_t pin) { Records[size_t(pin)] = nullptr; }
    int32_t OutputCount() const { return int32_t(Pins.size()); }
    void Fill(uint8_t byte); // every element byte of every pin, the status pin included
    template <typename T> std::vector<T> Samples(int32_t pin) const
    {
        const HostPin& p = Pins[size_t(pin)];
        // Count elements of T, as far as the pin's storage holds them.
        const size_t held = (p.Storage.size() - kGuardBytes) / sizeof(T);
        std::vector<T> out(std::min(size_t(p.Format.Count > 0 ? p.Format.Count : 0), held));
        if (!out.empty())
            std::memcpy(out.data(), p.Storage.data(), out.size() * sizeof(T));
        return out;
    }
    const uint8_t* Bytes(int32_t pin) const { return Pins[size_t(pin)].Storage.data(); }
    size_t ElementBytes(int32_t pin) const { return Pins[size_t(pin)].Storage.size() - kGuardBytes; }
    uint8_t Status() const { return Pins.back().Storage[0]; }
    bool GuardsIntact() const;

    // ---- Operations, through the effect's table ----
    int32_t Process();                 // control byte 1
    int32_t Process(const uint8_t* control);
    int32_t ProcessWithOutputs(PinFormat** outputs); // another outputs array
    void Start() { Effect->Ops->Start(Effect); }
    void Stop() { Effect->Ops->Stop(Effect); }
    // Chooses the file as file selection would leave it, then starts the run.
    void Play(const std::string& path, int32_t type, int32_t channels = 1, bool loop = false);

    // ---- What the plug-in asked ----
    int LockDepth = 0;     // HOST_LOCK minus HOST_UNLOCK
    int LockCount = 0;     // HOST_LOCK calls
    bool UnbalancedUnlock = false;
    // File position of the open stream when the last HOST_LOCK and HOST_UNLOCK arrived.
    int64_t PositionAtLock = -2, PositionAtUnlock = -2;
    // Reads of the disk the thread that made the host made while it held the lock.
    uint64_t ReadsUnderLock = 0;
    // Open streams in the process (StreamFiles::Alive) when the last HOST_UNLOCK arrived.
    int StreamsAliveAtUnlock = -1;
    // HOST_PARAM_CHANGED ids (recorded only outside Process, which sends none).
    int32_t ParamChanged[16] = {};
    int ParamChangedCount = 0;

    int64_t StreamPosition(); // the open file's position, -1 when none is open

private:
    static int32_t TESSARON_STDCALL Callback(KaEffect* effect, int32_t opcode, int32_t index, intptr_t data);
    int32_t Answer(int32_t opcode, int32_t index, intptr_t data);
    void Link();

    PlugIn* Effect = nullptr;
    uint64_t ReadsAtLock = 0;
    std::vector<HostPin> Pins;
    std::vector<PinFormat*> Records;
};

// The interleaved 16-bit samples of a headerless file (or of any file, from `offset` on).
std::vector<int16_t> ReadSamples16(const std::string& path, size_t offset = 0);

// Bytes of a whole file; empty when it cannot be read.
std::vector<uint8_t> ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes);
// Where the build put the sox-written fixtures.
std::string FixturePath(const std::string& name);
// The project's own samples (samples/).
std::string SamplePath(const std::string& name);

// The ticks the progress rate limit sees; tests advance it by hand.
extern uint32_t FakeTicks;
// Installs FakeTicks as the tick source (and resets it to 0), moving in steps of `stepMs`.
void UseFakeTicks(uint32_t stepMs = 0);
void UseRealTicks();

} // namespace streamtest
