// One block: the read of the open stream, the status pin, the progress post and the conversion
// into the channel pins.

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "host/PlugIn.h"
#include "platform/Clock.h"
#include "stream/Convert.h"

namespace {

// The position bar moves at most five times a second.
constexpr uint32_t kProgressIntervalMs = 200;

// A block whose pins are ragged (some pin holds fewer elements than pin 0) converts pin by pin
// through a view that shows one pin at a time; beyond this many pins it is only silenced.
constexpr int32_t kMaxRaggedPins = 64;

void SetStatusByte(PinFormat* statusPin, uint8_t value)
{
    if (statusPin && statusPin->Buffer)
        *static_cast<uint8_t*>(statusPin->Buffer) = value;
}

// The elements of `width` bytes (pin 0's type, which decides for every pin) that pin k receives:
// pin 0's count, or fewer when its own buffer holds fewer bytes.
int32_t ElementsOf(const PinFormat* pin, int32_t count, int width)
{
    if (width <= 0)
        return 0;
    const int64_t fit = PinBufferBytes(*pin) / width;
    return fit < count ? int32_t(fit) : count;
}

// Whether some channel pin with a buffer holds fewer bytes than pin 0's count of elements. Asked
// every block of every pin, so the usual answer takes one pass without a branch per test: a pin of
// pin 0's flags (the pins the dialog sets up all are) has elements of pin 0's width, so its own
// Count decides, and only when some pin has other flags or a smaller Count are the bytes compared
// (bytes, not elements: a division would cost a 64-bit divide per pin).
bool PinsAreRagged(PinFormat* const* outputs, int32_t n, int32_t count, uint32_t flags, int width)
{
    if (count <= 0)
        return false;
    // A pin without a buffer counts here too: should it differ, the exact pass below passes over it.
    uint32_t differ = 0;
    for (int32_t k = 1; k < n; ++k) {
        const PinFormat* pin = outputs[k];
        if (pin)
            differ |= (pin->Flags ^ flags) | uint32_t(pin->Count < count);
    }
    if (differ == 0 && width > 0)
        return false;
    // Without a type no pin receives an element: every pin with a buffer falls short.
    const int64_t wanted = width > 0 ? int64_t(count) * int64_t(width) : INT64_MAX;
    for (int32_t k = 1; k < n; ++k) {
        const PinFormat* pin = outputs[k];
        if (!pin || !pin->Buffer)
            continue;
        if (width > 0 && pin->Flags == flags ? pin->Count < count : PinBufferBytes(*pin) < wanted)
            return true;
    }
    return false;
}

// Silence in every channel pin, each within its own buffer.
void ClearPins(PinFormat** outputs, int32_t n, int32_t count, int width, bool ragged)
{
    if (!ragged) {
        ClearChannelPins(outputs, n, count, width);
        return;
    }
    for (int32_t k = 0; k < n; ++k)
        if (outputs[k])
            ClearChannelPins(&outputs[k], 1, ElementsOf(outputs[k], count, width), width);
}

// Processing thread: posts the play position, at most every 200 ms and only when it changed.
void ReportProgress(PlugIn& self, int64_t position)
{
    const int64_t fileBytes = self.Stream.Shape().FileBytes;
    if (fileBytes <= 0 || self.ProgressOn.load(std::memory_order_relaxed) == 0)
        return;
    const int32_t percent = self.Progress.At(position, fileBytes);
    if (percent == self.LastPercent)
        return;
    const uint32_t tick = platform::TickMs();
    // The difference is taken modulo 2^32, so the tick count may wrap. The tick moves in steps of
    // the system timer: 200 ms of ticks may be less in real time, so the rule waits a step more.
    // A changed position waits for its post through many blocks, each of which asks: the step is
    // asked only once the 200 ms have passed.
    const uint32_t elapsed = tick - self.LastPostTick;
    if (elapsed < kProgressIntervalMs || elapsed < kProgressIntervalMs + platform::TickStepMs())
        return;
    self.LastPostTick = tick;
    self.LastPercent = percent;
    platform::PostMessage(self.Dialog.Handle(), WM_SET_PROGRESS, platform::WParam(percent), 0);
}

// Processing thread. Raw files whose sample size is not their type's are silenced instead. Inline
// in Process: a call would pass nine arguments and save the registers of both, every block.
inline __attribute__((always_inline)) void ConvertBlock(PlugIn& self, const uint8_t* samples, PinFormat** outputs,
                                                        int32_t n, int32_t count, uint32_t flags,
                                                        int32_t hostSampleFormat, int width, bool ragged)
{
    const StreamShape& shape = self.Stream.Shape();
    if (IsRawFileType(shape.Type) && shape.SampleBytes != RawSampleBytes(shape.Type)) {
        ClearPins(outputs, n, count, width, ragged);
        return;
    }
    PlugIn::ConversionChoice& last = self.LastConversion;
    const bool adjust = self.AdjustBits.load(std::memory_order_relaxed) != 0;
    if (last.Type != shape.Type || last.Flags != flags || last.Adjust != adjust
        || last.HostSampleFormat != hostSampleFormat || last.Channels != n) {
        last.Type = shape.Type;
        last.Flags = flags;
        last.Adjust = adjust;
        last.HostSampleFormat = hostSampleFormat;
        last.Channels = n;
        last.Loop = SelectConversion(shape.Type, flags, adjust, hostSampleFormat, n);
    }
    if (!last.Loop)
        return;
    if (!ragged) {
        last.Loop(samples, outputs, n, count);
        return;
    }
    // Each pin over its own elements: the loop sees one pin at a time and passes over the rest.
    if (n > kMaxRaggedPins) {
        ClearPins(outputs, n, count, width, ragged);
        return;
    }
    PinFormat* view[kMaxRaggedPins] = {};
    for (int32_t k = 0; k < n; ++k) {
        PinFormat* pin = outputs[k];
        if (!pin || !pin->Buffer)
            continue;
        view[k] = pin;
        last.Loop(samples, view, n, ElementsOf(pin, count, width));
        view[k] = nullptr;
    }
}

} // namespace

