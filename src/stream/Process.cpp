// One block: the read of the open stream, the status pin, the progress post and the conversion
// into the channel pins.

#include <cstring>

#include "host/PlugIn.h"
#include "platform/Clock.h"
#include "stream/Checked.h"
#include "stream/Convert.h"

namespace {

// The position bar moves at most five times a second.
constexpr uint32_t kProgressIntervalMs = 200;

void SetStatusByte(PinFormat* statusPin, uint8_t value)
{
    if (statusPin && statusPin->Buffer)
        *static_cast<uint8_t*>(statusPin->Buffer) = value;
}

// Processing thread: posts the play position, at most every 200 ms and only when it changed.
void ReportProgress(PlugIn& self, int64_t position)
{
    if (self.FileBytes <= 0 || self.ProgressOn == 0)
        return;
    const int32_t percent = self.Progress.At(position, self.FileBytes);
    if (percent == self.LastPercent)
        return;
    const uint32_t tick = platform::TickMs();
    // The difference is taken modulo 2^32, so the tick count may wrap.
    if (uint32_t(tick - self.LastPostTick) < kProgressIntervalMs)
        return;
    self.LastPostTick = tick;
    self.LastPercent = percent;
    platform::PostMessage(self.Dialog.Handle(), WM_SET_PROGRESS, platform::WParam(percent), 0);
}

// Processing thread. The raw file is read with one read per block; whatever part of the block
// lies beyond the end of the file is silence, never what the previous block left behind.
// Returns where the block's samples lie: in the file's buffer when it held the whole block (no
// copy), else in the block buffer.
const uint8_t* ReadRawBlock(PlugIn& self, PinFormat* statusPin, int32_t count)
{
    const size_t samples = size_t(self.NumChannel) * size_t(count);
    const size_t blockBytes = samples * size_t(self.SampleBytes);
    const uint8_t* blockSamples = self.ReadBuffer;
    if (self.RawFile.AtEnd()) {
        // The block that meets the end is silent; with Loop the file starts again in the next.
        if (self.Loop)
            self.RawFile.Seek(0, platform::FileStream::Origin::Begin);
        std::memset(self.ReadBuffer, 0, blockBytes);
        self.EndOfFile = 1;
        SetStatusByte(statusPin, 1);
    } else {
        if (const uint8_t* taken = self.RawFile.TakeBuffered(blockBytes)) {
            blockSamples = taken;
        } else {
            const size_t got = self.RawFile.Read(self.ReadBuffer, size_t(self.SampleBytes), samples);
            const size_t gotBytes = got * size_t(self.SampleBytes);
            if (gotBytes < blockBytes)
                std::memset(self.ReadBuffer + gotBytes, 0, blockBytes - gotBytes);
        }
        self.EndOfFile = 0;
        SetStatusByte(statusPin, 0);
    }
    ReportProgress(self, self.RawFile.Tell());
    return blockSamples;
}

// Processing thread. One read per block, two when the block runs into the end and loops.
// Whatever part of the block no read filled is silence, never what the previous block left.
// Returns where the block's samples lie, as ReadRawBlock does.
const uint8_t* ReadWavBlock(PlugIn& self, PinFormat* statusPin, int32_t count)
{
    const uint32_t channels = self.WavFormat.Channels;
    const size_t frameBytes = size_t(channels) * 2;
    const size_t blockBytes = frameBytes * size_t(count);
    if (const uint8_t* taken = self.Wav.TakeBlock(uint32_t(channels * uint32_t(count)))) {
        self.EndOfFile = 0;
        SetStatusByte(statusPin, 0);
        ReportProgress(self, self.Wav.Position());
        return taken;
    }
    const int got = self.Wav.ReadBlock(self.ReadBuffer, uint32_t(channels * uint32_t(count)));
    size_t filled = size_t(got);
    if (self.Wav.AtEnd()) {
        if (self.Loop) {
            self.Wav.Rewind();
            // A file longer than one block completes this block from the start of the data. The
            // completion starts at a whole frame, so channels stay on their pins and the block
            // never grows beyond its frames.
            const uint32_t dataFrames = self.Wav.Info.DataSize / (channels * uint32_t(self.Wav.BytesPerSample));
            if (dataFrames > uint32_t(count)) {
                const size_t framesGot = size_t(got) / frameBytes;
                const size_t framesLeft = size_t(count) - framesGot;
                filled = framesGot * frameBytes;
                filled += size_t(self.Wav.ReadBlock(self.ReadBuffer + filled, uint32_t(framesLeft * channels)));
            }
        } else {
            // Without Loop the file's last, partial block is dropped.
            filled = 0;
        }
        self.EndOfFile = 1;
        SetStatusByte(statusPin, 1);
    } else {
        self.EndOfFile = 0;
        SetStatusByte(statusPin, 0);
    }
    if (filled < blockBytes)
        std::memset(self.ReadBuffer + filled, 0, blockBytes - filled);
    ReportProgress(self, self.Wav.Position());
    return self.ReadBuffer;
}

// Processing thread. Raw files whose sample size is not their type's are silenced instead.
void ConvertBlock(PlugIn& self, const uint8_t* samples, PinFormat** outputs, int32_t n, int32_t count,
                  uint32_t flags, int32_t hostSampleFormat, int width)
{
    if (IsRawFileType(self.Type) && self.SampleBytes != RawSampleBytes(self.Type)) {
        ClearChannelPins(outputs, n, count, width);
        return;
    }
    PlugIn::ConversionChoice& last = self.LastConversion;
    const bool adjust = self.AdjustBits != 0;
    if (last.Type != self.Type || last.Flags != flags || last.Adjust != adjust || last.HostSampleFormat != hostSampleFormat
        || last.Channels != n) {
        last.Type = self.Type;
        last.Flags = flags;
        last.Adjust = adjust;
        last.HostSampleFormat = hostSampleFormat;
        last.Channels = n;
        last.Loop = SelectConversion(self.Type, flags, adjust, hostSampleFormat, n);
    }
    if (last.Loop)
        last.Loop(samples, outputs, n, count);
}

} // namespace

