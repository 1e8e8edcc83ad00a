#include "platform/FileStream.h"

#include <cstdint>
#include <cstring>

namespace platform {

namespace {
std::atomic<uint64_t> UncachedInProcess{0};
}

uint64_t FileStream::UncachedReadsInProcess()
{
    return UncachedInProcess.load(std::memory_order_relaxed);
}

FileStream::~FileStream()
{
    Close();
}

bool FileStream::Open(const char* path)
{
    Close();
    if (!File.Open(path))
        return false;
    Uncached.store(0, std::memory_order_relaxed);
    return true;
}

void FileStream::Close()
{
    File.Close();
    Buffer = nullptr;
    BufferSize = 0;
    DropBuffer();
    Source = nullptr;
    Position = 0;
    EndOfFile = false;
}

// Bytes the old buffer held are let go: the position is the stream's own, so the next read
// simply fills the new buffer from there.
bool FileStream::SetBuffer(char* buffer, size_t size)
{
    if (!File.IsOpen() || !buffer || size == 0)
        return false;
    Buffer = reinterpret_cast<uint8_t*>(buffer);
    BufferSize = size;
    DropBuffer();
    return true;
}

void FileStream::SetSource(ReadSource* source)
{
    Source = source;
}

size_t FileStream::Read(void* buffer, size_t size, size_t count)
{
    if (!File.IsOpen() || !buffer || size == 0 || count == 0)
        return 0;
    // A request beyond the address space cannot be met anyway; it reads to the end of the file.
    if (count > SIZE_MAX / size)
        count = SIZE_MAX / size;
    // Every byte delivered counts as read, a partial last item's too.
    return ReadBytes(static_cast<uint8_t*>(buffer), size * count) / size;
}

// The end of the file is sticky until a seek: once a read has met it (or a read failed), reads
// deliver nothing more, so a stream whose disk keeps failing stops as one that ended.
size_t FileStream::ReadBytes(uint8_t* to, size_t bytes)
{
    if (EndOfFile)
        return 0;
    size_t done = 0;

    // What the buffer holds.
    const size_t held = Buffered - Next < bytes ? Buffered - Next : bytes;
    if (held > 0) {
        std::memcpy(to, Buffer + Next, held);
        Next += held;
        Position += int64_t(held);
        done = held;
    }

    // Then what the source holds; the buffer, read to its end, is passed over from here on.
    if (done < bytes && Source) {
        DropBuffer();
        while (done < bytes) {
            const size_t copied = Source->Copy(Position, to + done, bytes - done);
            if (copied == 0)
                break;
            const size_t used = copied < bytes - done ? copied : bytes - done;
            Position += int64_t(used);
            done += used;
        }
        if (done < bytes) {
            const int64_t end = Source->EndAtOrBefore(Position);
            if (end >= 0 && Position >= end) {
                EndOfFile = true;
                return done;
            }
        }
    }

    // Then the system: a rest smaller than the buffer through a refill, as the C library does,
    // a larger one straight into the caller's memory.
    while (done < bytes) {
        const size_t rest = bytes - done;
        bool ended = false;
        if (Buffer && rest < BufferSize) {
            DropBuffer();
            Buffered = ReadFromSystem(Buffer, BufferSize, rest, ended);
            const size_t used = Buffered < rest ? Buffered : rest;
            std::memcpy(to + done, Buffer, used);
            Next = used;
            Position += int64_t(used);
            done += used;
        } else {
            DropBuffer();
            const size_t got = ReadFromSystem(to + done, rest, rest, ended);
            Position += int64_t(got);
            done += got;
        }
        if (done < bytes && ended) {
            EndOfFile = true;
            break;
        }
    }
    return done;
}

// Reads at the position into `to` (room for `room` bytes) until at least `needed` bytes have come
// or the system answers the end of the file or a failure, which both set `ended`. A short read is
// asked again for the rest: a disk or a network may deliver a request in parts.
size_t FileStream::ReadFromSystem(uint8_t* to, size_t room, size_t needed, bool& ended)
{
    size_t got = 0;
    ended = false;
    while (got < needed) {
        if (Source) {
            Uncached.fetch_add(1, std::memory_order_relaxed);
            UncachedInProcess.fetch_add(1, std::memory_order_relaxed);
        }
        const int64_t read = File.ReadAt(Position + int64_t(got), to + got, room - got);
        if (read <= 0 || uint64_t(read) > room - got) {
            ended = true;
            break;
        }
        got += size_t(read);
    }
    return got;
}

const uint8_t* FileStream::TakeBuffered(size_t bytes)
{
    if (!File.IsOpen() || bytes == 0 || EndOfFile)
        return nullptr;
    if (Buffered - Next >= bytes) {
        const uint8_t* taken = Buffer + Next;
        Next += bytes;
        Position += int64_t(bytes);
        return taken;
    }
    if (!Source)
        return nullptr;
    const uint8_t* taken = Source->Take(Position, bytes);
    if (!taken)
        return nullptr;
    // The position moved past the end of what the buffer holds.
    DropBuffer();
    Position += int64_t(bytes);
    return taken;
}

// The target is checked wide: the offset may be anything, and the position, the file's size and
// the offset together must stay a position. A target inside what the buffer holds keeps it, so a
// step back (a header's chunk walk, a loop over a file the buffer holds) reads no file again.
bool FileStream::Seek(int64_t offset, Origin origin)
{
    if (!File.IsOpen())
        return false;
    int64_t base = 0;
    if (origin == Origin::Current) {
        base = Position;
    } else if (origin == Origin::End) {
        base = File.Size();
        if (base < 0)
            return false;
    }
    if ((offset > 0 && base > INT64_MAX - offset) || (offset < 0 && base + offset < 0))
        return false;
    const int64_t target = base + offset;

    const int64_t bufferStart = Position - int64_t(Next);
    if (Buffered > 0 && target >= bufferStart && target - bufferStart <= int64_t(Buffered))
        Next = size_t(target - bufferStart);
    else
        DropBuffer();
    Position = target;
    EndOfFile = false;
    if (Source)
        Source->Moved(target);
    return true;
}

// The size as the system has it now; like the C library's seek to the end and back, this clears
// the end-of-file state.
int64_t FileStream::Length()
{
    if (!File.IsOpen())
        return -1;
    const int64_t size = File.Size();
    if (size < 0)
        return -1;
    EndOfFile = false;
    return size;
}

bool CanOpenForReading(const char* path)
{
    FileHandle file;
    return file.Open(path);
}

} // namespace platform
