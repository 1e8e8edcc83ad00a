#include "platform/FileStream.h"

#include <climits>
#include <cstdint>
#include <cstring>

#if !defined(_WIN32)
#include <sys/stat.h>
#endif

namespace platform {

namespace {

// The C library's 64-bit positioning, under its name on each target.
int SeekFile(std::FILE* file, int64_t offset, int whence)
{
#if defined(_WIN32)
    return _fseeki64(file, offset, whence);
#else
    return fseeko(file, off_t(offset), whence);
#endif
}

int64_t TellFile(std::FILE* file)
{
#if defined(_WIN32)
    return int64_t(_ftelli64(file));
#else
    return int64_t(ftello(file));
#endif
}

// Takes `bytes` bytes straight from the stream's buffer when it holds them all, as the runtimes'
// own unlocked getc does: both publish their stream record (glibc's buffer runs from _IO_read_ptr
// to _IO_read_end, msvcrt.dll's _fgetc_nolock uses _ptr and _cnt). Null, the stream untouched,
// when the buffer holds fewer (empty after a seek, or a refill is due). No lock: the owner
// serialises access already, and the C library's lock costs a block as much as copying a short one.
const char* TakeFromBuffer(std::FILE* file, size_t bytes)
{
#if defined(__GLIBC__)
    if (file->_IO_read_ptr && size_t(file->_IO_read_end - file->_IO_read_ptr) >= bytes) {
        const char* taken = file->_IO_read_ptr;
        file->_IO_read_ptr += bytes;
        return taken;
    }
#elif defined(_WIN32) && !defined(_UCRT)
    if (bytes <= size_t(INT_MAX) && file->_cnt > 0 && size_t(file->_cnt) >= bytes) {
        const char* taken = file->_ptr;
        file->_ptr += bytes;
        file->_cnt -= int(bytes);
        return taken;
    }
#else
    (void)file;
    (void)bytes;
#endif
    return nullptr;
}

// A read: from the buffer when it holds the whole read, else through the C library (unlocked
// where it offers that), which refills the buffer or reads a large request past it.
size_t ReadFile(void* buffer, size_t size, size_t count, std::FILE* file)
{
    if (count <= SIZE_MAX / size) {
        if (const char* taken = TakeFromBuffer(file, size * count)) {
            std::memcpy(buffer, taken, size * count);
            return count;
        }
    }
#if defined(__GLIBC__)
    return fread_unlocked(buffer, size, count, file);
#else
    return std::fread(buffer, size, count, file);
#endif
}

// Opens `path` for reading raw bytes. A directory is no file: Windows refuses to open one, and
// elsewhere the C library opens it and fails only at the first read, so it is refused here too.
std::FILE* OpenForReading(const char* path)
{
    std::FILE* file = std::fopen(path, "rb");
#if !defined(_WIN32)
    struct stat status {};
    if (file && (fstat(fileno(file), &status) != 0 || S_ISDIR(status.st_mode))) {
        std::fclose(file);
        file = nullptr;
    }
#endif
    return file;
}

} // namespace

FileStream::~FileStream()
{
    Close();
}

bool FileStream::Open(const char* path)
{
    Close();
    if (!path)
        return false;
    File = OpenForReading(path);
    Position = File ? 0 : -1;
    EndState = File ? 0 : -1;
    return File != nullptr;
}

void FileStream::Close()
{
    if (File) {
        std::fclose(File);
        File = nullptr;
    }
    Position = -1;
    EndState = -1;
}

bool FileStream::SetBuffer(char* buffer, size_t size)
{
    if (!File || !buffer || size == 0)
        return false;
    return std::setvbuf(File, buffer, _IOFBF, size) == 0;
}

size_t FileStream::Read(void* buffer, size_t size, size_t count)
{
    if (!File || !buffer || size == 0 || count == 0)
        return 0;
    const size_t got = ReadFile(buffer, size, count, File);
    if (got == count) {
        // A read that delivered everything moved the file by exactly its bytes and met no end.
        if (Position >= 0)
            Position += int64_t(got * size);
        EndState = 0;
    } else {
        // A short one may have taken part of an item too, and may have met the end: ask later.
        Position = -1;
        EndState = -1;
    }
    return got;
}

const uint8_t* FileStream::TakeBuffered(size_t bytes)
{
    if (!File || bytes == 0)
        return nullptr;
    const char* taken = TakeFromBuffer(File, bytes);
    if (!taken)
        return nullptr;
    // As after a whole read: the file moved by exactly these bytes and met no end.
    if (Position >= 0)
        Position += int64_t(bytes);
    EndState = 0;
    return reinterpret_cast<const uint8_t*>(taken);
}

// A failed seek leaves the position where it was. A successful one clears the end-of-file
// state, as fseek promises; the Windows runtime's 64-bit seek goes through fsetpos, which does
// not always do so, and a looping stream would otherwise see its end again at once.
bool FileStream::Seek(int64_t offset, Origin origin)
{
    if (!File)
        return false;
    const int whence = origin == Origin::Begin ? SEEK_SET : origin == Origin::Current ? SEEK_CUR : SEEK_END;
    if (origin == Origin::Begin && offset < 0)
        return false;
    if (SeekFile(File, offset, whence) != 0)
        return false;
    std::clearerr(File);
    Position = origin == Origin::Begin ? offset : -1;
    EndState = 0;
    return true;
}

int64_t FileStream::AskTell() const
{
    if (!File)
        return -1;
    Position = TellFile(File);
    return Position;
}

bool FileStream::AskAtEnd() const
{
    if (!File)
        return false;
    EndState = std::feof(File) != 0 ? 1 : 0;
    return EndState != 0;
}

int64_t FileStream::SystemTell() const
{
    return File ? TellFile(File) : -1;
}

bool FileStream::SystemAtEnd() const
{
    return File && std::feof(File) != 0;
}

// Measured by a seek to the end and back, as the C library's idiom does: the position is kept,
// and like any seek this clears the end-of-file state.
int64_t FileStream::Length()
{
    if (!File)
        return -1;
    const int64_t position = TellFile(File);
    if (position < 0)
        return -1;
    if (SeekFile(File, 0, SEEK_END) != 0)
        return -1;
    const int64_t length = TellFile(File);
    if (SeekFile(File, position, SEEK_SET) != 0) {
        Position = -1;
        EndState = -1;
        return -1;
    }
    std::clearerr(File);
    EndState = 0;
    return length;
}

bool CanOpenForReading(const char* path)
{
    if (!path)
        return false;
    std::FILE* file = OpenForReading(path);
    if (!file)
        return false;
    std::fclose(file);
    return true;
}

} // namespace platform