// Processing thread: no lock, no allocation, no message but a post; always 1.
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

    // No stream, or pins without a data type: silence, which the meter still measures.
    if (!Streaming || width == 0) {
        ClearChannelPins(outputs, n, count, width);
        MeterBlock(outputs, n, count);
        return 1;
    }

    // Paused: each pin's own buffer is silenced; the file is not read, so the position, the
    // status pin and the progress stay as they are.
    if (Bypass == 1) {
        for (int32_t k = 0; k < n; ++k)
            if (outputs[k])
                ClearChannelPins(&outputs[k], 1, outputs[k]->Count, width);
        MeterBlock(outputs, n, count);
        return 1;
    }

    if (n <= 0)
        return 1;

    // One pin per channel of the file, or the pins cannot carry it.
    if (n != NumChannel) {
        ClearChannelPins(outputs, n, count, width);
        MeterBlock(outputs, n, count);
        return 1;
    }

    if (Type < 0) {
        MeterBlock(outputs, n, count);
        return 1;
    }

    // The block buffer was sized for the block length when the stream opened; a longer block
    // than that (the host changed the pins without a reopen) cannot be read into it.
    uint64_t blockBytes = 0;
    const bool blockFits = CheckedMul(uint64_t(uint32_t(NumChannel)) * uint64_t(uint32_t(SampleBytes)),
                                      uint64_t(count), blockBytes)
                        && ReadBuffer && blockBytes <= ReadBufferBytes;
    PinFormat* statusPin = outputs[n];

    if (IsRawFileType(Type)) {
        // After Stop the file is closed while Streaming stays set: the pins keep what they hold.
        if (RawFile.IsOpen()) {
            if (!blockFits) {
                ClearChannelPins(outputs, n, count, width);
            } else {
                const uint8_t* samples = ReadRawBlock(*this, statusPin, count);
                ConvertBlock(*this, samples, outputs, n, count, flags, hostSampleFormat, width);
            }
        }
    } else if (Type == Wave16) {
        if (WavFormat.BitsPerSample != 16) {
            ClearChannelPins(outputs, n, count, width);
        } else if (Wav.IsOpen) {
            if (!blockFits) {
                ClearChannelPins(outputs, n, count, width);
            } else {
                const uint8_t* samples = ReadWavBlock(*this, statusPin, count);
                ConvertBlock(*this, samples, outputs, n, count, flags, hostSampleFormat, width);
            }
        }
    }

    MeterBlock(outputs, n, count);
    return 1;
}

