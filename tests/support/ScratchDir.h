#pragma once

// Scratch folders of the tests, and the files they write there: the one place for both, used by
// the stream, parameter, boundary and command-line tests and the stress run.

#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

// A folder of its own (a name no other process or run has), removed with everything in it when
// the object goes.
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

// A fresh folder named after the running test and of this run alone, with its trailing separator;
// removed with everything in it when the test ends. TESSARON_KEEP_SCRATCH=1 keeps the folders of
// ScratchDir and RunningTestDir, to look at what a test wrote.
std::string RunningTestDir();

// The directory of the running program, without a trailing separator.
std::string HostDirectory();

// Any bytes, as a file; throws when the file cannot be written.
void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes);

} // namespace testsupport
