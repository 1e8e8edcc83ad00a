// On Windows: a helper thread answers the real open-file dialog and message box while the
// thread that opened them sits in their modal loops. It finds them among the visible dialog
// boxes of this process, reads what they show, and presses their buttons.
#if defined(_WIN32)

#include "ModalAnswerBook.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <thread>

namespace refhost {

namespace {

// Control ids of the system's open-file dialog.
constexpr int kFileTypeCombo = 0x470;  // cmb1
constexpr int kFileNameCombo = 0x47C;  // cmb13, the name field of the explorer-style dialog
constexpr int kFileNameEdit = 0x480;   // edt1, the name field of the older one
constexpr UINT kGetFolderPath = WM_USER + 102; // CDM_GETFOLDERPATH

// How long a press waits for its window to go: the first answer as long as the system may take
// to act on a chosen path; a press again, of a box that stayed, briefly.
constexpr int kAnswerWaitMs = 5000;
constexpr int kPressAgainWaitMs = 200;
// How long a window that is up may take to show what it shows.
constexpr int kSettleMs = 200;

enum class Kind { OpenFile, Box };

struct Modal {
    HWND Window;
    Kind Type;
};

HWND FileNameField(HWND window)
{
    HWND name = GetDlgItem(window, kFileNameCombo);
    return name ? name : GetDlgItem(window, kFileNameEdit);
}

struct Search {
    DWORD Process = 0;
    HWND Exclude = nullptr;
    std::vector<Modal> Found;
};

// A visible dialog box of this process other than the module's dialog: an open-file dialog (it
// has a file-name field), or a box another window owns.
BOOL CALLBACK CollectModal(HWND window, LPARAM param)
{
    Search& search = *reinterpret_cast<Search*>(param);
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    if (process != search.Process || window == search.Exclude || !IsWindowVisible(window))
        return TRUE;
    char name[16] = {};
    GetClassNameA(window, name, sizeof name);
    if (lstrcmpA(name, "#32770") != 0)
        return TRUE;
    if (FileNameField(window))
        search.Found.push_back({window, Kind::OpenFile});
    else if (GetWindow(window, GW_OWNER))
        search.Found.push_back({window, Kind::Box});
    return TRUE;
}

BOOL CALLBACK FindStatic(HWND window, LPARAM param)
{
    char cls[64] = {};
    GetClassNameA(window, cls, sizeof cls);
    if (lstrcmpiA(cls, "Static") == 0) {
        char text[512] = {};
        GetWindowTextA(window, text, sizeof text);
        if (text[0]) {
            *reinterpret_cast<std::string*>(param) = text;
            return FALSE;
        }
    }
    return TRUE;
}

void WaitMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// Whether an open-file dialog shows its folder and, when it has a list of file types, its types.
bool Settled(HWND open)
{
    char folder[MAX_PATH] = {};
    if (SendMessageA(open, kGetFolderPath, sizeof folder, reinterpret_cast<LPARAM>(folder)) <= 0)
        return false;
    HWND types = GetDlgItem(open, kFileTypeCombo);
    return !types || SendMessageA(types, CB_GETCOUNT, 0, 0) > 0;
}

// Presses a button of a modal window and waits until the window is gone, so that a later one
// (which may get the same handle) is answered afresh. Says whether it went.
bool Press(HWND window, int id, int waitMs)
{
    PostMessageA(window, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(window, id)));
    for (int waited = 0; waited < waitMs && IsWindow(window); waited += 10)
        WaitMs(10);
    return !IsWindow(window);
}

} // namespace

struct ModalAnswers::State {
    State(HWND dialog, OpenFilePolicy policy) : Dialog(dialog), Book(std::move(policy)) {}

    // Fixed while the helper runs.
    HWND Dialog;
    ModalAnswerBook Book;
    std::atomic<bool> Stop{false};
    std::thread Helper;
    // The helper thread's own: the windows answered that had not gone when last looked at, and
    // how often they were pressed again since.
    std::map<HWND, int> Stayed;

