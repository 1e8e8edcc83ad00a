#pragma once

// What the channel pins carry, as samples at full scale +-1.0: the full scale follows the pin kind,
// and a block of all channel pins becomes one interleaved block for the output.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace refhost::cli {

// The value that plays as full scale on pins of `pinFlags` fed from a file of `fileType`:
//   Play Buffer: the host's device samples (32768 or 2147483648), but 1.0 for float files, whose
//                samples the plug-in passes on unscaled;
//   integer pins: their own width (128, 32768, 2147483648);
//   float pins: the file's own samples unchanged, so the file type's width (1.0 for float files).
double FullScaleOf(uint32_t pinFlags, int32_t fileType, int32_t deviceBits);

// One channel pin's `frames` elements of the pins' type (by `pinFlags`, as the plug-in reads them)
// into `out`, each divided by `fullScale`. Any thread; no allocation.
void ConvertPin(const uint8_t* buffer, uint32_t pinFlags, double fullScale, float* out, size_t frames);

// Gathers one block. Processing thread, under the host's lock (the buffers are the host's pins).
class BlockGather {
public:
    BlockGather(int32_t channels, int32_t frames, uint32_t pinFlags, double fullScale);
    // `buffers[k]` is channel pin k's buffer of `frames` elements of the pins' type. Returns the
    // block interleaved, frame by frame, each element divided by the full scale.
    const double* Gather(const uint8_t* const* buffers);
    int32_t Channels() const { return ChannelCount; }
    int32_t Frames() const { return FrameCount; }

private:
    template <typename T> void GatherAs(const uint8_t* const* buffers);

    int32_t ChannelCount;
    int32_t FrameCount;
    uint32_t Flags;
    double Scale; // 1 / full scale
    std::vector<double> Interleaved;
};

} // namespace refhost::cli
