#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/Window.h"

namespace platform {

// What the open-file dialog is asked to show.
struct OpenFileRequest {
    WindowHandle Owner = nullptr;
    const char*  Filter = nullptr;        // pairs of description and pattern, each NUL-ended, then a NUL
    int          FilterIndex = 1;         // first filter selected
    char*        FileBuffer = nullptr;    // in: initial name (empty); out: the chosen path
    size_t       FileBufferSize = 0;      // characters the buffer may take
    const char*  InitialDir = nullptr;    // null: none given
    const char*  Title = nullptr;
    bool         NoChangeDir = true;      // the dialog must not change the current directory
};

struct OpenFileResult {
    bool     Confirmed = false;
    uint16_t ExtensionOffset = 0; // offset of the extension in the path; 0: none
};

// Runs the modal open-file dialog. Called on the owner's thread; blocks until it closes.
OpenFileResult GetOpenFileName(const OpenFileRequest& request);

// The system's display title of a file (its name without directory). Returns 0 on success.
int GetFileTitle(const char* path, char* buffer, size_t size);

// A modal message box with one OK button; blocks until it is closed.
void MessageBox(WindowHandle owner, const char* text, const char* caption);

} // namespace platform
