// The Windows side: a helper thread answers the real open-file dialog and message box while the
// test's thread sits in their modal loops. The helper finds them by their window class and title
// (the open-file dialog is titled "Load File"), reads what they show, and presses their buttons.
#if defined(_WIN32)

#include "DialogAnswers.h"

#include <windows.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

namespace paramtest {

namespace {

// Control ids of the system's open-file dialog.
constexpr int kFileTypeCombo = 0x470;  // cmb1
constexpr int kFileNameCombo = 0x47C;  // cmb13, the name field of the explorer-style dialog
constexpr int kFileNameEdit = 0x480;   // edt1, the name field of the older one
constexpr UINT kGetFolderPath = WM_USER + 102; // CDM_GETFOLDERPATH

struct Search {
    DWORD Process;
    HWND Found = nullptr;
    HWND Exclude = nullptr;
    const char* Title = nullptr; // null: any title but "Load File"
};

BOOL CALLBACK FindDialog(HWND window, LPARAM param)
{
    Search& s = *reinterpret_cast<Search*>(param);
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    if (process != s.Process || window == s.Exclude || !IsWindowVisible(window))
        return TRUE;
    char cls[64] = {};
    GetClassNameA(window, cls, sizeof cls);
    if (lstrcmpA(cls, "#32770") != 0)
        return TRUE;
    char title[256] = {};
    GetWindowTextA(window, title, sizeof title);
    const bool isLoadFile = lstrcmpA(title, "Load File") == 0;
    if (s.Title ? isLoadFile : !isLoadFile && GetWindow(window, GW_OWNER) != nullptr) {
        s.Found = window;
        return FALSE;
    }
    return TRUE;
}

HWND FindTopLevel(HWND exclude, const char* title)
{
    Search s{GetCurrentProcessId(), nullptr, exclude, title};
    EnumWindows(FindDialog, reinterpret_cast<LPARAM>(&s));
    return s.Found;
}

struct StaticText {
    std::string Text;
};

BOOL CALLBACK FindStatic(HWND window, LPARAM param)
{
    char cls[64] = {};
    GetClassNameA(window, cls, sizeof cls);
    if (lstrcmpiA(cls, "Static") == 0) {
        char text[512] = {};
        GetWindowTextA(window, text, sizeof text);
        if (text[0]) {
            reinterpret_cast<StaticText*>(param)->Text = text;
            return FALSE;
        }
    }
    return TRUE;
}

// Presses a button of a modal window and waits until the window is gone, so that a later one
// (which may get the same handle) is answered afresh.
void Press(HWND dialog, int id)
{
    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
    for (int i = 0; i < 500 && IsWindow(dialog); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

} // namespace

struct DialogAnswers::Impl {
    HWND Dialog = nullptr;
    std::mutex Mutex;
    bool HaveAnswer = false;
    bool CancelNext = true;
    std::string Path;
    std::vector<OpenFileSeen> Files;
    std::vector<MessageBoxSeen> Boxes;
    std::atomic<bool> Stop{false};
    std::thread Helper;

    void Run()
    {
        while (!Stop.load()) {
            if (HWND open = FindTopLevel(Dialog, "Load File"))
                AnswerOpenFile(open);
            else if (HWND box = FindTopLevel(Dialog, nullptr))
                AnswerMessageBox(box);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }

    void AnswerOpenFile(HWND open)
    {
        // The dialog fills its controls once it is up; give it a moment.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        OpenFileSeen seen;
        char title[256] = {};
        GetWindowTextA(open, title, sizeof title);
        seen.Title = title;
        seen.OwnerIsDialog = GetWindow(open, GW_OWNER) == Dialog;
        if (HWND above = GetParent(Dialog)) {
            seen.OwnerHasParent = true;
            seen.OwnerParentEnabled = IsWindowEnabled(above) != FALSE;
        }
        if (HWND types = GetDlgItem(open, kFileTypeCombo)) {
            const LRESULT count = SendMessageA(types, CB_GETCOUNT, 0, 0);
            for (LRESULT i = 0; i < count; ++i) {
                char text[512] = {};
                SendMessageA(types, CB_GETLBTEXT, WPARAM(i), reinterpret_cast<LPARAM>(text));
                seen.FilterDescriptions.push_back(text);
            }
        }
        char folder[MAX_PATH] = {};
        if (SendMessageA(open, kGetFolderPath, sizeof folder, reinterpret_cast<LPARAM>(folder)) > 0) {
            seen.HasInitialDir = true;
            seen.InitialDir = folder;
        }

        bool cancel;
        std::string path;
        {
            std::lock_guard<std::mutex> lock(Mutex);
            cancel = CancelNext || !HaveAnswer;
            path = Path;
            HaveAnswer = false;
            CancelNext = true;
            Files.push_back(seen);
        }
        if (cancel) {
            Press(open, IDCANCEL);
            return;
        }
        HWND name = GetDlgItem(open, kFileNameCombo);
        if (!name)
            name = GetDlgItem(open, kFileNameEdit);
        SendMessageA(name, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(path.c_str()));
        Press(open, IDOK);
    }

    void AnswerMessageBox(HWND box)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        MessageBoxSeen seen;
        StaticText text;
        EnumChildWindows(box, FindStatic, reinterpret_cast<LPARAM>(&text));
        seen.Text = text.Text;
        seen.OwnerIsDialog = GetWindow(box, GW_OWNER) == Dialog;
        char caption[256] = {};
        GetWindowTextA(box, caption, sizeof caption);
        seen.CaptionGiven = lstrcmpA(caption, "Error") != 0;
        {
            std::lock_guard<std::mutex> lock(Mutex);
            Boxes.push_back(seen);
        }
        Press(box, IDOK);
    }
};

DialogAnswers::DialogAnswers(void* dialog) : Self(new Impl)
{
    Self->Dialog = static_cast<HWND>(dialog);
    Self->Helper = std::thread([this] { Self->Run(); });
}

DialogAnswers::~DialogAnswers()
{
    Self->Stop = true;
    Self->Helper.join();
}

void DialogAnswers::Choose(const std::string& path)
{
    std::lock_guard<std::mutex> lock(Self->Mutex);
    Self->HaveAnswer = true;
    Self->CancelNext = false;
    Self->Path = path;
}

void DialogAnswers::Cancel()
{
    std::lock_guard<std::mutex> lock(Self->Mutex);
    Self->HaveAnswer = true;
    Self->CancelNext = true;
}

std::vector<OpenFileSeen> DialogAnswers::OpenFileDialogs() const
{
    std::lock_guard<std::mutex> lock(Self->Mutex);
    return Self->Files;
}

std::vector<MessageBoxSeen> DialogAnswers::MessageBoxes() const
{
    std::lock_guard<std::mutex> lock(Self->Mutex);
    return Self->Boxes;
}

HostOwnerWindow::HostOwnerWindow(void* dialog) : Dialog(dialog)
{
    HWND host = CreateWindowExA(0, "STATIC", "Host", WS_OVERLAPPED, 0, 0, 100, 100, nullptr, nullptr,
                                GetModuleHandleA(nullptr), nullptr);
    if (!host)
        return;
    // The owner of a pop-up window is what GetParent reports for it.
    SetWindowLongPtrA(static_cast<HWND>(Dialog), GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(host));
    Window = host;
}

HostOwnerWindow::~HostOwnerWindow()
{
    if (!Window)
        return;
    SetWindowLongPtrA(static_cast<HWND>(Dialog), GWLP_HWNDPARENT, 0);
    DestroyWindow(static_cast<HWND>(Window));
}

bool HostOwnerWindow::Enabled() const { return Window && IsWindowEnabled(static_cast<HWND>(Window)); }

} // namespace paramtest

#endif
