// The output's system calls on Windows.

#include <windows.h>
#include <fcntl.h>
#include <io.h>

#include <atomic>
#include <cstdio>

#include "../OutputSystem.h"

namespace refhost::cli::outsys {

namespace {

// The system's text for an error code, taken by the caller right after the failing call, without
// the line end and full stop the system puts after it.
std::string SystemText(DWORD error)
{
    char text[512] = {};
    const DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0,
                                        text, sizeof text, nullptr);
    std::string result(text, length);
    while (!result.empty() && (result.back() == '\n' || result.back() == '\r' || result.back() == ' ' || result.back() == '.'))
        result.pop_back();
    return result.empty() ? "system error " + std::to_string(error) : result;
}

bool Failed(DWORD error, std::string* reason)
{
    if (reason)
        *reason = SystemText(error);
    return false;
}

bool FailedFor(const std::string& path, DWORD error, std::string* reason)
{
    if (reason)
        *reason = "cannot write '" + path + "': " + SystemText(error);
    return false;
}

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

size_t LastSeparator(const std::string& path) { return path.find_last_of("/\\"); }

// The folder part with its separator ("" for a bare name), and the name.
std::string FolderOf(const std::string& path)
{
    const size_t at = LastSeparator(path);
    return at == std::string::npos ? std::string() : path.substr(0, at + 1);
}

std::string NameOf(const std::string& path)
{
    const size_t at = LastSeparator(path);
    return at == std::string::npos ? path : path.substr(at + 1);
}

// The path of an open file, for a target that is a link: the system's full form without its
// "\\?\" prefix, which not every call takes.
bool FinalPathOf(HANDLE file, std::string* path)
{
    char text[MAX_PATH * 4] = {};
    const DWORD length = GetFinalPathNameByHandleA(file, text, sizeof text, FILE_NAME_NORMALIZED);
    if (length == 0 || length >= sizeof text)
        return false;
    std::string result(text, length);
    if (result.compare(0, 8, "\\\\?\\UNC\\") == 0)
        result = "\\\\" + result.substr(8);
    else if (result.compare(0, 4, "\\\\?\\") == 0)
        result = result.substr(4);
    *path = result;
    return true;
}

} // namespace

bool ResolveTarget(const std::string& path, std::string* target, std::string* reason)
{
    if (path.empty()) {
        if (reason)
            *reason = "no output path";
        return false;
    }
    // Only asks about the file: no access to its contents, and a folder opens too.
    HANDLE file = CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND)
            return FailedFor(path, error, reason);
        if (IsSeparator(path.back())) {
            if (reason)
                *reason = "'" + path + "' names a directory; not written";
            return false;
        }
        // A new file; a missing folder comes up when the temporary file is created there.
        *target = path;
        return true;
    }
    const char* kind = nullptr;
    const DWORD type = GetFileType(file);
    BY_HANDLE_FILE_INFORMATION information = {};
    if (type == FILE_TYPE_CHAR)
        kind = "a device";
    else if (type == FILE_TYPE_PIPE)
        kind = "a pipe";
    else if (type != FILE_TYPE_DISK)
        kind = "not a regular file";
    else if (GetFileInformationByHandle(file, &information) && (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        kind = "a directory";
    // A read-only file is not replaced, as the system would not write it.
    const bool readOnly = !kind && (information.dwFileAttributes & FILE_ATTRIBUTE_READONLY);
    std::string resolved = path;
    const DWORD attributes = GetFileAttributesA(path.c_str());
    // A link is written through: the file it names is the one replaced.
    if (!kind && attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT))
        FinalPathOf(file, &resolved);
    CloseHandle(file);
    if (readOnly)
        return FailedFor(path, ERROR_ACCESS_DENIED, reason);
    if (kind) {
        if (reason)
            *reason = "'" + path + "' is " + kind + "; not overwritten";
        return false;
    }
    *target = resolved;
    return true;
}

