#pragma once

// The system calls of the output, one small set per build (native/ and win32/): following and
// checking the target, the temporary file beside it, standard output, writes, the rename and the
// removal. Every reason is the system's own text for the call that failed, taken at once, before
// any other call can change it.

#include <cstddef>
#include <cstdint>
#include <string>

namespace refhost::cli::outsys {

// A descriptor natively, a HANDLE on win32.
using FileId = intptr_t;
constexpr FileId kNoFile = -1;

// The file to write for `path`: symbolic links followed to the file they name, also when that file
// does not exist yet. False with a reason naming `path` when the target cannot be reached, or exists
// and is not a regular file ("'x' is a directory; not overwritten") or one the user may not write.
bool ResolveTarget(const std::string& path, std::string* target, std::string* reason);

// A new, empty file in the folder of `target`, under a name of its own; an existing target's
// permissions are taken over. False with the system's reason.
bool CreateTemporaryBeside(const std::string& target, FileId* file, std::string* temporary, std::string* reason);

// Removes the temporary files beside `target` that earlier outputs to it left when they were
// killed: those that no running output holds. Errors are passed over.
void RemoveLeftTemporaries(const std::string& target);

// Standard output in binary mode. `seekable` when it is a file whose bytes may be written again
// (not a pipe, not opened for appending); `start` is where this output's first byte goes.
bool OpenStandardOutput(FileId* file, bool* seekable, uint64_t* start, std::string* reason);

// Every byte at the current position, through short writes and interrupted calls.
bool WriteAll(FileId file, const void* bytes, size_t count, std::string* reason);
// Every byte at `offset`, leaving the current position where it was.
bool WriteAllAt(FileId file, uint64_t offset, const void* bytes, size_t count, std::string* reason);

// Closes the file: a reason for a write the system reports only now.
bool CloseFile(FileId file, std::string* reason);

// Renames `from` over `to`, replacing it.
bool RenameOver(const std::string& from, const std::string& to, std::string* reason);

// Removes `path`; a file that is gone already is no failure.
void RemoveFile(const std::string& path);

} // namespace refhost::cli::outsys
