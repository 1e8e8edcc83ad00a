// The framework's window functions on the real Win32 user interface.

#include "platform/win32/Win32Api.h"

#include <vector>

#include "platform/App.h"
#include "platform/Backend.h"
#include "platform/Routing.h"

namespace platform {

namespace {
HWND Hwnd(WindowHandle window) { return static_cast<HWND>(window); }
} // namespace

// ---- Primitive window operations ----

LResult SendMessage(WindowHandle window, uint32_t message, WParam w, LParam l) { return ::SendMessageA(Hwnd(window), message, w, l); }
bool    PostMessage(WindowHandle window, uint32_t message, WParam w, LParam l) { return ::PostMessageA(Hwnd(window), message, w, l) != 0; }
void    EnableWindow(WindowHandle window, bool enable) { ::EnableWindow(Hwnd(window), enable ? TRUE : FALSE); }
bool    IsWindowEnabled(WindowHandle window) { return ::IsWindowEnabled(Hwnd(window)) != 0; }
bool    IsWindowVisible(WindowHandle window) { return ::IsWindowVisible(Hwnd(window)) != 0; }
bool    IsWindow(WindowHandle window) { return window && ::IsWindow(Hwnd(window)) != 0; }
void    ShowWindow(WindowHandle window, bool show) { ::ShowWindow(Hwnd(window), show ? SW_SHOW : SW_HIDE); }
void    SetWindowText(WindowHandle window, const char* text) { ::SetWindowTextA(Hwnd(window), text ? text : ""); }
WindowHandle GetDlgItem(WindowHandle dialog, int id) { return ::GetDlgItem(Hwnd(dialog), id); }
WindowHandle GetParent(WindowHandle window) { return ::GetParent(Hwnd(window)); }
int     GetDlgCtrlID(WindowHandle window) { return ::GetDlgCtrlID(Hwnd(window)); }
bool    DestroyWindow(WindowHandle window) { return ::DestroyWindow(Hwnd(window)) != 0; }
WindowHandle SetFocus(WindowHandle window) { return ::SetFocus(Hwnd(window)); }
WindowHandle GetFocus() { return ::GetFocus(); }

int GetWindowText(WindowHandle window, char* buffer, int size)
{
    if (!buffer || size <= 0)
        return 0;
    buffer[0] = '\0';
    return ::GetWindowTextA(Hwnd(window), buffer, size);
}

Rect GetClientRect(WindowHandle window)
{
    RECT r{};
    if (!::GetClientRect(Hwnd(window), &r))
        return {};
    return {int(r.left), int(r.top), int(r.right), int(r.bottom)};
}

namespace {

// The dialog a message belongs to, as hosts find it for IsDialogMessage: the top-level window
// holding the message's window, when that is a dialog; null for any other window and for
// messages to the thread.
HWND DialogOf(HWND window)
{
    if (!window)
        return nullptr;
    HWND root = ::GetAncestor(window, GA_ROOT);
    constexpr ULONG_PTR kDialogClassAtom = 0x8002; // WC_DIALOG
    return root && ::GetClassLongPtrA(root, GCW_ATOM) == kDialogClassAtom ? root : nullptr;
}

} // namespace

// Posted and system messages of the calling thread's windows, each through the dialog manager of
// its dialog (IsDialogMessage translates and dispatches what it does not take itself).
int PumpMessages()
{
    int ran = 0;
    MSG message;
    while (::PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
            // Not ours to end the loop: leave it for the thread's own loop.
            ::PostQuitMessage(int(message.wParam));
            break;
        }
        HWND dialog = DialogOf(message.hwnd);
        if (!dialog || !::IsDialogMessageA(dialog, &message)) {
            ::TranslateMessage(&message);
            ::DispatchMessageA(&message);
        }
        ++ran;
    }
    return ran;
}

// The dialog manager's query points to the MSG it is about to handle.
bool DialogCodeQueryIsFor(LParam query, int key)
{
    const MSG* message = reinterpret_cast<const MSG*>(query);
    return message && (message->message == WM_KEYDOWN || message->message == WM_CHAR) && message->wParam == WPARAM(key);
}

namespace backend {

namespace {

LRESULT CALLBACK RoutingProc(HWND window, UINT message, WPARAM w, LPARAM l)
{
    return RouteMessage(window, message, w, l);
}

// The dialog's own procedure: WM_INITDIALOG goes to the framework; everything else goes the
// dialog manager's way.
INT_PTR CALLBACK DialogProcBridge(HWND window, UINT message, WPARAM /*w*/, LPARAM l)
{
    if (message != WM_INITDIALOG)
        return FALSE;
    Dialog* dialog = reinterpret_cast<Dialog*>(l);
    return dialog ? BeginDialog(*dialog, window) : TRUE;
}

// ---- In-memory templates ----

// Builds the DLGTEMPLATE the resource compiler would make from the description.
class TemplateWriter {
public:
    std::vector<WORD> Words;

