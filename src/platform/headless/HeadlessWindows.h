#pragma once

// The headless window system: in-memory windows and controls that behave as the real ones do in
// everything the plug-in relies on. Its API is message-level, shaped like the system's own
// (handles, window procedures, SendMessage/PostMessage, a dialog procedure), so that the bridge
// in src/platform/native maps the framework onto it the way the Win32 backend maps it onto the
// real system. Natively this is a shared library standing in for the system's window libraries:
// the module, the reference host and the tests all see one window system per process.
//
// Handles are opaque ids, never pointers: asking about a destroyed window is always safe.
//
// Threads, as the system has them: a window belongs to the thread that created it, and its
// procedure runs only on that thread. A message sent from another thread waits until the owner
// handles it (when it pumps, or while it waits in a send of its own) and the sender waits for
// the answer, handling meanwhile what other threads send to its own windows; a thread blocked
// anywhere else (a lock, a sleep) handles nothing, so a send to it waits as long. Posted
// messages wait in the window's queue until the owner pumps them. When a thread ends, the sends
// waiting for it are answered 0 and its windows go without another message (no procedure of
// theirs can run any more), as the system cleans up after a thread.
//
// No lock of the window system is held while a window procedure runs, so procedures may call
// back into it freely.

#include <cstddef>
#include <cstdint>
#include <thread>

#include "platform/CommonDialogs.h"
#include "platform/DialogTemplate.h"
#include "platform/Messages.h"
#include "platform/Window.h"

#if defined(_WIN32)
#define TESSARON_HEADLESS_API
#else
#define TESSARON_HEADLESS_API __attribute__((visibility("default")))
#endif

