#pragma once

// Our small window framework: windows, dialogs and control wrappers found by id. Everything the
// plug-in does with windows goes through these classes; the backend underneath is either the
// real Win32 user interface or the headless window system.

#include <cstdint>

#include "platform/DialogTemplate.h"
#include "platform/Messages.h"

namespace platform {

using WindowHandle = void*; // an HWND, or a headless window

struct Rect { int Left = 0, Top = 0, Right = 0, Bottom = 0; };

// Primitive window operations of the backend. Any thread unless a function says otherwise.
// A window belongs to the thread that created it and its procedure runs only there: SendMessage
// from another thread waits until the owner handles the message (when it pumps, or while it
// waits in a send of its own; never while it is blocked elsewhere), and so does everything that
// sends: window texts, EnableWindow (WM_ENABLE), ShowWindow, focus messages. PostMessage queues
// for the owner thread and returns at once.
// As the system's: IsWindowVisible asks whether the window and every parent holding it are
// shown (a control of a hidden dialog is not visible); disabling or hiding the window with the
// calling thread's focus, or one holding it, takes the focus away (WM_KILLFOCUS).
LResult SendMessage(WindowHandle window, uint32_t message, WParam w = 0, LParam l = 0);
bool    PostMessage(WindowHandle window, uint32_t message, WParam w = 0, LParam l = 0);
void    EnableWindow(WindowHandle window, bool enable);
bool    IsWindowEnabled(WindowHandle window);
bool    IsWindowVisible(WindowHandle window);
bool    IsWindow(WindowHandle window);
void    ShowWindow(WindowHandle window, bool show);
void    SetWindowText(WindowHandle window, const char* text);
int     GetWindowText(WindowHandle window, char* buffer, int size); // characters copied, NUL written
WindowHandle GetDlgItem(WindowHandle dialog, int id);
WindowHandle GetParent(WindowHandle window);
int     GetDlgCtrlID(WindowHandle window);
Rect    GetClientRect(WindowHandle window);
// Owner thread only: from another thread it fails (false) and the window stays as it was.
bool    DestroyWindow(WindowHandle window);

// The keyboard focus of the calling thread. Moving it sends WM_KILLFOCUS to the window that had
// it (through its procedure, subclass included), then WM_SETFOCUS to the new one. A disabled
// window cannot take the focus (null is returned and nothing changes); null clears the focus.
// Returns the window that had the focus.
WindowHandle SetFocus(WindowHandle window);
WindowHandle GetFocus();

// The host's user-interface loop in small: handles the messages other threads sent to the
// calling thread's windows, then runs the posted messages queued for them; returns how many
// posted ones ran. A posted message of a dialog's window goes through the dialog manager first,
// as hosts run a modeless dialog: a key the focused control does not ask for (WM_GETDLGCODE) is
// the dialog's (Enter its OK command, Escape its cancel command, Tab the next control), and a key
// press that reaches its window makes its character (WM_CHAR) as the loop translates it. Called by
// the thread that owns the windows (the host's user-interface thread).
int PumpMessages();

// In a control's answer to WM_GETDLGCODE: whether the dialog manager asks about a press of `key`
// or its character (for the keys whose character is their key code, such as Enter). `query` is
// the message's lParam, the keyboard message the dialog manager is about to handle, or null when
// it asks without one. Reads only that message; the thread that handles the query.
bool DialogCodeQueryIsFor(LParam query, int key);

struct DialogGate; // shared by a dialog's windows and objects (Routing.h)

// A window of ours: wraps a handle and can take over a window's procedure (subclassing), so
// that WindowProc sees its messages first and Default passes them on. A subclassed window lets
// go of its object when it is destroyed (after WM_NCDESTROY), and the object's destructor gives
// the window its previous procedure back, so either may go first.
class Wnd {
public:
    Wnd() = default;
    virtual ~Wnd();
    Wnd(const Wnd&) = delete;
    Wnd& operator=(const Wnd&) = delete;

    WindowHandle Handle() const { return Window; }

    // Wraps control `id` of `parent` without taking over its procedure.
    bool AttachDlgItem(int id, const Wnd& parent);
    // Wraps control `id` of `parent` and routes its messages through WindowProc.
    bool SubclassDlgItem(int id, Wnd& parent);
    void Detach();

    // The window's procedure as we see it; the default passes everything on.
    virtual LResult WindowProc(uint32_t message, WParam w, LParam l);
    // The procedure the window had before we took it over.
    LResult Default(uint32_t message, WParam w, LParam l);

    LResult Send(uint32_t message, WParam w = 0, LParam l = 0) const { return SendMessage(Window, message, w, l); }
    bool    Post(uint32_t message, WParam w = 0, LParam l = 0) const { return PostMessage(Window, message, w, l); }
    void    Enable(bool enable) const { EnableWindow(Window, enable); }
    bool    IsEnabled() const { return IsWindowEnabled(Window); }
    bool    IsVisible() const { return IsWindowVisible(Window); }
    void    SetText(const char* text) const { SetWindowText(Window, text); }
    int     GetText(char* buffer, int size) const { return GetWindowText(Window, buffer, size); }
    int     ControlId() const { return GetDlgCtrlID(Window); }
    WindowHandle Parent() const { return GetParent(Window); }
    Rect    ClientRect() const { return GetClientRect(Window); }
    WindowHandle DlgItem(int id) const { return GetDlgItem(Window, id); }

protected:
    friend struct WndAccess; // the routing of messages installs and removes the procedure hook
    WindowHandle Window = nullptr;
    void*        PreviousProc = nullptr; // backend data for Default
    bool         Subclassed = false;
};

// A modeless dialog created from a template of the current module (see ModuleStateGuard).
// The framework's default handling: WM_COMMAND with IDOK/IDCANCEL runs OnOK/OnCancel, any other
// command goes to OnCommand, WM_CLOSE runs OnClose, whose default posts the cancel command;
// everything else gets the system's default for dialogs.
class Dialog : public Wnd {
public:
    Dialog() = default;
    // Lets go of the window as DestroyFromAnyThread does. By then a derived dialog and its
    // members are taken apart already, so an owner that may free it on another thread calls
    // DestroyFromAnyThread itself first.
    ~Dialog() override;

