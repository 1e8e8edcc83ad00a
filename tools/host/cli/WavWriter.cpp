/*
 * Builds a complete WAV image in memory from float samples and writes it in one go under a
 * ".partial" name beside the target. Open must succeed before Commit, which encodes, closes and
 * renames; Discard, also run by the destructor, cleans up. File is non-null while the stream is
 * open, and Temporary is non-empty while a name may still need removing. A successful Commit
 * clears both, which turns the later Discard into a no-op.
 */
#include "WavWriter.h"

#include <cerrno>
#include <cmath>
#include <cstring>

namespace refhost::cli {

namespace {

// Shifting gives the little-endian order WAV needs on any host: 0x1234 goes out as 0x34, 0x12.
void Put16(std::vector<uint8_t>& out, uint16_t v) { out.push_back(uint8_t(v)); out.push_back(uint8_t(v >> 8)); }
void Put32(std::vector<uint8_t>& out, uint32_t v) { for (int s = 0; s < 32; s += 8) out.push_back(uint8_t(v >> s)); }

// 0.5 becomes 16384, while 1.0 scales to 32768, one past the top, and is stored as 32767.
int16_t ToPcm16(float sample)
{
    // Full scale is 32768 so that 16-bit samples pass through unchanged; the top is clipped.
    const double scaled = std::nearbyint(double(sample) * 32768.0);
    // The negated comparison is also true for NaN, which would be undefined in the cast below.
    if (!(scaled > -32768.0))
        return -32768;
    if (scaled > 32767.0)
        return 32767;
    return int16_t(scaled);
}

} // namespace

WavWriter::~WavWriter() { Discard(); }

bool WavWriter::Open(const std::string& path, std::string* reason)
{
    Target = path;
    Temporary = path + ".partial";
    File = std::fopen(Temporary.c_str(), "wb");
    if (!File && reason)
        *reason = std::strerror(errno);
    return File != nullptr;
}

bool WavWriter::Commit(const std::vector<float>& samples, int channels, uint32_t rate, OutputFormat format, std::string* reason)
{
    if (!File)
        return false;
    const uint16_t bytesPerSample = format == OutputFormat::Pcm16 ? 2 : 4;
    const uint64_t dataBytes = uint64_t(samples.size()) * bytesPerSample;
    // The limit is 4294967216 bytes, so adding 36 for the RIFF size still fits 32 bits.
    if (dataBytes > 0xFFFFFFF0u - 64) {
        if (reason)
            *reason = "the output is too long for a WAV file";
        Discard();
        return false;
    }
    std::vector<uint8_t> bytes;
    bytes.reserve(size_t(44 + dataBytes));
    bytes.insert(bytes.end(), {'R', 'I', 'F', 'F'});
    // The RIFF size leaves out its own first 8 bytes: 44 bytes of header less 8 is 36.
    Put32(bytes, uint32_t(36 + dataBytes));
    bytes.insert(bytes.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    Put32(bytes, 16);
    Put16(bytes, format == OutputFormat::Pcm16 ? 1 : 3); // PCM or IEEE float
    Put16(bytes, uint16_t(channels));
    Put32(bytes, rate);
    // Bytes per second, then bytes per frame: 48000 Hz stereo in 16 bits gives 192000 and 4.
    Put32(bytes, rate * uint32_t(channels) * bytesPerSample);
    Put16(bytes, uint16_t(channels * bytesPerSample));
    Put16(bytes, uint16_t(bytesPerSample * 8));
    bytes.insert(bytes.end(), {'d', 'a', 't', 'a'});
    Put32(bytes, uint32_t(dataBytes));
    for (float sample : samples) {
        if (format == OutputFormat::Pcm16) {
            Put16(bytes, uint16_t(ToPcm16(sample)));
        } else {
            uint32_t word;
            std::memcpy(&word, &sample, sizeof word);
            Put32(bytes, word);
        }
    }
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), File) == bytes.size();
    // Closing flushes what stdio still buffers, so a full disk may show only here. The pointer is
    // cleared even on failure, as the stream is gone and must not be closed twice.
    const bool closed = std::fclose(File) == 0;
    File = nullptr;
    // Windows does not rename over an existing file.
    std::remove(Target.c_str());
    if (!written || !closed || std::rename(Temporary.c_str(), Target.c_str()) != 0) {
        if (reason)
            *reason = std::strerror(errno);
        std::remove(Temporary.c_str());
        Temporary.clear();
        return false;
    }
    Temporary.clear();
    return true;
}

void WavWriter::Discard()
{
    if (File) {
        std::fclose(File);
        File = nullptr;
    }
    if (!Temporary.empty()) {
        std::remove(Temporary.c_str());
        Temporary.clear();
    }
}

} // namespace refhost::cli
