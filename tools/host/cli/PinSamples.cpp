/*
 * Turns the raw elements of channel pins into samples around +-1.0. FullScaleOf picks the divisor
 * from pin flags, file type and device width; ConvertPin and BlockGather take that divisor and
 * multiply each element by its reciprocal, so it must not be zero. Both pick the element type in
 * the same order, from double down to 8-bit, with double as the fallback. A BlockGather serves one
 * block shape: its constructor sizes the buffer that every Gather call refills.
 */
#include "PinSamples.h"

#include <cstring>

#include "host/PinFormat.h"
#include "stream/FileType.h"

namespace refhost::cli {

namespace {

constexpr double kScale8 = 128.0;
constexpr double kScale16 = 32768.0;
constexpr double kScale32 = 2147483648.0;

double FileTypeScale(int32_t fileType)
{
    switch (fileType) {
    case Integer8:  return kScale8;
    case Wave16:
    case Integer16: return kScale16;
    case Integer32: return kScale32;
    default:        return 1.0;
    }
}

} // namespace

double FullScaleOf(uint32_t pinFlags, int32_t fileType, int32_t deviceBits)
{
    if (pinFlags & PIN_PLAY_BUFFER)
        return fileType == Float32 || fileType == Float64 ? 1.0 : deviceBits == 32 ? kScale32 : kScale16;
    if (pinFlags & PIN_INT8)
        return kScale8;
    if (pinFlags & PIN_INT16)
        return kScale16;
    if (pinFlags & PIN_INT32)
        return kScale32;
    // No integer width is set here, so the file type decides: an Integer16 file on float pins
    // gives 32768, and its sample 16384 comes out as 0.5.
    return FileTypeScale(fileType);
}

namespace {

template <typename T> void ConvertPinAs(const uint8_t* buffer, double scale, float* out, size_t frames)
{
    for (size_t j = 0; j < frames; ++j) {
        T element;
        // Copying the bytes keeps this valid for a buffer that is not aligned for T.
        std::memcpy(&element, buffer + j * sizeof(T), sizeof(T));
        out[j] = float(double(element) * scale);
    }
}

} // namespace

void ConvertPin(const uint8_t* buffer, uint32_t pinFlags, double fullScale, float* out, size_t frames)
{
    const double scale = 1.0 / fullScale;
    if (pinFlags & PIN_FLOAT64)
        ConvertPinAs<double>(buffer, scale, out, frames);
    else if (pinFlags & PIN_FLOAT32)
        ConvertPinAs<float>(buffer, scale, out, frames);
    else if (pinFlags & PIN_INT32)
        ConvertPinAs<int32_t>(buffer, scale, out, frames);
    else if (pinFlags & PIN_INT16)
        ConvertPinAs<int16_t>(buffer, scale, out, frames);
    else if (pinFlags & PIN_INT8)
        ConvertPinAs<int8_t>(buffer, scale, out, frames);
    else
        ConvertPinAs<double>(buffer, scale, out, frames); // Play Buffer
}

BlockGather::BlockGather(int32_t channels, int32_t frames, uint32_t pinFlags, double fullScale)
    : ChannelCount(channels), FrameCount(frames), Flags(pinFlags), Scale(1.0 / fullScale),
      Interleaved(size_t(channels) * size_t(frames))
{
}

template <typename T> void BlockGather::GatherAs(const uint8_t* const* buffers)
{
    const size_t channels = size_t(ChannelCount);
    for (size_t k = 0; k < channels; ++k) {
        const uint8_t* pin = buffers[k];
        // Pin k fills every channels-th slot from k on: with 2 channels and 3 frames, pin 1 writes
        // slots 1, 3 and 5.
        double* out = Interleaved.data() + k;
        for (size_t j = 0; j < size_t(FrameCount); ++j, out += channels) {
            T element;
            std::memcpy(&element, pin + j * sizeof(T), sizeof(T));
            *out = double(element) * Scale;
        }
    }
}

const double* BlockGather::Gather(const uint8_t* const* buffers)
{
    // The pins' data type as the plug-in reads it from pin 0's flags: a later flag wins.
    if (Flags & PIN_FLOAT64)
        GatherAs<double>(buffers);
    else if (Flags & PIN_FLOAT32)
        GatherAs<float>(buffers);
    else if (Flags & PIN_INT32)
        GatherAs<int32_t>(buffers);
    else if (Flags & PIN_INT16)
        GatherAs<int16_t>(buffers);
    else if (Flags & PIN_INT8)
        GatherAs<int8_t>(buffers);
    else
        GatherAs<double>(buffers); // Play Buffer
    // This points into the object's own buffer, so the next Gather overwrites the block.
    return Interleaved.data();
}

} // namespace refhost::cli
