// The child process on Windows: CreateProcess of the running executable, an inherited pipe for
// the results channel (its handle's number goes on the command line) and one for the child's
// standard output and error.
#if defined(_WIN32)

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "ChildProcess.h"

namespace refhost::validate::detail {

namespace {

HANDLE ParentChannel = nullptr;
std::mutex ChannelLock;

// One argument as the C runtime's parser reads it back.
std::string Quoted(const std::string& arg)
{
    std::string out = "\"";
    size_t slashes = 0;
    for (char c : arg) {
        if (c == '\\') {
            ++slashes;
            continue;
        }
        out.append(c == '"' ? slashes * 2 + 1 : slashes, '\\');
        slashes = 0;
        out += c;
    }
    out.append(slashes * 2, '\\');
    return out + "\"";
}

bool InheritablePipe(HANDLE& read, HANDLE& write)
{
    SECURITY_ATTRIBUTES attributes{};
    attributes.nLength = sizeof attributes;
    attributes.bInheritHandle = TRUE;
    if (!CreatePipe(&read, &write, &attributes, 0))
        return false;
    SetHandleInformation(read, HANDLE_FLAG_INHERIT, 0);
    return true;
}

} // namespace

bool SpawnSelf(const std::vector<std::string>& args, Spawned& spawned, std::string* error)
{
    char executable[MAX_PATH * 4] = {};
    if (GetModuleFileNameA(nullptr, executable, sizeof executable) == 0) {
        if (error)
            *error = "cannot find the running executable";
        return false;
    }
    HANDLE resultsRead, resultsWrite, outputRead, outputWrite;
    if (!InheritablePipe(resultsRead, resultsWrite))
        return false;
    if (!InheritablePipe(outputRead, outputWrite)) {
        CloseHandle(resultsRead);
        CloseHandle(resultsWrite);
        return false;
    }
    std::string command = Quoted(executable);
    for (const std::string& arg : args)
        command += " " + Quoted(arg);
    command += " " + Quoted("channel=" + std::to_string(uintptr_t(resultsWrite)));

    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = outputWrite;
    startup.hStdError = outputWrite;
    PROCESS_INFORMATION info{};
    const BOOL started = CreateProcessA(executable, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                                        &startup, &info);
    const DWORD failure = GetLastError();
    CloseHandle(resultsWrite);
    CloseHandle(outputWrite);
    if (!started) {
        CloseHandle(resultsRead);
        CloseHandle(outputRead);
        if (error)
            *error = std::string("cannot start '") + executable + "' (error " + std::to_string(failure) + ")";
        return false;
    }
    CloseHandle(info.hThread);
    spawned.Process = intptr_t(info.hProcess);
    spawned.Results = intptr_t(resultsRead);
    spawned.Output = intptr_t(outputRead);
    return true;
}

long ReadSome(intptr_t source, char* buffer, unsigned long size)
{
    DWORD got = 0;
    if (!ReadFile(HANDLE(source), buffer, size, &got, nullptr))
        return 0;
    return long(got);
}

void CloseSource(intptr_t source)
{
    if (source && source != -1)
        CloseHandle(HANDLE(source));
}

void KillProcess(intptr_t process)
{
    TerminateProcess(HANDLE(process), 3);
}

std::string WaitProcess(intptr_t process)
{
    WaitForSingleObject(HANDLE(process), INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(HANDLE(process), &code);
    CloseHandle(HANDLE(process));
    if (code == 0)
        return "";
    char text[96];
    if (code >= 0xC0000000u) {
        const char* what = code == 0xC0000005u ? " (an access violation)"
                         : code == 0xC00000FDu ? " (a stack overflow)"
                         : code == 0xC0000409u ? " (a stack buffer overrun)"
                         : code == 0xC000001Du ? " (an illegal instruction)"
                         : code == 0xC0000094u ? " (an integer division by zero)"
                                               : "";
        std::snprintf(text, sizeof text, "it ended with exception 0x%08lX%s", static_cast<unsigned long>(code), what);
    } else {
        std::snprintf(text, sizeof text, "it exited with status %lu", static_cast<unsigned long>(code));
    }
    return text;
}

namespace {

// Any thread's unhandled exception: the process ends with the exception's code, before the system
// starts its debugger or shows a box about it.
LONG WINAPI EndOnException(EXCEPTION_POINTERS* exception)
{
    TerminateProcess(GetCurrentProcess(), exception && exception->ExceptionRecord ? exception->ExceptionRecord->ExceptionCode : 3);
    return EXCEPTION_EXECUTE_HANDLER;
}

} // namespace

void PrepareChild()
{
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
    SetUnhandledExceptionFilter(EndOnException);
}

bool OpenParentChannel(const std::string& text)
{
    ParentChannel = HANDLE(uintptr_t(std::strtoull(text.c_str(), nullptr, 10)));
    return ParentChannel != nullptr;
}

void WriteToParent(const std::string& line)
{
    std::lock_guard<std::mutex> guard(ChannelLock);
    const std::string all = line + "\n";
    DWORD done = 0;
    while (done < all.size()) {
        DWORD wrote = 0;
        if (!WriteFile(ParentChannel, all.data() + done, DWORD(all.size() - done), &wrote, nullptr) || wrote == 0)
            return;
        done += wrote;
    }
}

} // namespace refhost::validate::detail

#endif