namespace platform::headless {

using Handle = platform::WindowHandle;

// A window procedure, as the system's: every message of the window goes through the current one.
using WindowProc = LResult (*)(Handle window, uint32_t message, WParam w, LParam l);
// A dialog procedure: answers nonzero for a message it handled (its answer is then the message's
// result); for any other the dialog manager's default handling runs.
using DialogProc = LResult (*)(Handle dialog, uint32_t message, WParam w, LParam l);

// Fixed dialog base units: pixels per 4 horizontal and per 8 vertical dialog units.
constexpr int kBaseUnitX = 6;
constexpr int kBaseUnitY = 13;

// Room for posted messages per window; a post into a full queue fails, as the system's does.
constexpr size_t kPostQueueCapacity = 1024;

// ---- Windows ----
// Builds a dialog and its controls from the template (ids, kinds, texts, styles, positions in
// pixels), owned by the calling thread. WM_INITDIALOG goes to `proc` with `initParam`; when it
// answers nonzero the focus goes to the first enabled, visible tab stop. Null when `tpl` has no
// controls array but a nonzero count.
TESSARON_HEADLESS_API Handle CreateDialogWindow(const DialogTemplate& tpl, Handle parent, DialogProc proc, LParam initParam);
// A top-level window with the default procedure, e.g. a host's main window to own dialogs.
TESSARON_HEADLESS_API Handle CreatePlainWindow(const char* text, Handle parent);
// Sends WM_DESTROY to the window and then its children, and removes them; their queued posts go.
// Only the owner thread may: from another thread (or for no window) it fails and does nothing.
TESSARON_HEADLESS_API bool DestroyWindow(Handle window);
TESSARON_HEADLESS_API bool IsWindow(Handle window);
// The thread that owns the window (a default id when there is no window).
TESSARON_HEADLESS_API std::thread::id GetWindowThread(Handle window);

// ---- Messages ----
// Runs the window's procedure on its owner thread and answers its result: at once on that
// thread, from another one as described at the top. 0 when there is no window.
TESSARON_HEADLESS_API LResult SendMessage(Handle window, uint32_t message, WParam w = 0, LParam l = 0);
// Any thread. False when the window does not exist or its queue is full. Takes no lock and never
// waits for one, whatever other threads do in the window system meanwhile (a processing thread
// posts); allocates nothing (the queue's room is taken when the window is made).
TESSARON_HEADLESS_API bool PostMessage(Handle window, uint32_t message, WParam w = 0, LParam l = 0);
// The host's loop: runs the messages other threads sent to the calling thread's windows, then the
// posted ones in the order they were posted, including those sent and posted meanwhile (a sent
// one always before the next posted one), until none is left; returns how many posted ones ran.
// As a host's loop does, it translates a key press into its character (WM_CHAR, posted after it,
// for the keys whose character is their key code: Backspace, Tab, Enter, Escape) and hands the
// key messages of a dialog's windows to the dialog manager first, as IsDialogMessage does:
// - The window the key message is for is asked WM_GETDLGCODE, with the message's key as wParam
//   and a QueuedMessage of it as lParam. A key it wants (DLGC_WANTMESSAGE) goes on to it.
// - Otherwise a key press is the dialog's: Enter the OK command (a dialog without a default push
//   button, as ours are), Escape the cancel command, both sent as WM_COMMAND (IDOK / IDCANCEL,
//   BN_CLICKED) to the dialog; Tab (unless the window wants it, DLGC_WANTTAB) moves the focus to
//   the next enabled, visible tab stop after the focused control (Shift is not modelled), whose
//   whole text is selected first when it takes EM_SETSEL. Nothing then reaches the window, and
//   no character is made. Other keys and every character go to the window.
TESSARON_HEADLESS_API int PumpMessages();

// A message as the loop took it from its queue: what WM_GETDLGCODE's lParam points to while the
// dialog manager asks about a key message (null when it asks without one).
struct QueuedMessage {
    Handle   Window = nullptr;
    uint32_t Message = 0;
    WParam   W = 0;
    LParam   L = 0;
};
// Messages queued for `window` and not yet run.
TESSARON_HEADLESS_API size_t PendingMessages(Handle window);

// ---- Procedures ----
// Replaces the window's procedure; returns the previous one (null when there is no window).
TESSARON_HEADLESS_API WindowProc SetWindowProc(Handle window, WindowProc proc);
TESSARON_HEADLESS_API WindowProc GetWindowProc(Handle window);
TESSARON_HEADLESS_API LResult CallWindowProc(WindowProc proc, Handle window, uint32_t message, WParam w, LParam l);
// The default handling of the window's own kind (the control's class procedure, or for a dialog
// the dialog manager with its dialog procedure).
TESSARON_HEADLESS_API LResult CallClassProc(Handle window, uint32_t message, WParam w, LParam l);
// One pointer of the caller's data per window.
TESSARON_HEADLESS_API void  SetWindowData(Handle window, void* data);
TESSARON_HEADLESS_API void* GetWindowData(Handle window);
// Pointers kept with the window by name, as the system's window properties (the framework keeps
// its objects there). They go with the window; Remove answers the value it took away.
TESSARON_HEADLESS_API bool  SetWindowProperty(Handle window, const char* name, void* value);
TESSARON_HEADLESS_API void* GetWindowProperty(Handle window, const char* name);
TESSARON_HEADLESS_API void* RemoveWindowProperty(Handle window, const char* name);

// ---- State ----
// Disabling, or hiding, the window that has its thread's focus (or holds it in a child) takes
// the focus away, with WM_KILLFOCUS, when called on the window's own thread. A change of the
// enabled state sends WM_ENABLE, one of the shown state WM_SHOWWINDOW; window texts are
// WM_SETTEXT and WM_GETTEXT: all of them wait for the owner thread when called from another.
TESSARON_HEADLESS_API void EnableWindow(Handle window, bool enable);
TESSARON_HEADLESS_API bool IsWindowEnabled(Handle window);
TESSARON_HEADLESS_API void ShowWindow(Handle window, bool show);
// As the system answers: the window and every parent that holds it (not an owner) are shown.
TESSARON_HEADLESS_API bool IsWindowVisible(Handle window);
TESSARON_HEADLESS_API void SetWindowText(Handle window, const char* text);
TESSARON_HEADLESS_API int  GetWindowText(Handle window, char* buffer, int size);
TESSARON_HEADLESS_API Handle GetDlgItem(Handle dialog, int id);
TESSARON_HEADLESS_API Handle GetParent(Handle window);
TESSARON_HEADLESS_API int  GetDlgCtrlID(Handle window);
TESSARON_HEADLESS_API uint32_t GetWindowStyle(Handle window);
TESSARON_HEADLESS_API Rect GetClientRect(Handle window);
// The window's place in its parent's client area, in pixels.
TESSARON_HEADLESS_API Rect GetWindowBounds(Handle window);

// ---- Focus (per thread, as the system keeps it) ----
// WM_KILLFOCUS goes to the window that had the focus, then WM_SETFOCUS to the new one. A window
// of another thread is refused (null returned, nothing changes). Returns the previous focus.
TESSARON_HEADLESS_API Handle SetFocus(Handle window);
TESSARON_HEADLESS_API Handle GetFocus();

// ---- Common dialogs (answered by the script of HeadlessTesting.h) ----
TESSARON_HEADLESS_API OpenFileResult GetOpenFileName(const OpenFileRequest& request);
TESSARON_HEADLESS_API int  GetFileTitle(const char* path, char* buffer, size_t size);
TESSARON_HEADLESS_API void MessageBox(Handle owner, const char* text, const char* caption);

} // namespace platform::headless
