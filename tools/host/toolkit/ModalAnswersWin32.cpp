// On Windows: a watcher thread cancels the dialog boxes the module's dialog opens.
#if defined(_WIN32)

#include "ModalAnswers.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <atomic>
#include <map>
#include <thread>

namespace refhost {

namespace {

struct Search {
    DWORD Process = 0;
    std::vector<HWND> Found;
};

// A visible dialog box of this process that another window owns: a modal one.
BOOL CALLBACK CollectModal(HWND window, LPARAM param)
{
    Search& search = *reinterpret_cast<Search*>(param);
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    if (process != search.Process || !IsWindowVisible(window) || !GetWindow(window, GW_OWNER))
        return TRUE;
    char name[16] = {};
    GetClassNameA(window, name, sizeof name);
    if (lstrcmpA(name, "#32770") == 0)
        search.Found.push_back(window);
    return TRUE;
}

} // namespace

struct ModalAnswers::State {
    std::atomic<bool> Ending{false};
    std::thread Watcher;
};

ModalAnswers::ModalAnswers(std::vector<std::string>, uint64_t) : Self(new State)
{
    State* state = Self.get();
    state->Watcher = std::thread([state] {
        std::map<HWND, int> tries;
        while (!state->Ending.load()) {
            Search search;
            search.Process = GetCurrentProcessId();
            EnumWindows(CollectModal, reinterpret_cast<LPARAM>(&search));
            for (HWND window : search.Found) {
                const int tried = tries[window]++;
                // Cancel first, as Escape would; a box that stays is closed.
                PostMessageA(window, WM_COMMAND, tried < 10 ? IDCANCEL : IDOK, 0);
                if (tried >= 20)
                    PostMessageA(window, WM_CLOSE, 0, 0);
            }
            Sleep(20);
        }
    });
}

ModalAnswers::~ModalAnswers()
{
    Self->Ending = true;
    Self->Watcher.join();
}

} // namespace refhost

#endif
