// Open files on Windows: a handle read at explicit offsets (ReadFile with an offset in its
// OVERLAPPED record on a synchronous handle), so that the stream and a read-ahead share no file
// pointer. Paths are the plug-in's 8-bit strings, in the ANSI code page.

#include "platform/win32/Win32Api.h"

#include "platform/FileStream.h"
#include "platform/TestHooks.h"

namespace platform {

namespace {

// The largest read asked of the system at once; ReadFile counts in 32 bits.
constexpr size_t kLargestRead = size_t(1) << 30;

HANDLE AsHandle(intptr_t os)
{
    return reinterpret_cast<HANDLE>(os);
}

} // namespace

FileHandle::~FileHandle()
{
    Close();
}

// Others may write, rename or delete the file while it plays: the host's other tools do. A
// directory opens only with backup semantics, never here, but the attributes are checked so that
// no other road lets one through.
bool FileHandle::Open(const char* path)
{
    Close();
    if (!path)
        return false;
    HANDLE file = ::CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    BY_HANDLE_FILE_INFORMATION information {};
    if (!::GetFileInformationByHandle(file, &information)
        || (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        ::CloseHandle(file);
        return false;
    }
    Os = reinterpret_cast<intptr_t>(file);
    return true;
}

bool FileHandle::DuplicateOf(const FileHandle& other)
{
    if (&other == this)
        return IsOpen();
    Close();
    if (!other.IsOpen())
        return false;
    HANDLE copy = INVALID_HANDLE_VALUE;
    if (!::DuplicateHandle(::GetCurrentProcess(), AsHandle(other.Os), ::GetCurrentProcess(), &copy, 0, FALSE,
                           DUPLICATE_SAME_ACCESS)
        || copy == INVALID_HANDLE_VALUE)
        return false;
    Os = reinterpret_cast<intptr_t>(copy);
    return true;
}

void FileHandle::Close()
{
    if (Os != kNone) {
        ::CloseHandle(AsHandle(Os));
        Os = kNone;
    }
}

// The end of the file is an answer of 0 bytes: a read at or past it fails with ERROR_HANDLE_EOF.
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
    OVERLAPPED at {};
    at.Offset = DWORD(uint64_t(offset) & 0xFFFFFFFFu);
    at.OffsetHigh = DWORD(uint64_t(offset) >> 32);
    DWORD got = 0;
    if (!::ReadFile(AsHandle(Os), buffer, DWORD(asked), &got, &at))
        return ::GetLastError() == ERROR_HANDLE_EOF ? 0 : -1;
    return int64_t(got);
}

int64_t FileHandle::Size() const
{
    LARGE_INTEGER size {};
    if (!IsOpen() || !::GetFileSizeEx(AsHandle(Os), &size) || size.QuadPart < 0)
        return -1;
    return int64_t(size.QuadPart);
}

} // namespace platform