    void Word(WORD value) { Words.push_back(value); }
    void Dword(DWORD value)
    {
        Word(WORD(value & 0xFFFF));
        Word(WORD(value >> 16));
    }
    void Text(const char* text)
    {
        for (const char* c = text ? text : ""; *c; ++c)
            Word(WORD(static_cast<unsigned char>(*c)));
        Word(0);
    }
    void AlignDword()
    {
        if (Words.size() % 2)
            Word(0);
    }
};

void WriteControlClass(TemplateWriter& out, ControlKind kind)
{
    WORD atom = 0;
    switch (kind) {
    case ControlKind::PushButton:
    case ControlKind::AutoCheckBox: atom = 0x0080; break;
    case ControlKind::Edit:         atom = 0x0081; break;
    case ControlKind::StaticText:   atom = 0x0082; break;
    case ControlKind::ListBox:      atom = 0x0083; break;
    case ControlKind::DropDownList: atom = 0x0085; break;
    case ControlKind::ProgressBar:
        out.Text(PROGRESS_CLASSA);
        return;
    }
    out.Word(0xFFFF);
    out.Word(atom);
}

std::vector<WORD> BuildTemplate(const DialogTemplate& tpl)
{
    TemplateWriter out;
    out.Dword(tpl.Style);
    out.Dword(0); // extended style
    out.Word(WORD(tpl.ControlCount));
    out.Word(0);
    out.Word(0);
    out.Word(WORD(tpl.Width));
    out.Word(WORD(tpl.Height));
    out.Word(0); // no menu
    out.Word(0); // the dialog class
    out.Text(tpl.Caption);
    if (tpl.Style & DS_SETFONT) {
        out.Word(WORD(tpl.FontPointSize));
        out.Text(tpl.FontName);
    }
    for (int i = 0; i < tpl.ControlCount; ++i) {
        const ControlTemplate& line = tpl.Controls[i];
        out.AlignDword();
        out.Dword(line.Style);
        out.Dword(0);
        out.Word(WORD(line.X));
        out.Word(WORD(line.Y));
        out.Word(WORD(line.Width));
        out.Word(WORD(line.Height));
        out.Word(WORD(line.Id));
        WriteControlClass(out, line.Kind);
        out.Text(line.Text);
        out.Word(0); // no creation data
    }
    return out.Words;
}

} // namespace

// The progress bar's class exists only once the common controls are initialised, so the module
// does that itself rather than count on its host.
bool CreateDialog(Dialog& dialog, const DialogTemplate& tpl, WindowHandle parent, bool fromDescription)
{
    INITCOMMONCONTROLSEX controls{};
    controls.dwSize = sizeof controls;
    controls.dwICC = ICC_PROGRESS_CLASS;
    ::InitCommonControlsEx(&controls);

    HINSTANCE module = static_cast<HINSTANCE>(CurrentModuleHandle());
    HWND window;
    if (fromDescription) {
        if (tpl.ControlCount > 0 && !tpl.Controls)
            return false;
        const std::vector<WORD> memory = BuildTemplate(tpl);
        window = ::CreateDialogIndirectParamA(module, reinterpret_cast<LPCDLGTEMPLATEA>(memory.data()), Hwnd(parent),
                                              &DialogProcBridge, reinterpret_cast<LPARAM>(&dialog));
    } else {
        window = ::CreateDialogParamA(module, MAKEINTRESOURCEA(tpl.Id), Hwnd(parent), &DialogProcBridge,
                                      reinterpret_cast<LPARAM>(&dialog));
    }
    if (!window) {
        WndAccess::Forget(dialog);
        return false;
    }
    return true;
}

bool  SetProperty(WindowHandle window, const char* name, void* value) { return ::SetPropA(Hwnd(window), name, value) != 0; }
void* GetProperty(WindowHandle window, const char* name) { return ::GetPropA(Hwnd(window), name); }
void* RemoveProperty(WindowHandle window, const char* name) { return ::RemovePropA(Hwnd(window), name); }

void* RoutingProcedure() { return reinterpret_cast<void*>(&RoutingProc); }
void* GetProcedure(WindowHandle window) { return reinterpret_cast<void*>(::GetWindowLongPtrA(Hwnd(window), GWLP_WNDPROC)); }
void* SetProcedure(WindowHandle window, void* proc)
{
    return reinterpret_cast<void*>(::SetWindowLongPtrA(Hwnd(window), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(proc)));
}
LResult CallProcedure(void* proc, WindowHandle window, uint32_t message, WParam w, LParam l)
{
    return ::CallWindowProcA(reinterpret_cast<WNDPROC>(proc), Hwnd(window), message, w, l);
}
LResult DefaultProcedure(WindowHandle window, uint32_t message, WParam w, LParam l)
{
    return ::DefWindowProcA(Hwnd(window), message, w, l);
}

bool IsWindowOfCallingThread(WindowHandle window)
{
    return window && ::IsWindow(Hwnd(window)) && ::GetWindowThreadProcessId(Hwnd(window), nullptr) == ::GetCurrentThreadId();
}

// The system's tick count, read from memory the system keeps up to date: the multimedia timer
// (timeGetTime) asks the performance counter, which costs a block over 100 ns under Wine, while
// both move in steps of the system timer's interval. Wraps modulo 2^32 like any tick count.
uint32_t SystemTickMs()
{
    return uint32_t(::GetTickCount());
}

// GetTickCount moves once per interrupt of the system timer (15.625 ms by default; the system
// says its interval in 100-ns units); a count in whole milliseconds adds one more.
uint32_t SystemTickStepMs()
{
    DWORD adjustment = 0, increment = 0;
    BOOL disabled = FALSE;
    if (!::GetSystemTimeAdjustment(&adjustment, &increment, &disabled) || increment == 0)
        return 17;
    return uint32_t((uint64_t(increment) + 9999u) / 10000u) + 1;
}

} // namespace backend
} // namespace platform