    // Creates the window; DoDataExchange and OnInitDialog run during creation.
    // Called on the thread that will own and pump the window.
    bool CreateModeless(const DialogTemplate& tpl, WindowHandle parent);
    // The same, built from the description alone rather than from the module's resource of the
    // template's id (Windows builds an in-memory template; the headless system always does this).
    bool CreateModelessFromDescription(const DialogTemplate& tpl, WindowHandle parent);
    // Destroys the window and its controls; their handles are no windows after. Owner thread
    // only: on another thread it fails (false) and changes nothing. True also when there was
    // no window.
    bool Destroy();
    // Destroys the dialog from any thread, for an owner about to free it.
    // - On the window's own thread: as Destroy, at once.
    // - On another thread: never waits for that thread to pump. It lets go of this object and
    //   of every control object subclassed through it (SubclassDlgItem with this dialog as
    //   parent): once it returns, no procedure of ours runs for these windows and neither the
    //   window system nor the framework reads or writes these objects, so the caller may free
    //   them. Their windows take their own default procedures meanwhile, and the dialog
    //   destroys itself, with its controls, when its thread next handles its messages (a posted
    //   request); nothing is left over once it is gone. Handle() is null afterwards.
    //   The one wait: while the owner thread is inside one of our procedures for these windows,
    //   the call waits until that procedure has returned, since the caller is about to free what
    //   the handler uses. So the caller must not hold anything that such a handler may wait for
    //   (a lock the handler takes, a reply to a message the handler sends to the caller's
    //   thread), or the two threads wait for each other.
    void DestroyFromAnyThread();

    // Ends a modeless dialog: hides it.
    void EndDialog(int result);

    LResult WindowProc(uint32_t message, WParam w, LParam l) override;

protected:
    virtual void DoDataExchange() {}
    virtual bool OnInitDialog() { return true; }
    virtual void OnOK() { EndDialog(kIdOk); }
    virtual void OnCancel() { EndDialog(kIdCancel); }
    // The window system's default for a dialog: it posts the cancel command to the dialog.
    virtual void OnClose() { Default(msg::Close, 0, 0); }
    // Control notifications; the default runs OnOK/OnCancel for their ids.
    virtual void OnCommand(int id, int code);

    friend struct WndAccess;

private:
    bool Create(const DialogTemplate& tpl, WindowHandle parent, bool fromDescription);
    void ReleaseGate();

    DialogGate* Gate = nullptr; // from creation until the object lets go of its window
};

// Control wrappers: thin senders of the control's messages.
class ComboBox : public Wnd {
public:
    int      AddString(const char* text) const { return int(Send(msg::CbAddString, 0, LParam(text))); }
    int      InsertString(int index, const char* text) const { return int(Send(msg::CbInsertString, WParam(index), LParam(text))); }
    int      SetItemData(int index, intptr_t data) const { return int(Send(msg::CbSetItemData, WParam(index), LParam(data))); }
    intptr_t GetItemData(int index) const { return intptr_t(Send(msg::CbGetItemData, WParam(index))); }
    int      GetCurSel() const { return int(Send(msg::CbGetCurSel)); }
    int      SetCurSel(int index) const { return int(Send(msg::CbSetCurSel, WParam(index))); }
    int      GetCount() const { return int(Send(msg::CbGetCount)); }
    int      GetItemText(int index, char* buffer) const { return int(Send(msg::CbGetLbText, WParam(index), LParam(buffer))); }
    void     ResetContent() const { Send(msg::CbResetContent); }
};

class ListBox : public Wnd {
public:
    int  AddString(const char* text) const { return int(Send(msg::LbAddString, 0, LParam(text))); }
    int  GetCount() const { return int(Send(msg::LbGetCount)); }
    int  GetItemText(int index, char* buffer) const { return int(Send(msg::LbGetText, WParam(index), LParam(buffer))); }
    void ResetContent() const { Send(msg::LbResetContent); }
};

class Button : public Wnd {
public:
    int  GetCheck() const { return int(Send(msg::BmGetCheck)); }
    void SetCheck(int state) const { Send(msg::BmSetCheck, WParam(state)); }
};

class StaticText : public Wnd {};

class Edit : public Wnd {
public:
    void LimitText(int chars) const { Send(msg::EmLimitText, WParam(chars)); }
};

class ProgressBar : public Wnd {
public:
    void SetRange(int low, int high) const { Send(msg::PbmSetRange, 0, LParam((uint32_t(uint16_t(high)) << 16) | uint16_t(low))); }
    int  SetPos(int pos) const { return int(Send(msg::PbmSetPos, WParam(pos))); }
    int  GetPos() const { return int(Send(msg::PbmGetPos)); }
};

} // namespace platform
