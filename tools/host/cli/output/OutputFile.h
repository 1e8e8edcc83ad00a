#pragma once

// Where an output's bytes go: a temporary file beside the target that becomes the target at Commit,
// or standard output. Writes are gathered in one buffer of fixed size; a write at any other place
// than the end (a header written again) goes to the file at once. The first failure is kept: every
// later call fails with its reason.
//
// One thread at a time, as the output that owns it.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "OutputSystem.h"

namespace refhost::cli {

class OutputFile {
public:
    // The file for `path` ("-" = standard output): checked, and for a file the temporary one
    // created and registered for the interrupt handlers. Null with a one-line reason naming the path.
    static std::unique_ptr<OutputFile> Open(const std::string& path, std::string* reason);
    ~OutputFile(); // Discard unless committed
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Writes `count` bytes at `offset` (counted from this output's first byte). Anywhere but the
    // end needs a seekable file.
    bool WriteAt(uint64_t offset, const void* bytes, size_t count);
    bool Append(const void* bytes, size_t count) { return WriteAt(Length, bytes, count); }

    // Standard output going to a pipe cannot be written back into.
    bool Seekable() const { return CanSeek; }
    // The bytes written so far (the end of the furthest write).
    uint64_t Size() const { return Length; }
    // The bytes written within the first kKeptHeadBytes of the file, as they are now.
    const std::vector<uint8_t>& Head() const { return KeptHead; }
    static constexpr size_t kKeptHeadBytes = 4096;

    // Sends the buffer on, closes the file and renames it over the target (standard output is only
    // flushed). False with the reason, and the temporary file removed, when any of it fails.
    bool Commit(std::string* reason);
    // Closes and removes the temporary file; on standard output sends nothing more.
    void Discard();

    bool Failed() const { return !Error.empty(); }
    // "cannot write 'x': <the system's reason>", or empty.
    const std::string& Failure() const { return Error; }
    // Records a failure found by the caller (a writer's own), unless one is recorded already: the
    // reason as it is, or "cannot write 'x': " and `why`.
    void Fail(const std::string& reason);
    bool FailWith(const std::string& why);

    const std::string& Target() const { return TargetPath; }

private:
    OutputFile() = default;
    bool Flush();
    void CloseAndRemove();

    // What is written where. Set by Open.
    std::string    ShownPath;       // as the user gave it, for the reasons
    std::string    TargetPath;      // the file Commit makes ("-" for standard output)
    std::string    TemporaryPath;   // empty for standard output, and once renamed or removed
    int            RegistrySlot = -1;
    outsys::FileId File = outsys::kNoFile;
    bool           IsStandardOutput = false;
    bool           CanSeek = true;
    uint64_t       Start = 0;       // where this output's first byte is in the file

    // The writes so far: the buffer holds the bytes from BufferStart on, not yet sent.
    std::vector<uint8_t> Buffer;
    uint64_t             BufferStart = 0;
    uint64_t             Length = 0;
    std::vector<uint8_t> KeptHead;

    std::string Error;
    bool        Done = false;       // committed or discarded
};

} // namespace refhost::cli
