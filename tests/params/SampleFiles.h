#pragma once

// Small sample files made by the tests themselves, in scratch folders that go away with the test.

#include <cstdint>
#include <string>
#include <vector>

namespace paramtest {

// A folder of its own, removed with everything in it when the object goes.
class ScratchDir {
public:
    // Below the running program's directory (the host directory), or in the system's temporary
    // folder, outside it.
    enum class Where { BelowHost, Outside };
    explicit ScratchDir(Where where = Where::Outside);
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    // The folder's full path, without a trailing separator.
    const std::string& Path() const { return Root; }
    // `relative` below the folder ('/' separates), in this target's form.
    std::string File(const std::string& relative) const;

private:
    std::string Root;
};

// The directory of the running program, without a trailing separator.
std::string HostDirectory();

// A 16-bit PCM RIFF/WAVE file with `channels` channels and `frames` frames of a ramp.
// The header's channel count may be anything, 0 included.
void WriteWav(const std::string& path, uint16_t channels, uint32_t frames);
// A headerless file of `bytes` bytes.
void WriteRaw(const std::string& path, size_t bytes);
// Any bytes.
void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes);

} // namespace paramtest
