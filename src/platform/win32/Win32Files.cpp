// Open files on Windows: a handle read at explicit offsets. A read moves the handle's file pointer
// only when the last read did not leave it there, and reads at the pointer: under Wine a ReadFile
// with an offset in its OVERLAPPED record costs about 23 us for 64 KiB where one at the pointer
// costs 4 (a move and a read, 5). A duplicate is the same file opened again (ReOpenFile), with a
// file pointer of its own, so that the stream and a read-ahead never move each other's. Paths
// are the plug-in's 8-bit strings, in the ANSI code page.

#include "platform/win32/Win32Api.h"

#include "platform/FileStream.h"

namespace platform {

namespace {

HANDLE AsHandle(intptr_t os)
{
    return reinterpret_cast<HANDLE>(os);
}

// This build's thread library makes a mutex's own state on the heap at its first lock. Locked
// once when the handle opens, so that the first read, which may be a block's own when the
// read-ahead falls behind on a file that nothing read at the opening (a raw one), allocates
// nothing.
void MakeLockNow(std::mutex& lock)
{
    std::lock_guard<std::mutex> made(lock);
}

} // namespace

// Others may write, rename or delete the file while it plays: the host's other tools do. A
// directory opens only with backup semantics, never here, but the attributes are checked so that
// no other road lets one through. Only a file on a disk is a file: a named pipe, a console or a
// device such as NUL or COM1 opens (without waiting) but is refused, as its reads may wait for
// ever or never end.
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
        || (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 || ::GetFileType(file) != FILE_TYPE_DISK) {
        ::CloseHandle(file);
        return false;
    }
    MakeLockNow(PointerLock);
    Os = reinterpret_cast<intptr_t>(file);
    return true;
}

bool FileHandle::SystemDuplicate(const FileHandle& other)
{
    // Looked up: older systems lack it, and the module must still load there (without a duplicate
    // the stream reads its file itself).
    using ReOpen = HANDLE(WINAPI*)(HANDLE, DWORD, DWORD, DWORD);
    static const ReOpen reOpen =
        reinterpret_cast<ReOpen>(reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleA("kernel32.dll"), "ReOpenFile")));
    if (!reOpen)
        return false;
    HANDLE copy = reOpen(AsHandle(other.Os), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         FILE_FLAG_SEQUENTIAL_SCAN); // flags only: it refuses attributes
    if (copy == INVALID_HANDLE_VALUE || !copy)
        return false;
    MakeLockNow(PointerLock);
    Os = reinterpret_cast<intptr_t>(copy);
    PointerAt = -1;
    return true;
}

void FileHandle::Close()
{
    if (Os != kNone) {
        ::CloseHandle(AsHandle(Os));
        Os = kNone;
    }
    PointerAt = -1;
}

// The end of the file is an answer of 0 bytes: a read at or past it fails with ERROR_HANDLE_EOF.
int64_t FileHandle::SystemReadAt(int64_t offset, void* buffer, size_t bytes) const
{
    std::lock_guard<std::mutex> hold(PointerLock);
    if (PointerAt != offset) {
        LARGE_INTEGER to {};
        to.QuadPart = offset;
        if (!::SetFilePointerEx(AsHandle(Os), to, nullptr, FILE_BEGIN)) {
            PointerAt = -1;
            return -1;
        }
        PointerAt = offset;
    }
    DWORD got = 0;
    if (!::ReadFile(AsHandle(Os), buffer, DWORD(bytes), &got, nullptr)) {
        // Where a failed read left the pointer is not known.
        PointerAt = -1;
        return ::GetLastError() == ERROR_HANDLE_EOF ? 0 : -1;
    }
    PointerAt = offset + int64_t(got);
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
