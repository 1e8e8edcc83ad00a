/*
 * Fills buffers with index-derived patterns that repeat only after 65536 samples or 256 bytes,
 * then writes them out; with 0 channels the sample buffer is empty.
 */
#include "SampleFiles.h"

#include "support/WavBuilder.h"

namespace paramtest {

void WriteWav(const std::string& path, uint16_t channels, uint32_t frames)
{
    std::vector<int16_t> samples(size_t(frames) * channels);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = int16_t(uint16_t(i * 37u));
    WriteBytes(path, testsupport::SimpleWav(channels, 8000, samples));
}

void WriteRaw(const std::string& path, size_t bytes)
{
    std::vector<uint8_t> b(bytes);
    for (size_t i = 0; i < bytes; ++i)
        b[i] = uint8_t(i * 7u);
    WriteBytes(path, b);
}

} // namespace paramtest
