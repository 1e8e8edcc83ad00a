#pragma once

// The sample files the checks offer a module wherever registration says a parameter takes a
// file: 16-bit PCM WAV files of several channel counts and lengths, and files a module must
// survive (an empty one, one cut short, noise under a WAV name). The parent writes them once
// into a folder of their own below the system's temporary folder; every child finds them there.

#include <cstdint>
#include <string>
#include <vector>

namespace refhost {

struct SampleFiles {
    std::string Folder;
    std::string Stereo;  // 2 channels, 120 000 frames
    std::string Mono;    // 1 channel, 20 000 frames
    std::string Six;     // 6 channels, 10 000 frames
    std::string Long;    // 2 channels, 1 << 20 frames: a run of blocks that never reaches the end
    std::string Tiny;    // 2 channels, 5 frames
    std::string Empty;   // a WAV header and no samples
    std::string Cut;     // a WAV header cut off in its format chunk
    std::string Noise;   // random bytes under a WAV name
    std::string Raw;     // 16-bit samples without a header
    std::string Missing; // a name in the folder that no file has

    std::vector<std::string> Playable() const; // the WAV files with samples
    std::vector<std::string> Hostile() const;  // the others, the missing name among them
};

// The names in `folder`, as the parent wrote them.
SampleFiles SampleFilesIn(const std::string& folder);
// Makes a new folder and writes the files; false with a reason when it cannot.
bool WriteSampleFiles(uint64_t seed, SampleFiles& files, std::string* error);
void RemoveSampleFiles(const SampleFiles& files);

} // namespace refhost
