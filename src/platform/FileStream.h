#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace platform {

// A buffered file stream opened for reading raw bytes. Positions are 64-bit so that a file of
// 2 GiB or more is seen for what it is and can be refused, never misread through a 32-bit long.
// The stream follows its own position and end-of-file state through its reads and seeks: asking
// the C library costs a system call (and a lock) on some targets, and a block reader asks every
// block. Not thread-safe: its owner serialises access (the host's lock, for the open stream).
class FileStream {
public:
    enum class Origin { Begin, Current, End };

    FileStream() = default;
    ~FileStream(); // closes
    FileStream(const FileStream&) = delete;
    FileStream& operator=(const FileStream&) = delete;

    bool Open(const char* path); // "rb"; false when the file cannot be opened
    void Close();
    bool IsOpen() const { return File != nullptr; }

    // Gives the stream a buffer of our own before the first read, so that reading never
    // allocates (the C library would otherwise allocate one lazily at the first read).
    bool SetBuffer(char* buffer, size_t size);

    size_t  Read(void* buffer, size_t size, size_t count); // whole items read
    // Where the next `bytes` bytes lie when the stream's buffer holds them all: they count as read
    // (the position moves past them as a whole read's would) and stay valid until the next call
    // on the stream, so a block can be converted from the buffer without a copy. Null, nothing
    // read, when the buffer holds fewer; a Read then refills it.
    const uint8_t* TakeBuffered(size_t bytes);
    bool    Seek(int64_t offset, Origin origin);           // false, position unchanged, on failure;
                                                           // success clears the end-of-file state
    // Inline while the stream knows its state (every block); the C library is asked otherwise.
    int64_t Tell() const { return File && Position >= 0 ? Position : AskTell(); } // -1 when closed
    bool    AtEnd() const { return File && EndState >= 0 ? EndState != 0 : AskAtEnd(); } // a read ran past the end
    int64_t Length();                                      // size in bytes, position kept (the end-of-file
                                                           // state is cleared, as by any seek); -1 when closed

    // What the C library itself says of the position and the end-of-file state, bypassing what
    // the stream follows; for checking the two agree.
    int64_t SystemTell() const;
    bool    SystemAtEnd() const;

private:
    int64_t AskTell() const;
    bool    AskAtEnd() const;

    std::FILE* File = nullptr;
    mutable int64_t Position = -1; // where reads and seeks left the file; -1: ask the C library
    mutable int8_t  EndState = -1; // the end-of-file state (0 or 1); -1: ask the C library
};

// True when `path` can be opened for reading with mode "rb"; the file is closed again at once.
bool CanOpenForReading(const char* path);

} // namespace platform