    // The helper thread: one window a round.
    void Run()
    {
        while (!Stop.load()) {
            Search search;
            search.Process = GetCurrentProcessId();
            search.Exclude = Dialog;
            EnumWindows(CollectModal, reinterpret_cast<LPARAM>(&search));
            for (auto it = Stayed.begin(); it != Stayed.end();)
                it = std::any_of(search.Found.begin(), search.Found.end(), [&](const Modal& m) { return m.Window == it->first; })
                         ? std::next(it) : Stayed.erase(it);
            // New windows first (among them a box that one that stayed opened over itself), the
            // open-file dialog before the others.
            std::stable_sort(search.Found.begin(), search.Found.end(), [&](const Modal& a, const Modal& b) {
                const auto rank = [&](const Modal& m) { return (Stayed.count(m.Window) ? 2 : 0) + (m.Type == Kind::Box ? 1 : 0); };
                return rank(a) < rank(b);
            });
            if (!search.Found.empty())
                Answer(search.Found.front());
            WaitMs(20);
        }
    }

    void Answer(const Modal& modal)
    {
        const auto stayed = Stayed.find(modal.Window);
        if (stayed != Stayed.end()) {
            // Pressed and still up: cancelled as Escape would, then confirmed, then closed.
            const int again = ++stayed->second;
            if (again >= 6)
                PostMessageA(modal.Window, WM_CLOSE, 0, 0);
            if (Press(modal.Window, again < 4 ? IDCANCEL : IDOK, kPressAgainWaitMs))
                Stayed.erase(modal.Window);
            return;
        }
        const bool gone = modal.Type == Kind::OpenFile ? AnswerOpenFile(modal.Window) : AnswerBox(modal.Window);
        if (!gone)
            Stayed[modal.Window] = 0;
    }

    bool AnswerOpenFile(HWND open)
    {
        // The dialog fills its controls once it is up; give it a moment, until it shows its
        // folder and its file types.
        for (int waited = 0; waited < kSettleMs && !Settled(open); waited += 10)
            WaitMs(10);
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
        Book.Record(seen);
        const std::optional<std::string> answer = Book.Take();
        if (!answer)
            return Press(open, IDCANCEL, kAnswerWaitMs);
        SendMessageA(FileNameField(open), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(answer->c_str()));
        return Press(open, IDOK, kAnswerWaitMs);
    }

    bool AnswerBox(HWND box)
    {
        MessageBoxSeen seen;
        // Its text may come a moment after it is shown.
        for (int waited = 0; waited < kSettleMs / 2; waited += 10) {
            EnumChildWindows(box, FindStatic, reinterpret_cast<LPARAM>(&seen.Text));
            if (!seen.Text.empty())
                break;
            WaitMs(10);
        }
        seen.OwnerIsDialog = GetWindow(box, GW_OWNER) == Dialog;
        char caption[256] = {};
        GetWindowTextA(box, caption, sizeof caption);
        seen.CaptionGiven = lstrcmpA(caption, "Error") != 0;
        Book.Record(seen);
        return Press(box, IDOK, kAnswerWaitMs);
    }
};

ModalAnswers::ModalAnswers(void* dialog, OpenFilePolicy policy) : Self(new State(static_cast<HWND>(dialog), std::move(policy)))
{
    State* state = Self.get();
    state->Helper = std::thread([state] { state->Run(); });
}

ModalAnswers::~ModalAnswers()
{
    Self->Stop = true;
    Self->Helper.join();
}

void ModalAnswers::Choose(const std::string& path) { Self->Book.Arm(path); }
void ModalAnswers::Cancel() { Self->Book.Arm(std::nullopt); }

std::vector<OpenFileSeen> ModalAnswers::OpenFileDialogs() const { return Self->Book.OpenFileDialogs(); }
std::vector<MessageBoxSeen> ModalAnswers::MessageBoxes() const { return Self->Book.MessageBoxes(); }

} // namespace refhost

#endif
