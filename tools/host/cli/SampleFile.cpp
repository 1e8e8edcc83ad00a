// A sample file as the command line first sees it: only a regular file is opened, and that without
// blocking, so that a FIFO or a device never holds the tool in an open or a read; its chunks are
// walked by the plug-in's own walk.

#include "SampleFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <sys/stat.h>
#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

namespace refhost::cli {

namespace {

#ifndef _WIN32
using FileStatus = struct stat;
int StatusOf(const char* path, FileStatus& status) { return stat(path, &status); }
#else
using FileStatus = struct _stat64;
int StatusOf(const char* path, FileStatus& status) { return _stat64(path, &status); }
#endif

// What a path that is not a regular file is, for the message.
std::string KindOf(const FileStatus& status)
{
    const auto mode = status.st_mode;
    if ((mode & S_IFMT) == S_IFDIR)
        return "it is a directory";
    if ((mode & S_IFMT) == S_IFCHR)
        return "it is a character device";
#ifndef _WIN32
    if (S_ISFIFO(mode))
        return "it is a FIFO";
    if (S_ISBLK(mode))
        return "it is a block device";
    if (S_ISSOCK(mode))
        return "it is a socket";
#endif
    return "it is not a regular file";
}

bool IsRegular(const FileStatus& status) { return (status.st_mode & S_IFMT) == S_IFREG; }

// The file, read at explicit offsets.
class OpenFile final : public WavBytes {
public:
    ~OpenFile() override { Close(); }

    // False with `reason`, never blocking: a path that is no regular file is refused before it
    // is opened, and the opening itself does not wait for a writer.
    bool Open(const std::string& path, uint64_t& bytes, std::string& reason, bool& notRegular)
    {
        FileStatus status{};
        if (StatusOf(path.c_str(), status) != 0) {
            reason = std::strerror(errno);
            return false;
        }
        if (!IsRegular(status)) {
            reason = KindOf(status);
            notRegular = true;
            return false;
        }
#ifndef _WIN32
        Fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (Fd < 0) {
            reason = std::strerror(errno);
            return false;
        }
        // The path may have been replaced between the look and the opening.
        if (fstat(Fd, &status) != 0 || !IsRegular(status)) {
            reason = KindOf(status);
            notRegular = true;
            return false;
        }
#else
        File = std::fopen(path.c_str(), "rb");
        if (!File) {
            reason = std::strerror(errno);
            return false;
        }
#endif
        bytes = uint64_t(status.st_size);
        return true;
    }

    bool ReadAt(uint64_t offset, void* buffer, size_t size) override
    {
        if (offset > uint64_t(INT64_MAX))
            return false;
#ifndef _WIN32
        size_t done = 0;
        while (done < size) {
            const ssize_t got = pread(Fd, static_cast<char*>(buffer) + done, size - done, off_t(offset + done));
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                return false;
            done += size_t(got);
        }
        return true;
#else
        return _fseeki64(File, int64_t(offset), SEEK_SET) == 0 && std::fread(buffer, 1, size, File) == size;
#endif
    }

    // Whether the first byte reads: a file the system lets us open may still refuse its reads.
    bool Reads(uint64_t bytes)
    {
        uint8_t first;
        return bytes == 0 || ReadAt(0, &first, 1);
    }

private:
    void Close()
    {
#ifndef _WIN32
        if (Fd >= 0)
            close(Fd);
        Fd = -1;
#else
        if (File)
            std::fclose(File);
        File = nullptr;
#endif
    }

#ifndef _WIN32
    int Fd = -1;
#else
    std::FILE* File = nullptr;
#endif
};

} // namespace

SampleFileFacts InspectSampleFile(const std::string& path, bool walkWav)
{
    SampleFileFacts facts;
    OpenFile file;
    uint64_t bytes = 0;
    if (!file.Open(path, bytes, facts.NotReadable, facts.NotRegular))
        return facts;
    if (!file.Reads(bytes)) {
        facts.NotReadable = "it cannot be read";
        return facts;
    }
    facts.Readable = true;
    facts.Bytes = bytes;
    if (walkWav) {
        facts.Wav = WalkWav(file, bytes);
        facts.Walked = true;
    }
    return facts;
}

} // namespace refhost::cli
