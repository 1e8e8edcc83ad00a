// Open files natively: a descriptor read at explicit offsets, so that the stream and a read-ahead
// share no file position.

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/FileStream.h"

namespace platform {

// A directory opens for reading here and fails only at the first read, so it is refused at once,
// as Windows refuses it.
bool FileHandle::Open(const char* path)
{
    Close();
    if (!path)
        return false;
    int fd = -1;
    do
        fd = ::open(path, O_RDONLY | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return false;
    struct stat status {};
    if (::fstat(fd, &status) != 0 || S_ISDIR(status.st_mode)) {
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
