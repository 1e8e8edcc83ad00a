// The output's system calls on Linux.

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "../OutputSystem.h"

namespace refhost::cli::outsys {

namespace {

// The system's text for an error number, taken by the caller right after the failing call.
bool Failed(int error, std::string* reason)
{
    if (reason)
        *reason = std::strerror(error);
    return false;
}

// The same, for a failure on the way to `path`.
bool FailedFor(const std::string& path, int error, std::string* reason)
{
    if (reason)
        *reason = "cannot write '" + path + "': " + std::strerror(error);
    return false;
}

const char* KindOf(mode_t mode)
{
    if (S_ISDIR(mode))
        return "a directory";
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return "a device";
    if (S_ISFIFO(mode))
        return "a fifo";
    if (S_ISSOCK(mode))
        return "a socket";
    return "not a regular file";
}

std::string FolderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The process id in a temporary name ".NAME.PID-N.partial" of `prefix` ".NAME.", or 0.
long WriterOf(const std::string& entry, const std::string& prefix)
{
    const std::string tail = ".partial";
    if (entry.size() <= prefix.size() + tail.size() || entry.compare(0, prefix.size(), prefix) != 0 ||
        entry.compare(entry.size() - tail.size(), tail.size(), tail) != 0)
        return 0;
    const std::string middle = entry.substr(prefix.size(), entry.size() - prefix.size() - tail.size());
    const size_t dash = middle.find('-');
    if (dash == 0 || dash == std::string::npos || dash > 9 || dash + 1 == middle.size() ||
        middle.find_first_not_of("0123456789-") != std::string::npos || middle.find('-', dash + 1) != std::string::npos)
        return 0;
    return std::stol(middle.substr(0, dash));
}

// Links nest at most this deep, as the system allows.
constexpr int kMostLinks = 40;

} // namespace

bool ResolveTarget(const std::string& path, std::string* target, std::string* reason)
{
    if (path.empty()) {
        if (reason)
            *reason = "no output path";
        return false;
    }
    std::string current = path;
    for (int links = 0;; ++links) {
        struct stat status;
        if (lstat(current.c_str(), &status) != 0) {
            const int error = errno;
            if (error != ENOENT)
                return FailedFor(path, error, reason);
            // A new file (the name a dangling link points at, maybe). Its folder's troubles come up
            // when the temporary file is created there.
            if (current.back() == '/') {
                if (reason)
                    *reason = "'" + path + "' names a directory; not written";
                return false;
            }
            *target = current;
            return true;
        }
        if (S_ISLNK(status.st_mode)) {
            if (links == kMostLinks)
                return FailedFor(path, ELOOP, reason);
            // The link's text as it is: a link's size may be anything, and the text may change
            // between the two calls, so the buffer grows until the text fits.
            std::string text(256, '\0');
            for (;;) {
                const ssize_t length = readlink(current.c_str(), &text[0], text.size());
                if (length < 0)
                    return FailedFor(path, errno, reason);
                if (size_t(length) < text.size()) {
                    text.resize(size_t(length));
                    break;
                }
                text.resize(text.size() * 2);
            }
            current = !text.empty() && text[0] == '/' ? text : FolderOf(current) + "/" + text;
            continue;
        }
        if (!S_ISREG(status.st_mode)) {
            if (reason)
                *reason = "'" + path + "' is " + KindOf(status.st_mode) + "; not overwritten";
            return false;
        }
        // A file the user may not write is not replaced either, as a shell's redirection would
        // not write it.
        if (access(current.c_str(), W_OK) != 0)
            return FailedFor(path, errno, reason);
        *target = current;
        return true;
    }
}

bool CreateTemporaryBeside(const std::string& target, FileId* file, std::string* temporary, std::string* reason)
{
    static std::atomic<unsigned> serial{0};
    // A hidden name of bounded length, whatever the target's: the first part of its name, this
    // process and a count.
    const std::string name = NameOf(target).substr(0, 120);
    struct stat existing;
    const bool replacing = stat(target.c_str(), &existing) == 0;
    for (int attempt = 0;; ++attempt) {
        char tail[64];
        std::snprintf(tail, sizeof tail, ".%ld-%u.partial", long(getpid()), serial++);
        const std::string candidate = FolderOf(target) + "/." + name + tail;
        const int fd = open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            const int error = errno;
            if (error == EEXIST && attempt < 100)
                continue;
            return Failed(error, reason);
        }
        // Held while this output lives, so that no later one takes the file for a left one.
        (void)flock(fd, LOCK_EX | LOCK_NB);
        // The new file keeps the old one's permissions.
        if (replacing)
            (void)fchmod(fd, existing.st_mode & 07777);
        *file = fd;
        *temporary = candidate;
        return true;
    }
}

