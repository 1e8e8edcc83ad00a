// The system's common dialogs and message box.

#include "platform/win32/Win32Api.h"

#include <cstring>

#include "platform/CommonDialogs.h"

namespace platform {

// The extension's offset as the caller reads it: 0 when the name has none. The system reports a
// name without extension as the offset of its terminating NUL (or as 0), so both read as none.
OpenFileResult GetOpenFileName(const OpenFileRequest& request)
{
    OpenFileResult result;
    if (!request.FileBuffer || request.FileBufferSize == 0)
        return result;
    OPENFILENAMEA dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = static_cast<HWND>(request.Owner);
    dialog.lpstrFilter = request.Filter;
    dialog.nFilterIndex = DWORD(request.FilterIndex);
    dialog.lpstrFile = request.FileBuffer;
    dialog.nMaxFile = request.FileBufferSize > 0xFFFFFFFFu ? 0xFFFFFFFFu : DWORD(request.FileBufferSize);
    dialog.lpstrInitialDir = request.InitialDir;
    dialog.lpstrTitle = request.Title;
    dialog.Flags = request.NoChangeDir ? OFN_NOCHANGEDIR : 0;
    if (!::GetOpenFileNameA(&dialog))
        return result;
    result.Confirmed = true;
    const size_t length = strnlen(request.FileBuffer, request.FileBufferSize);
    if (dialog.nFileExtension > 0 && dialog.nFileExtension < length)
        result.ExtensionOffset = dialog.nFileExtension;
    return result;
}

int GetFileTitle(const char* path, char* buffer, size_t size)
{
    if (!path || !buffer)
        return -1;
    return ::GetFileTitleA(path, buffer, WORD(size > 0xFFFF ? 0xFFFF : size));
}

void MessageBox(WindowHandle owner, const char* text, const char* caption)
{
    ::MessageBoxA(static_cast<HWND>(owner), text ? text : "", caption, MB_OK);
}

} // namespace platform
