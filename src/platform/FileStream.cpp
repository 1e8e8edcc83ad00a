#include "platform/FileStream.h"

#include <climits>
#include <cstring>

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

// A read without the C library's lock of the stream: the owner serialises access already, and
// the lock costs a block as much as copying a short one. Both runtimes publish their stream
// record, and their headers' own unlocked getc takes bytes straight from the buffer (glibc through
// _IO_read_ptr and _IO_read_end, msvcrt.dll's _fgetc_nolock through _ptr and _cnt); a read that
// the buffer holds whole is taken the same way. Anything else (a refill, a short or a large read,
// an empty buffer after a seek) goes through the library's read, unlocked where it has one.
size_t ReadFile(void* buffer, size_t size, size_t count, std::FILE* file)
{
    if (count <= size_t(INT_MAX) / size) {
        const size_t bytes = size * count;
#if defined(__GLIBC__)
        if (file->_IO_read_ptr && size_t(file->_IO_read_end - file->_IO_read_ptr) >= bytes) {
            std::memcpy(buffer, file->_IO_read_ptr, bytes);
            file->_IO_read_ptr += bytes;
            return count;
        }
#elif defined(_WIN32) && !defined(_UCRT)
        if (file->_cnt > 0 && size_t(file->_cnt) >= bytes) {
            std::memcpy(buffer, file->_ptr, bytes);
            file->_ptr += bytes;
            file->_cnt -= int(bytes);
            return count;
        }
#endif
    }
#if defined(__GLIBC__)
    return fread_unlocked(buffer, size, count, file);
#else
    return std::fread(buffer, size, count, file);
#endif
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
    File = std::fopen(path, "rb");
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
    std::FILE* file = std::fopen(path, "rb");
    if (!file)
        return false;
    std::fclose(file);
    return true;
}

} // namespace platform