// A running output holds a lock on its temporary file from just after making it; one whose writer
// has ended too is what a killed output left.
void RemoveLeftTemporaries(const std::string& target)
{
    const std::string folder = FolderOf(target);
    const std::string prefix = "." + NameOf(target).substr(0, 120) + ".";
    DIR* entries = opendir(folder.c_str());
    if (!entries)
        return;
    while (const dirent* entry = readdir(entries)) {
        const long writer = WriterOf(entry->d_name, prefix);
        if (writer <= 0 || writer == long(getpid()))
            continue;
        const std::string path = folder + "/" + entry->d_name;
        const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (fd < 0)
            continue;
        struct stat status;
        if (fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && flock(fd, LOCK_EX | LOCK_NB) == 0 &&
            kill(pid_t(writer), 0) != 0 && errno == ESRCH)
            unlink(path.c_str());
        close(fd);
    }
    closedir(entries);
}

bool OpenStandardOutput(FileId* file, bool* seekable, uint64_t* start, std::string* reason)
{
    const int flags = fcntl(STDOUT_FILENO, F_GETFL);
    if (flags < 0)
        return Failed(errno, reason);
    struct stat status;
    if (fstat(STDOUT_FILENO, &status) != 0)
        return Failed(errno, reason);
    *file = STDOUT_FILENO;
    *seekable = false;
    *start = 0;
    // A regular file opened for appending takes every write at its end: its header cannot be
    // written again.
    const off_t position = lseek(STDOUT_FILENO, 0, SEEK_CUR);
    if (S_ISREG(status.st_mode) && !(flags & O_APPEND) && position >= 0) {
        *seekable = true;
        *start = uint64_t(position);
    }
    return true;
}

namespace {

// Every byte, through short writes and interrupted calls: at `offset` when there is one, else at
// the file's position.
bool WriteEverything(int fd, const void* bytes, size_t count, const uint64_t* offset, std::string* reason)
{
    const char* next = static_cast<const char*>(bytes);
    uint64_t at = offset ? *offset : 0;
    while (count > 0) {
        const ssize_t written = offset ? pwrite(fd, next, count, off_t(at)) : write(fd, next, count);
        if (written < 0) {
            const int error = errno;
            if (error == EINTR)
                continue;
            return Failed(error, reason);
        }
        next += written;
        count -= size_t(written);
        at += uint64_t(written);
    }
    return true;
}

} // namespace

bool WriteAll(FileId file, const void* bytes, size_t count, std::string* reason)
{
    return WriteEverything(int(file), bytes, count, nullptr, reason);
}

bool WriteAllAt(FileId file, uint64_t offset, const void* bytes, size_t count, std::string* reason)
{
    return WriteEverything(int(file), bytes, count, &offset, reason);
}

bool CloseFile(FileId file, std::string* reason)
{
    // Linux closes the descriptor even when close reports an error: never again.
    if (close(int(file)) != 0) {
        const int error = errno;
        if (error != EINTR)
            return Failed(error, reason);
    }
    return true;
}

bool RenameOver(const std::string& from, const std::string& to, std::string* reason)
{
    if (rename(from.c_str(), to.c_str()) != 0)
        return Failed(errno, reason);
    return true;
}

void RemoveFile(const std::string& path) { (void)unlink(path.c_str()); }

} // namespace refhost::cli::outsys
