// Open files natively: a descriptor read at explicit offsets, so that the stream and a read-ahead
// share no file position.

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/FileStream.h"

namespace platform {

// Only regular files are files here. A directory opens for reading and fails only at the first
// read; a FIFO's open waits for a writer, for ever when none comes; a device may never end or may
// act on being opened. So the path is looked at first and anything but a regular file is refused
// without opening it; the open itself does not wait (a FIFO put in the file's place meanwhile
// opens at once and is refused by the check of what was opened), and the descriptor reads in the
// ordinary blocking way afterwards.
bool FileHandle::Open(const char* path)
{
    Close();
    if (!path)
        return false;
    struct stat named {};
    if (::stat(path, &named) != 0 || !S_ISREG(named.st_mode))
        return false;
    int fd = -1;
    do
        fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return false;
    struct stat opened {};
    const int flags = ::fcntl(fd, F_GETFL);
    if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode) || flags < 0
        || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        ::close(fd);
        return false;
    }
    Os = intptr_t(fd);
    return true;
}

bool FileHandle::SystemDuplicate(const FileHandle& other)
{
    const int fd = ::fcntl(int(other.Os), F_DUPFD_CLOEXEC, 0);
    if (fd < 0)
        return false;
    Os = intptr_t(fd);
    return true;
}

void FileHandle::Close()
{
    if (Os != kNone) {
        // Not retried on EINTR: the descriptor is gone either way.
        ::close(int(Os));
        Os = kNone;
    }
}

int64_t FileHandle::SystemReadAt(int64_t offset, void* buffer, size_t bytes) const
{
    ssize_t got = -1;
    do
        got = ::pread(int(Os), buffer, bytes, off_t(offset));
    while (got < 0 && errno == EINTR);
    return got < 0 ? -1 : int64_t(got);
}

int64_t FileHandle::Size() const
{
    struct stat status {};
    if (!IsOpen() || ::fstat(int(Os), &status) != 0 || status.st_size < 0)
        return -1;
    return int64_t(status.st_size);
}

} // namespace platform
