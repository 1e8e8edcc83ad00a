// What an open file's handle does the same on every system: the checks of a read, the test hooks'
// faults and the largest read asked at once; the system's own calls are the backends'.

#include "platform/FileStream.h"
#include "platform/TestHooks.h"

namespace platform {

namespace {

// The largest read asked of the system at once: ReadFile counts in 32 bits, and pread's count
// beyond SSIZE_MAX is undefined.
constexpr size_t kLargestRead = size_t(1) << 30;

} // namespace

FileHandle::~FileHandle()
{
    Close();
}

bool FileHandle::DuplicateOf(const FileHandle& other)
{
    if (&other == this)
        return IsOpen();
    Close();
    return other.IsOpen() && SystemDuplicate(other);
}

int64_t FileHandle::ReadAt(int64_t offset, void* buffer, size_t bytes) const
{
    if (!IsOpen() || offset < 0 || (!buffer && bytes > 0))
        return -1;
    const int64_t allowed = testhooks::ApplyFileReadFaults(uint64_t(bytes));
    if (allowed < 0)
        return -1;
    const size_t asked = size_t(allowed) < kLargestRead ? size_t(allowed) : kLargestRead;
    if (asked == 0)
        return 0;
    return SystemReadAt(offset, buffer, asked);
}

} // namespace platform
