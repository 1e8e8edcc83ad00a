/*
 * Runs one effect inside the test process by calling its Ops table and answering its callbacks.
 * Pins owns the sample storage, and Records holds pointers into Pins that Process hands to the
 * effect, so Link must run again whenever Pins is rebuilt. Calls from the effect enter through the
 * static Callback, which finds the host by the id in LoadArg2 and passes them to Answer. Answer
 * replies from the pins and public fields, and on lock and unlock it also records stream positions
 * and file reads for the tests.
 */
#include "StreamHost.h"

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "platform/Clock.h"
#include "platform/TestHooks.h"

namespace streamtest {

namespace {

// Hosts by the id they give LoadArg2: the dialog may call back while the effect is constructed.
std::vector<StreamHost*>& Hosts()
{
    static std::vector<StreamHost*> hosts;
    return hosts;
}

uint32_t FakeTickSource() { return FakeTicks; }

} // namespace

uint32_t FakeTicks = 0;
void UseFakeTicks(uint32_t stepMs)
{
    FakeTicks = 0;
    platform::SetTickSource(&FakeTickSource, stepMs);
}
void UseRealTicks() { platform::SetTickSource(nullptr); }

StreamHost::StreamHost(int32_t channelPins, uint32_t flags, int32_t count)
{
    SetPins(channelPins, flags, count);
    platform::testhooks::WatchFileReadsOfThisThread();
    Hosts().push_back(this);
    // The pins and the entry in Hosts must exist by now, because the constructor may already call
    // back. Effect itself is still null during that time, which Answer allows for.
    Effect = new PlugIn(&Callback, uint32_t(Hosts().size() - 1), 0);
}

StreamHost::~StreamHost()
{
    // The id is read while the effect still exists. The slot is cleared after Destroy, so
    // callbacks made during it still find the host, and it is not erased, because that would shift
    // the ids of later hosts.
    const uint32_t id = Effect->LoadArg2;
    Effect->Ops->Destroy(Effect);
    Hosts()[id] = nullptr;
}

void StreamHost::SetPins(int32_t channelPins, uint32_t flags, int32_t count)
{
    // This invalidates the pointers in Records until Link runs at the end.
    Pins.assign(size_t(channelPins) + 1, HostPin{});
    for (int32_t k = 0; k < channelPins; ++k) {
        Pins[size_t(k)].Format.Flags = flags;
        Pins[size_t(k)].Format.Length = count;
        Pins[size_t(k)].Format.Count = count;
    }
    Pins.back().Format.Flags = STATUS_PIN_FLAGS;
    Pins.back().Format.Length = 1;
    Pins.back().Format.Count = 1;
    for (int32_t k = 0; k <= channelPins; ++k)
        SetPinCount(k, Pins[size_t(k)].Format.Count);
    Link();
}

void StreamHost::SetPinCount(int32_t pin, int32_t count)
{
    HostPin& p = Pins[size_t(pin)];
    p.Format.Count = count;
    const size_t width = size_t(PinElementWidth(p.Format.Flags));
    // The width comes from Flags, which must be set first. 300 elements of 2 bytes give 600 bytes
    // with the guard right behind them; a count of zero or below leaves just the guard.
    p.Storage.assign(size_t(count > 0 ? count : 0) * width + kGuardBytes, kGuardByte);
    // The assign may have moved the storage. This also undoes an earlier NullBuffer.
    p.Format.Buffer = p.Storage.data();
}

void StreamHost::Link()
{
    // Rebuilding also brings back a record that NullRecord had cleared.
    Records.clear();
    for (HostPin& p : Pins)
        Records.push_back(&p.Format);
}

void StreamHost::Fill(uint8_t byte)
{
    for (HostPin& p : Pins)
        std::memset(p.Storage.data(), byte, p.Storage.size() - kGuardBytes);
}

bool StreamHost::GuardsIntact() const
{
    for (const HostPin& p : Pins)
        for (size_t i = p.Storage.size() - kGuardBytes; i < p.Storage.size(); ++i)
            if (p.Storage[i] != kGuardByte)
                return false;
    return true;
}

int32_t StreamHost::Process()
{
    const uint8_t run = 1;
    return Process(&run);
}

int32_t StreamHost::Process(const uint8_t* control)
{
    return Effect->Ops->Process(Effect, nullptr, Records.data(), const_cast<uint8_t*>(control));
}

int32_t StreamHost::ProcessWithOutputs(PinFormat** outputs)
{
    const uint8_t run = 1;
    return Effect->Ops->Process(Effect, nullptr, outputs, const_cast<uint8_t*>(&run));
}

void StreamHost::Play(const std::string& path, int32_t type, int32_t channels, bool loop)
{
    // The choice is written straight into the effect's fields, not through SetParameter, and must
    // be complete before Start.
    std::snprintf(Effect->FilePath, sizeof Effect->FilePath, "%s", path.c_str());
    Effect->SelType = type;
    Effect->SelChannels = channels;
    Effect->Loop = loop ? 1 : 0;
    Start();
}

int64_t StreamHost::StreamPosition()
{
    return Effect->Stream.Position();
}

int32_t TESSARON_STDCALL StreamHost::Callback(KaEffect* effect, int32_t opcode, int32_t index, intptr_t data)
{
    const uint32_t id = effect->LoadArg2;
    // The id is taken from the effect passed in, since the host's own pointer is not set during
    // construction. A destroyed host's slot is null and the answer is 0.
    StreamHost* host = id < Hosts().size() ? Hosts()[id] : nullptr;
    return host ? host->Answer(opcode, index, data) : 0;
}

int32_t StreamHost::Answer(int32_t opcode, int32_t index, intptr_t data)
{
    switch (opcode) {
    case HOST_NUM_OUTPUTS:
        return OutputCount();
    case HOST_GET_PIN_FORMAT: {
        PinFormat* record = reinterpret_cast<PinFormat*>(data);
        if (record && !Pins.empty()) {
            *record = Pins[0].Format;
            // The format is pin 0's whatever the index, and the host's storage address is not
            // handed out with it.
            record->Buffer = nullptr;
        }
        return 1;
    }
    case HOST_GET_BLOCK_LENGTH:
        return BlockLength > 0 ? BlockLength : (Pins.empty() ? 0 : Pins[0].Format.Count);
    case HOST_GET_SAMPLE_FORMAT:
        return SampleFormat;
    case HOST_IS_RUNNING:
        return IsRunning;
    case HOST_SET_PIN_FORMAT: {
        const PinFormat* record = reinterpret_cast<const PinFormat*>(data);
        // The last pin is the status pin and cannot be changed: with two channel pins, OutputCount
        // is 3, so indices 0 and 1 pass and 2 is refused.
        if (!AcceptPinFormats || !record || index < 0 || index + 1 >= OutputCount())
            return 0;
        HostPin& pin = Pins[size_t(index)];
        pin.Format.Flags = record->Flags;
        pin.Format.Length = record->Length;
        SetPinCount(index, record->Count);
        return 1;
    }
    case HOST_LOCK:
        // Nested locks keep the count taken by the outermost one, so reads inside them are added
        // once, when the depth returns to 0.
        if (LockDepth == 0)
            ReadsAtLock = platform::testhooks::FileReadsOfWatchedThread();
        ++LockDepth;
        ++LockCount;
        // -2 means that no effect was there yet, as distinct from -1 for no open stream.
        PositionAtLock = Effect ? StreamPosition() : -2;
        return 1;
    case HOST_UNLOCK:
        if (LockDepth == 0)
            UnbalancedUnlock = true;
        else
            --LockDepth;
        if (LockDepth == 0)
            ReadsUnderLock += platform::testhooks::FileReadsOfWatchedThread() - ReadsAtLock;
        PositionAtUnlock = Effect ? StreamPosition() : -2;
        StreamsAliveAtUnlock = StreamFiles::Alive();
        return 1;
    case HOST_PARAM_CHANGED:
        if (ParamChangedCount < int(std::size(ParamChanged)))
            ParamChanged[ParamChangedCount++] = index;
        return 0;
    default:
        return 0;
    }
}

std::vector<int16_t> ReadSamples16(const std::string& path, size_t offset)
{
    const std::vector<uint8_t> bytes = ReadFileBytes(path);
    std::vector<int16_t> samples;
    // Pairs are joined low byte first, so 0x34 0x12 becomes 0x1234. An odd last byte is dropped,
    // and an offset past the end gives an empty result.
    for (size_t i = offset; i + 1 < bytes.size(); i += 2)
        samples.push_back(int16_t(uint16_t(bytes[i] | (bytes[i + 1] << 8))));
    return samples;
}

std::vector<uint8_t> ReadFileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

std::string FixturePath(const std::string& name)
{
    return std::string(TESSARON_STREAM_FIXTURES) + "/" + name;
}

std::string SamplePath(const std::string& name)
{
    return std::string(TESSARON_SAMPLES) + "/" + name;
}

} // namespace streamtest
