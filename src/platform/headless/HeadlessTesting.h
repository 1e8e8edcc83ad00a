#pragma once

// What tests do to the headless window system: answer its open-file dialog by a script, read
// what the dialogs were shown, and act as a user where the system's own messages do not (typing).
// Call from the test's thread.

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "platform/headless/HeadlessWindows.h"

namespace platform::headless {

// What one open-file dialog was shown, copied when it opened.
struct OpenFileShown {
    Handle      Owner = nullptr;
    std::string Filter;            // the whole filter with its NULs, up to and including the final pair
    int         FilterIndex = 0;
    size_t      FileBufferSize = 0;
    std::string InitialFile;       // what the file buffer held
    bool        HasInitialDir = false;
    std::string InitialDir;
    bool        HasTitle = false;
    std::string Title;
    bool        NoChangeDir = false;
    bool        OwnerEnabled = false;
    bool        OwnerHasParent = false;
    bool        OwnerParentEnabled = false; // false when the owner has no parent
};

struct MessageBoxShown {
    Handle      Owner = nullptr;
    std::string Text;
    bool        HasCaption = false;
    std::string Caption;
};

// Answers an open-file dialog: writes the chosen path into request.FileBuffer (at most
// request.FileBufferSize characters with the NUL) and says how the dialog closed.
using OpenFileScript = std::function<OpenFileResult(const OpenFileRequest& request)>;

// The script for the open-file dialogs to come; without one every dialog is cancelled.
TESSARON_HEADLESS_API void SetOpenFileScript(OpenFileScript script);
// A script that chooses `path` the way the real dialog returns it: confirmed with the offset of
// the extension (0 when the name has none, or ends in a dot); cancelled when the buffer is too
// small for it.
TESSARON_HEADLESS_API OpenFileScript ChooseFile(const std::string& path);
TESSARON_HEADLESS_API OpenFileScript CancelDialog();

TESSARON_HEADLESS_API std::vector<OpenFileShown>   OpenFileDialogsShown();
TESSARON_HEADLESS_API std::vector<MessageBoxShown> MessageBoxesShown();
// Forgets the records and the script.
TESSARON_HEADLESS_API void ResetCommonDialogs();

// Types `text` into the focused-or-not window as the keyboard would: one WM_CHAR per character.
// An edit field takes characters up to its text limit (and only digits with ES_NUMBER).
TESSARON_HEADLESS_API void TypeText(Handle window, const char* text);
// A user's pick in a drop-down list or list box: selects the item, then the parent hears
// CBN_SELCHANGE / LBN_SELCHANGE. Does nothing on a disabled control.
TESSARON_HEADLESS_API bool UserSelect(Handle list, int index);

// Runs `action` while holding the window system's one lock, as a pump, a send or a window's
// creation in progress holds it: what `action` waits for must not need that lock. Posting does not.
TESSARON_HEADLESS_API void WhileWindowSystemLocked(const std::function<void()>& action);

// Windows alive in the system (all threads).
TESSARON_HEADLESS_API size_t WindowCount();

// Waits until another thread has sent a message to one of the calling thread's windows that the
// thread has not handled yet (without handling it), or until the time is up; true when there
// is one. Lets a test order "the sender waits" before "the owner pumps" without sleeping.
TESSARON_HEADLESS_API bool WaitForSentMessage(int timeoutMs);

} // namespace platform::headless
