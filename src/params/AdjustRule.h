#pragma once

#include <cstdint>

#include "host/HostServices.h"
#include "stream/FileType.h"

// Bit adjustment scales integer samples to the host's device sample width, so it is offered
// exactly when the file holds integer samples of another width than the device's. `type` is
// the file type chosen in the dialog, `sampleFormat` the host's answer to HOST_GET_SAMPLE_FORMAT;
// any answer but 16-bit or 32-bit devices leaves nothing to adjust to.
constexpr bool AdjustAvailable(int32_t type, int32_t sampleFormat)
{
    if (sampleFormat == HOST_SAMPLES_16BIT)
        return type == Integer8 || type == Integer32;
    if (sampleFormat == HOST_SAMPLES_32BIT)
        return type == Wave16 || type == Integer8 || type == Integer16;
    return false;
}
