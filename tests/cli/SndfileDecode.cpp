/*
 * Opens a file with libsndfile, reads its frames in one call and divides every sample by the
 * scale.
 */
#include "SndfileDecode.h"

#include <sndfile.h>

namespace clitest {

Decoded DecodeWithSndfile(const std::string& path, double scale)
{
    Decoded d;
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file)
        return d;
    d.channels = info.channels;
    d.rate = info.samplerate;
    // Set before the read, as libsndfile otherwise scales integers to the -1 to 1 range.
    sf_command(file, SFC_SET_NORM_DOUBLE, nullptr, SF_FALSE);
    d.samples.resize(size_t(info.frames) * size_t(info.channels));
    sf_readf_double(file, d.samples.data(), info.frames);
    for (double& s : d.samples)
        s /= scale;
    sf_close(file);
    return d;
}

} // namespace clitest