bool CreateTemporaryBeside(const std::string& target, FileId* file, std::string* temporary, std::string* reason)
{
    static std::atomic<unsigned> serial{0};
    const std::string name = NameOf(target).substr(0, 120);
    for (int attempt = 0;; ++attempt) {
        char tail[64];
        std::snprintf(tail, sizeof tail, ".%lu-%u.partial", static_cast<unsigned long>(GetCurrentProcessId()), serial++);
        const std::string candidate = FolderOf(target) + "." + name + tail;
        // Shared for deletion, so that an interrupt can remove it while it is open: its name goes,
        // and the file with the last handle.
        HANDLE created = CreateFileA(candidate.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                     CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (created == INVALID_HANDLE_VALUE) {
            const DWORD error = GetLastError();
            if ((error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) && attempt < 100)
                continue;
            return Failed(error, reason);
        }
        *file = reinterpret_cast<FileId>(created);
        *temporary = candidate;
        return true;
    }
}

// A running output keeps its temporary file open, so that it cannot be opened without sharing; one
// that opens so is what a killed output left, and goes as it is closed.
void RemoveLeftTemporaries(const std::string& target)
{
    const std::string folder = FolderOf(target);
    const std::string pattern = folder + "." + NameOf(target).substr(0, 120) + ".*-*.partial";
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA(pattern.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return;
    do {
        if (found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT))
            continue;
        const std::string path = folder + found.cFileName;
        HANDLE left = CreateFileA(path.c_str(), DELETE, 0, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
        if (left != INVALID_HANDLE_VALUE)
            CloseHandle(left);
    } while (FindNextFileA(search, &found));
    FindClose(search);
}

bool OpenStandardOutput(FileId* file, bool* seekable, uint64_t* start, std::string* reason)
{
    HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
    if (output == INVALID_HANDLE_VALUE || output == nullptr) {
        if (reason)
            *reason = "there is no standard output";
        return false;
    }
    // Whatever else goes through the runtime's stream goes untranslated too.
    _setmode(_fileno(stdout), _O_BINARY);
    *file = reinterpret_cast<FileId>(output);
    *seekable = false;
    *start = 0;
    LARGE_INTEGER position = {};
    if (GetFileType(output) == FILE_TYPE_DISK && SetFilePointerEx(output, LARGE_INTEGER{}, &position, FILE_CURRENT)) {
        *seekable = true;
        *start = uint64_t(position.QuadPart);
    }
    return true;
}

namespace {

// Every byte: at `offset` when there is one, else at the file's position.
bool WriteEverything(HANDLE file, const void* bytes, size_t count, const uint64_t* offset, std::string* reason)
{
    const char* next = static_cast<const char*>(bytes);
    uint64_t at = offset ? *offset : 0;
    while (count > 0) {
        const DWORD asked = count > (1u << 26) ? DWORD(1u << 26) : DWORD(count);
        OVERLAPPED place = {};
        place.Offset = DWORD(at);
        place.OffsetHigh = DWORD(at >> 32);
        DWORD written = 0;
        if (!WriteFile(file, next, asked, &written, offset ? &place : nullptr))
            return Failed(GetLastError(), reason);
        if (written == 0)
            return Failed(ERROR_WRITE_FAULT, reason);
        next += written;
        count -= written;
        at += written;
    }
    return true;
}

} // namespace

bool WriteAll(FileId file, const void* bytes, size_t count, std::string* reason)
{
    return WriteEverything(reinterpret_cast<HANDLE>(file), bytes, count, nullptr, reason);
}

bool WriteAllAt(FileId file, uint64_t offset, const void* bytes, size_t count, std::string* reason)
{
    HANDLE handle = reinterpret_cast<HANDLE>(file);
    // A write at an offset moves the file's position: it is put back after.
    LARGE_INTEGER position = {};
    if (!SetFilePointerEx(handle, LARGE_INTEGER{}, &position, FILE_CURRENT))
        return Failed(GetLastError(), reason);
    if (!WriteEverything(handle, bytes, count, &offset, reason))
        return false;
    if (!SetFilePointerEx(handle, position, nullptr, FILE_BEGIN))
        return Failed(GetLastError(), reason);
    return true;
}

bool CloseFile(FileId file, std::string* reason)
{
    if (!CloseHandle(reinterpret_cast<HANDLE>(file)))
        return Failed(GetLastError(), reason);
    return true;
}

bool RenameOver(const std::string& from, const std::string& to, std::string* reason)
{
    if (!MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING))
        return Failed(GetLastError(), reason);
    return true;
}

void RemoveFile(const std::string& path) { DeleteFileA(path.c_str()); }

} // namespace refhost::cli::outsys
