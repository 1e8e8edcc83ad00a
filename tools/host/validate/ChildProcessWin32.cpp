// The child process on Windows: CreateProcess of the running executable inside a job object, an
// inherited pipe for the results channel (its handle's number goes on the command line) and one
// for the child's standard output and error. What the module starts joins the job, and ends when
// the child is done with. A process group of its own keeps the console's Ctrl-C away from the
// child: the validator ends it. Under Wine the system's own services (the desktop, the service
// and device managers) are started by the first process that needs them, in its job: they are
// never ended.
#if defined(_WIN32)

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <utility>
#include <vector>

#include "ChildProcess.h"
#include "Protocol.h"

namespace refhost::validate::detail {

namespace {

HANDLE ParentChannel = nullptr;
std::mutex ChannelLock;
HANDLE OwnJob = nullptr; // the child's: the job its parent made for it

// The job of each child, by its process handle: closed (and everything in it ended) with it.
std::mutex JobsLock;
std::vector<std::pair<HANDLE, HANDLE>> Jobs; // process, job

HANDLE TakeJob(HANDLE process)
{
    std::lock_guard<std::mutex> guard(JobsLock);
    for (auto it = Jobs.begin(); it != Jobs.end(); ++it)
        if (it->first == process) {
            const HANDLE job = it->second;
            Jobs.erase(it);
            return job;
        }
    return nullptr;
}

// A process of the system's own that Wine started from a process of the job.
bool IsSystemsOwn(HANDLE process)
{
    char path[MAX_PATH * 2] = {};
    DWORD size = sizeof path;
    if (!QueryFullProcessImageNameA(process, 0, path, &size))
        return false;
    const char* name = path;
    for (const char* c = path; *c; ++c)
        if (*c == '\\' || *c == '/')
            name = c + 1;
    static const char* const kServices[] = {"explorer.exe", "services.exe", "winedevice.exe", "plugplay.exe",
                                            "rpcss.exe",    "svchost.exe",  "conhost.exe",    "wineboot.exe",
                                            "winemenubuilder.exe"};
    for (const char* service : kServices)
        if (_stricmp(name, service) == 0)
            return true;
    return false;
}

// Ends the processes of `job` but `except` and the system's own; answers how many it ended.
int EndJobProcesses(HANDLE job, DWORD except)
{
    // The list's size is the system's: a buffer of room for 256, read through its header.
    alignas(JOBOBJECT_BASIC_PROCESS_ID_LIST) uint8_t buffer[sizeof(JOBOBJECT_BASIC_PROCESS_ID_LIST) + 255 * sizeof(ULONG_PTR)] = {};
    const auto* ids = reinterpret_cast<const JOBOBJECT_BASIC_PROCESS_ID_LIST*>(buffer);
    if (!job || !QueryInformationJobObject(job, JobObjectBasicProcessIdList, buffer, sizeof buffer, nullptr))
        return 0;
    const ULONG_PTR* listed = reinterpret_cast<const ULONG_PTR*>(buffer + offsetof(JOBOBJECT_BASIC_PROCESS_ID_LIST, ProcessIdList));
    int ended = 0;
    for (DWORD i = 0; i < ids->NumberOfProcessIdsInList && i < 256; ++i) {
        const DWORD id = DWORD(listed[i]);
        if (id == except)
            continue;
        if (HANDLE other = OpenProcess(PROCESS_TERMINATE | PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE, FALSE, id)) {
            if (!IsSystemsOwn(other) && TerminateProcess(other, 3)) {
                WaitForSingleObject(other, 2000);
                ++ended;
            }
            CloseHandle(other);
        }
    }
    return ended;
}

HANDLE FindJob(HANDLE process)
{
    std::lock_guard<std::mutex> guard(JobsLock);
    for (const auto& entry : Jobs)
        if (entry.first == process)
            return entry.second;
    return nullptr;
}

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
    // Inherited, so that the child can see what else runs in its job.
    SECURITY_ATTRIBUTES inherited{};
    inherited.nLength = sizeof inherited;
    inherited.bInheritHandle = TRUE;
    const HANDLE job = CreateJobObjectA(&inherited, nullptr);
    std::string command = Quoted(executable);
    for (const std::string& arg : args)
        command += " " + Quoted(arg);
    command += " " + Quoted("channel=" + std::to_string(uintptr_t(resultsWrite)));
    if (job)
        command += " " + Quoted("job=" + std::to_string(uintptr_t(job)));

    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = outputWrite;
    startup.hStdError = outputWrite;
    PROCESS_INFORMATION info{};
    const BOOL started = CreateProcessA(executable, command.data(), nullptr, nullptr, TRUE,
                                        CREATE_SUSPENDED | CREATE_NEW_PROCESS_GROUP, nullptr, nullptr, &startup, &info);
    const DWORD failure = GetLastError();
    if (started) {
        // In the job before it runs a line, so that all it starts is in the job too.
        if (job && AssignProcessToJobObject(job, info.hProcess)) {
            std::lock_guard<std::mutex> guard(JobsLock);
            Jobs.emplace_back(info.hProcess, job);
        } else if (job) {
            CloseHandle(job);
        }
        ResumeThread(info.hThread);
    } else if (job) {
        CloseHandle(job);
    }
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
    if (const HANDLE job = FindJob(HANDLE(process)))
        EndJobProcesses(job, 0);
}

std::string WaitProcess(intptr_t process)
{
    WaitForSingleObject(HANDLE(process), INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(HANDLE(process), &code);
    if (const HANDLE job = TakeJob(HANDLE(process))) {
        EndJobProcesses(job, 0); // whatever is left of it ends with it
        CloseHandle(job);
    }
    CloseHandle(HANDLE(process));
    if (code == 0)
        return "";
    if (code == DWORD(kExitCalledStatus))
        return "the module called exit()";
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

void MarkOutput(const std::string& name)
{
    const std::string line = std::string(protocol::kOutputMark) + name + "\n";
    DWORD wrote = 0;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), line.data(), DWORD(line.size()), &wrote, nullptr);
}

void KnowOwnJob(const std::string& text)
{
    OwnJob = HANDLE(uintptr_t(std::strtoull(text.c_str(), nullptr, 10)));
}

int EndProcessesLeftBehind()
{
    return EndJobProcesses(OwnJob, GetCurrentProcessId());
}

} // namespace refhost::validate::detail

#endif
