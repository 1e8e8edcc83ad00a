#pragma once

// Scratch folders of the tests, and the files they write there: the one place for both, used by
// the stream, parameter, boundary and command-line tests and the stress run.

#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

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
    // `relative` below the folder ('/' separates), in this target's form; its folders are made.
    std::string File(const std::string& relative) const;

private:
    std::string Root;
};

// A fresh folder named after the running test, with its trailing separator; the next run of the
// same test removes it, so that a failed run leaves its files to look at.
std::string RunningTestDir();

// The directory of the running program, without a trailing separator.
std::string HostDirectory();

// Any bytes, as a file; throws when the file cannot be written.
void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes);

} // namespace testsupport
