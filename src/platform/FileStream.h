#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#if defined(_WIN32)
#include <mutex>
#endif

namespace platform {

// An open file, read at explicit offsets through the system (pread natively, ReadFile with an
// offset on Windows). Reads never move anything another reader sees, so any number of threads
// may read one handle at once; opening, duplicating and closing are its owner's alone.
class FileHandle {
public:
    FileHandle() = default;
    ~FileHandle(); // closes
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;

    // For reading, without waiting: false for a missing file and for anything that is not a
    // regular file (a directory, a FIFO, a device), which is refused before any read.
    bool Open(const char* path);
    bool DuplicateOf(const FileHandle& other); // a second handle on the same file, with a position of its own
    void Close();
    bool IsOpen() const { return Os != kNone; }

    // Reads up to `bytes` bytes at `offset`: the bytes read (fewer at the end of the file, or when
    // the system delivers fewer), or -1 when the read fails. One system call (two on Windows when
    // the file pointer must move first); the test hooks' file faults apply here.
    int64_t ReadAt(int64_t offset, void* buffer, size_t bytes) const;
    int64_t Size() const; // bytes, or -1

private:
    // The backend's own: one system read of 1 to 1 GiB bytes at `offset` (the checks, the clamp and
    // the test hooks' faults are FileHandle::ReadAt's), and a second handle on an open `other`.
    int64_t SystemReadAt(int64_t offset, void* buffer, size_t bytes) const;
    bool SystemDuplicate(const FileHandle& other);

    static constexpr intptr_t kNone = -1;
    intptr_t Os = kNone; // the descriptor, or the HANDLE
#if defined(_WIN32)
    // Windows reads at the handle's file pointer: under Wine a read at an offset costs five times
    // a read at the pointer, and a stream reads on where its last read ended. Where this handle's
    // reads left the pointer (-1: unknown), and the lock that keeps a move of the pointer and the
    // read after it together (uncontended but for tests: each handle has one reader).
    mutable std::mutex PointerLock;
    mutable int64_t PointerAt = -1;
#endif
};

// Bytes of a stream's file that are already in memory (a read-ahead). The stream asks its source
// before it reads the file itself. Called by the stream's owner only, serialised as the stream is.
class ReadSource {
public:
    virtual ~ReadSource() = default;
    // Where the `bytes` bytes at `offset` lie, contiguous, when the source holds them all; valid
    // until the next call on the source. Null otherwise.
    virtual const uint8_t* Take(int64_t offset, size_t bytes) = 0;
    // Copies what the source holds of the `bytes` bytes at `offset`, from `offset` on, into
    // `buffer`: the bytes copied (0 when it holds not even the first).
    virtual size_t Copy(int64_t offset, void* buffer, size_t bytes) = 0;
    // Where the file ends for the source, when it knows that it ends at or before `offset`: a read
    // that reaches it meets the end of the file there without asking the system. -1 otherwise.
    virtual int64_t EndAtOrBefore(int64_t offset) const = 0;
    // The stream moved to `offset` by a seek.
    virtual void Moved(int64_t offset) = 0;
};

// A buffered file stream opened for reading raw bytes, with a buffer of its own (given by the
// owner, so that reading never allocates) filled by reads at the stream's position. It answers as
// the C library's buffered streams do: positions are 64-bit (a file of 2 GiB or more is seen for
// what it is), a read that runs past the end of the file sets the end-of-file state, a successful
// seek clears it, and a read that fails ends the stream as the end of the file would.
// Not thread-safe: its owner serialises access (the host's lock, for the open stream).
class FileStream {
public:
    enum class Origin { Begin, Current, End };

    FileStream() = default;
    ~FileStream(); // closes
    FileStream(const FileStream&) = delete;
    FileStream& operator=(const FileStream&) = delete;

    bool Open(const char* path); // false when the file cannot be opened for reading
    void Close();                // also lets go of the buffer and the source
    bool IsOpen() const { return File.IsOpen(); }

    // The buffer reads go through, the caller's until Close; before it is given, every read goes
    // to the system.
    bool SetBuffer(char* buffer, size_t size);
    // The source asked first from now on (null: none); kept by the caller until Close or until it
    // is replaced. Reads that go to the system while one is set count as uncached.
    void SetSource(ReadSource* source);

    size_t  Read(void* buffer, size_t size, size_t count); // whole items read
    // Where the next `bytes` bytes lie when the buffer or the source holds them all: they count as
    // read (the position moves past them as a whole read's would) and stay valid until the next
    // call on the stream, so a block can be converted without a copy. Null, nothing read,
    // otherwise; a Read then gets them.
    const uint8_t* TakeBuffered(size_t bytes);
    bool    Seek(int64_t offset, Origin origin);           // false, position unchanged, on failure;
                                                           // success clears the end-of-file state
    int64_t Tell() const { return File.IsOpen() ? Position : -1; }
    bool    AtEnd() const { return File.IsOpen() && EndOfFile; } // a read ran past the end
    int64_t Length();                                      // size in bytes, position kept (the end-of-file
                                                           // state is cleared, as by any seek); -1 when closed

    // The handle, for a second one on the same file (a read-ahead's).
    const FileHandle& Handle() const { return File; }
    // System reads made while a source was set, since the stream opened. Any thread.
    uint32_t UncachedReads() const { return Uncached.load(std::memory_order_relaxed); }
    // The same reads of every stream of the process, since it started: never reset by an opening,
    // so that a benchmark counts them across file changes and many instances. Any thread.
    static uint64_t UncachedReadsInProcess();

private:
    size_t ReadBytes(uint8_t* to, size_t bytes);
    size_t ReadFromSystem(uint8_t* to, size_t room, size_t needed, bool& ended);
    void   DropBuffer() { Buffered = Next = 0; }

    FileHandle File;

    // The caller's buffer: Buffered bytes of the file, Next of them read, so that it holds the
    // file from Position - Next on.
    uint8_t* Buffer = nullptr;
    size_t   BufferSize = 0;
    size_t   Buffered = 0;
    size_t   Next = 0;

    ReadSource* Source = nullptr; // asked before the system; the caller's

    // Where the stream stands.
    int64_t Position = 0;   // where the next read starts
    bool    EndOfFile = false;

    std::atomic<uint32_t> Uncached{0}; // read by other threads (a benchmark's, a test's)
};

// True when `path` can be opened for reading; the file is closed again at once.
bool CanOpenForReading(const char* path);

} // namespace platform