// Processing thread: no lock, no allocation, no message but a post; always 1. Reads of the
// stream's shape only what its opening fixed.
int32_t PlugIn::Process(void*, PinFormat** outputs, uint8_t* control)
{
    // The host's control byte gates the whole block: nothing is written, nothing metered.
    if (control && !(*control & 1))
        return 1;
    const int32_t outputCount = GetOutputCount();
    // Without pin 0 there is no block length to read (and no pin to write).
    if (!outputs || outputCount < 1 || !outputs[0])
        return 1;
    const int32_t n = outputCount - 1;
    const int32_t count = outputs[0]->Count;
    if (count <= 0)
        return 1;
    const uint32_t flags = outputs[0]->Flags;
    const int32_t hostSampleFormat = CallHost(HOST_GET_SAMPLE_FORMAT, 1);
    const int width = PinElementWidth(flags);
    // Pin 0's flags decide the type of every pin; each pin's own record how many bytes it holds.
    const bool ragged = PinsAreRagged(outputs, n, count, flags, width);

    // No stream, or pins without a data type: silence, which the meter still measures.
    if (!Streaming.load(std::memory_order_relaxed) || width == 0) {
        ClearPins(outputs, n, count, width, ragged);
        MeterBlock(outputs, n, count, ragged);
        return 1;
    }

    // Paused: each pin's own Count of elements is silenced, within its own buffer; the file is not
    // read, so the position, the status pin and the progress stay as they are.
    if (BypassNow() == 1) {
        for (int32_t k = 0; k < n; ++k) {
            PinFormat* pin = outputs[k];
            if (pin && pin->Count > 0 && width > 0) {
                const int32_t fit = int32_t(std::min<int64_t>(pin->Count, PinBufferBytes(*pin) / width));
                ClearChannelPins(&outputs[k], 1, fit, width);
            }
        }
        MeterBlock(outputs, n, count, ragged);
        return 1;
    }

    if (n <= 0)
        return 1;

    const StreamShape& shape = Stream.Shape();
    // One pin per channel of the file, or the pins cannot carry it.
    if (n != shape.Channels) {
        ClearPins(outputs, n, count, width, ragged);
        MeterBlock(outputs, n, count, ragged);
        return 1;
    }

    if (shape.Type < 0) {
        MeterBlock(outputs, n, count, ragged);
        return 1;
    }

    // The block buffer was sized for the block length when the stream opened; a longer block
    // than that (the host changed the pins without a reopen) cannot be read into it.
    const bool blockFits = Stream.BlockFits(count);
    PinFormat* statusPin = outputs[n];
    const bool loop = Loop.load(std::memory_order_relaxed) != 0;

    // After Stop the file is closed while Streaming stays set: the pins keep what they hold.
    const bool raw = IsRawFileType(shape.Type);
    const bool readable = raw ? Stream.RawOpen() : (shape.Type == Wave16 && Stream.WavOpen());
    if (shape.Type == Wave16 && Stream.WavHeader().BitsPerSample != 16) {
        ClearPins(outputs, n, count, width, ragged);
    } else if (readable) {
        if (!blockFits) {
            ClearPins(outputs, n, count, width, ragged);
        } else {
            bool metEnd = false;
            const uint8_t* samples =
                raw ? Stream.ReadRawBlock(count, loop, metEnd) : Stream.ReadWavBlock(count, loop, metEnd);
            EndOfFile.store(metEnd ? 1 : 0, std::memory_order_relaxed);
            SetStatusByte(statusPin, metEnd ? 1 : 0);
            ReportProgress(*this, Stream.Position());
            ConvertBlock(*this, samples, outputs, n, count, flags, hostSampleFormat, width, ragged);
        }
    }

    MeterBlock(outputs, n, count, ragged);
    return 1;
}
