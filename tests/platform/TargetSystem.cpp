// What the desks ask of the target's system directly.

#include <chrono>
#include <thread>

#include "Desk.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include "platform/headless/HeadlessTesting.h"
#endif

namespace platformtest {

// Wine's ntdll exports wine_get_version and Windows' own does not, so finding the name tells the
// two apart.
bool RunningUnderWine()
{
#if defined(_WIN32)
    HMODULE ntdll = GetModuleHandleA("ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version") != nullptr;
#else
    return false;
#endif
}

// The queue's state says whether a message sent by another thread waits; asking does not handle it.
bool SystemAwaitsSentMessage(int timeoutMs)
{
#if defined(_WIN32)
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // The queue is asked before the clock, so a timeout of 0 still asks once.
    do {
        // The high word holds the kinds of message in the queue now; the low word, with only those
        // added since the last call, would miss one already asked about.
        if (HIWORD(GetQueueStatus(QS_SENDMESSAGE)) & QS_SENDMESSAGE)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    } while (std::chrono::steady_clock::now() < end);
    return false;
#else
    return platform::headless::WaitForSentMessage(timeoutMs);
#endif
}

// ---- The desks' common recording ----

void Desk::Record(uint32_t message, platform::WParam w)
{
    using namespace platform;
    std::string event;
    if (message == msg::Command) {
        // The id is the low 16 bits taken as signed, so 0xFFFF becomes -1; the code is what lies
        // above them.
        const int id = int(int16_t(w & 0xFFFF));
        const int code = int(w >> 16);
        if (code == notify::EditUpdate)
            return;
        event = "command " + std::to_string(id) + " " + std::to_string(code);
    } else if (message == msg::Close) {
        event = "close";
    } else if (message >= msg::App && message < msg::App + 0x4000) {
        event = "app " + std::to_string(message - msg::App) + " " + std::to_string(w);
    } else {
        return;
    }
    // App + 3 with w 7 is logged as "app 3 7", and as "app 3 7 elsewhere" when it arrives on a
    // thread other than Home.
    if (std::this_thread::get_id() != Home)
        event += " elsewhere";
    Log.push_back(event);
}

platform::LResult Desk::Answer(uint32_t message, platform::WParam w)
{
    const int n = int(message - platform::msg::App);
    // With no AnswerApp set the answer is 1.
    return AnswerApp ? AnswerApp(n, w) : 1;
}

} // namespace platformtest
