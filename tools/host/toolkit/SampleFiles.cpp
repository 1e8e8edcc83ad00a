/*
 * Builds a temporary folder of wave files, some well-formed and some deliberately broken, and
 * deletes it again. SampleFilesIn only composes the paths; WriteSampleFiles makes the folder,
 * takes its paths from there and writes the contents. The same SampleFiles value then goes to
 * RemoveSampleFiles, which needs nothing but its Folder.
 */
#include "SampleFiles.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>

#include "support/WavBuilder.h"

namespace refhost {

namespace {

namespace fs = std::filesystem;

std::string In(const std::string& folder, const char* name) { return (fs::path(folder) / name).string(); }

// A canonical 16-bit PCM file at 44 100 Hz: the RIFF header, "fmt " and "data". Every channel
// carries a ramp of its own, so that a swapped or shifted channel would show in a module's pins.
std::vector<uint8_t> PcmWave(uint16_t channels, uint32_t frames)
{
    std::vector<int16_t> samples;
    samples.reserve(size_t(frames) * channels);
    // Samples are interleaved and wrap at 16 bits: frame 1 of channel 1 is 37 + 4099 = 4136, and
    // frame 886 of channel 0 is 32782, stored as -32754.
    for (uint32_t frame = 0; frame < frames; ++frame)
        for (uint16_t channel = 0; channel < channels; ++channel)
            samples.push_back(int16_t(uint16_t((frame * 37u + channel * 4099u) & 0xFFFF)));
    return testsupport::SimpleWav(channels, 44100, samples);
}

bool Write(const std::string& path, const std::vector<uint8_t>& bytes, std::string* error)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    const bool written = file && (bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size());
    if (file && std::fclose(file) != 0)
        return false;
    if (!written && error)
        *error = "cannot write '" + path + "'";
    return written;
}

} // namespace

std::vector<std::string> SampleFiles::Playable() const { return {Stereo, Mono, Six, Long, Tiny}; }
// Two of these are not files with bad contents: Missing is a path that is never written, and
// Folder is the directory itself.
std::vector<std::string> SampleFiles::Hostile() const { return {Empty, Cut, Noise, Raw, Missing, Folder}; }

SampleFiles SampleFilesIn(const std::string& folder)
{
    SampleFiles files;
    files.Folder = folder;
    files.Stereo = In(folder, "stereo.wav");
    files.Mono = In(folder, "mono.wav");
    files.Six = In(folder, "six.wav");
    files.Long = In(folder, "long.wav");
    files.Tiny = In(folder, "tiny.wav");
    files.Empty = In(folder, "empty.wav");
    files.Cut = In(folder, "cut.wav");
    files.Noise = In(folder, "noise.wav");
    files.Raw = In(folder, "samples.raw");
    files.Missing = In(folder, "missing.wav");
    return files;
}

bool WriteSampleFiles(uint64_t seed, SampleFiles& files, std::string* error)
{
    std::error_code failure;
    const fs::path base = fs::temp_directory_path(failure);
    if (failure) {
        if (error)
            *error = "no temporary folder: " + failure.message();
        return false;
    }
    const auto stamp = uint64_t(std::chrono::steady_clock::now().time_since_epoch().count());
    const fs::path folder = base / ("tessaron-validate-" + std::to_string(seed % 1000000) + "-" + std::to_string(stamp % 1000000007));
    // Also answers false when the folder already exists, so an existing one is refused, not
    // reused.
    if (!fs::create_directories(folder, failure)) {
        if (error)
            *error = "cannot make '" + folder.string() + "': " + failure.message();
        return false;
    }
    // Set before the first write, so that a caller can still remove the folder when a write fails.
    files = SampleFilesIn(folder.string());

    // Only the low 32 bits of the seed shape the noise.
    std::mt19937 random{uint32_t(seed)};
    std::vector<uint8_t> noise(4096);
    for (uint8_t& byte : noise)
        byte = uint8_t(random());
    std::vector<uint8_t> cut = PcmWave(2, 100);
    // 12 bytes of RIFF header and 8 of chunk header leave 10 of the 16 bytes that "fmt "
    // announces.
    cut.resize(30);
    std::vector<uint8_t> raw = PcmWave(2, 20000);
    // Without the 44 header bytes, 20000 * 2 * 2 = 80000 bytes of bare samples remain.
    raw.erase(raw.begin(), raw.begin() + 44);
    return Write(files.Stereo, PcmWave(2, 120000), error) && Write(files.Mono, PcmWave(1, 20000), error) &&
           Write(files.Six, PcmWave(6, 10000), error) && Write(files.Long, PcmWave(2, 1u << 20), error) &&
           Write(files.Tiny, PcmWave(2, 5), error) && Write(files.Empty, PcmWave(2, 0), error) &&
           Write(files.Cut, cut, error) && Write(files.Noise, noise, error) && Write(files.Raw, raw, error);
}

void RemoveSampleFiles(const SampleFiles& files)
{
    std::error_code ignored;
    // Deletes the whole tree, including whatever else was put there, so Folder must not be a
    // directory worth keeping. A failure goes unreported.
    if (!files.Folder.empty())
        fs::remove_all(files.Folder, ignored);
}

} // namespace refhost
