// Starting a child on Windows: CreateProcess with a command line quoted so that the C runtime's
// parser gives the child back the arguments as they were. The handles a child is given are made
// inheritable only while it is created, under one lock, so that no other child started at the
// same time inherits them (and a pipe's reader would wait for a writer that is another's). A
// group of its own is a new process group in a job object, joined before the child runs a line.
#if defined(_WIN32)

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "Spawn.h"

namespace refhost::spawn {

namespace {

// Held from the moment a child's handles become inheritable until they are no longer.
std::mutex InheritLock;

void SetError(std::string* error, const std::string& text)
{
    if (error)
        *error = text;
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

bool SameName(const std::string& entry, const std::string& name)
{
    if (entry.size() <= name.size() || entry[name.size()] != '=')
        return false;
    for (size_t i = 0; i < name.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(entry[i])) != std::toupper(static_cast<unsigned char>(name[i])))
            return false;
    return true;
}

// The caller's environment block with the request's changes, or "" for the caller's own.
std::string ChangedEnvironment(const Request& request)
{
    if (request.Environment.empty())
        return {};
    std::vector<std::string> entries;
    if (char* block = GetEnvironmentStringsA()) {
        for (const char* entry = block; *entry; entry += std::strlen(entry) + 1)
            entries.emplace_back(entry);
        FreeEnvironmentStringsA(block);
    }
    for (const auto& [name, value] : request.Environment) {
        for (auto it = entries.begin(); it != entries.end();)
            it = SameName(*it, name) ? entries.erase(it) : it + 1;
        if (value)
            entries.push_back(name + "=" + *value);
    }
    std::string block;
    for (const std::string& entry : entries)
        block += entry + '\0';
    return block + '\0';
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
    if (!job || job == INVALID_HANDLE_VALUE ||
        !QueryInformationJobObject(job, JobObjectBasicProcessIdList, buffer, sizeof buffer, nullptr))
        return 0;
    const ULONG_PTR* listed = reinterpret_cast<const ULONG_PTR*>(buffer + offsetof(JOBOBJECT_BASIC_PROCESS_ID_LIST, ProcessIdList));
    int ended = 0;
    for (DWORD i = 0; i < ids->NumberOfProcessIdsInList && i < 256; ++i) {
        const DWORD id = DWORD(listed[i]);
        if (id == except)
            continue;
        if (HANDLE other = OpenProcess(PROCESS_TERMINATE | PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE, FALSE, id)) {
            if (!IsSystemsOwn(other) && TerminateProcess(other, kKilledStatus)) {
                WaitForSingleObject(other, 2000);
                ++ended;
            }
            CloseHandle(other);
        }
    }
    return ended;
}

// A handle the child is given, inheritable while it is created; its flag as it was afterwards.
struct Lent {
    HANDLE Handle;
    DWORD Flags;
};

} // namespace

bool MakePipe(Pipe& pipe, std::string* error)
{
    HANDLE read, write;
    if (!CreatePipe(&read, &write, nullptr, 0)) {
        SetError(error, "cannot make a pipe (error " + std::to_string(GetLastError()) + ")");
        return false;
    }
    pipe.Read = Handle(read);
    pipe.Write = Handle(write);
    return true;
}

Handle MakeJob()
{
    const HANDLE job = CreateJobObjectA(nullptr, nullptr);
    return job ? Handle(job) : kNoHandle;
}

std::unique_ptr<Process> Process::Start(const Request& request, std::string* error)
{
    std::unique_ptr<Process> process(new Process);
    Handle job = request.Job;
    // The child's ends of the pipes and the null device, closed once it has started.
    std::vector<HANDLE> childsEnds;
    auto closeChildsEnds = [&] {
        for (HANDLE handle : childsEnds)
            CloseHandle(handle);
        childsEnds.clear();
    };
    auto failed = [&](const std::string& reason) -> std::unique_ptr<Process> {
        closeChildsEnds();
        if (job != kNoHandle)
            CloseHandle(HANDLE(job));
        SetError(error, reason);
        return nullptr;
    };

    HANDLE standard[3] = {};
    std::vector<HANDLE> lent;
    static const DWORD kStandard[3] = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};
    for (int stream = 0; stream < 3; ++stream) {
        const Stream& how = stream == 0 ? request.Input : stream == 1 ? request.Output : request.Error;
        switch (how.How) {
        case Stream::Kind::Inherit:
            standard[stream] = GetStdHandle(kStandard[stream]);
            break;
        case Stream::Kind::Null:
            standard[stream] = CreateFileA("NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                           nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
            if (standard[stream] == INVALID_HANDLE_VALUE)
                return failed("cannot open NUL (error " + std::to_string(GetLastError()) + ")");
            childsEnds.push_back(standard[stream]);
            lent.push_back(standard[stream]);
            break;
        case Stream::Kind::Pipe: {
            Pipe pipe;
            std::string reason;
            if (!MakePipe(pipe, &reason))
                return failed(reason);
            standard[stream] = HANDLE(stream == 0 ? pipe.Read : pipe.Write);
            process->Pipes[stream] = stream == 0 ? pipe.Write : pipe.Read;
            childsEnds.push_back(standard[stream]);
            lent.push_back(standard[stream]);
            break;
        }
        case Stream::Kind::Given:
            standard[stream] = HANDLE(how.Given);
            lent.push_back(standard[stream]);
            break;
        case Stream::Kind::AsOutput:
            standard[stream] = stream == 2 ? standard[1] : GetStdHandle(kStandard[stream]);
            break;
        }
    }
    for (const auto& passed : request.Passed)
        lent.push_back(HANDLE(passed.first));

    std::string command = Quoted(request.Name.empty() ? request.Program : request.Name);
    for (const std::string& arg : request.Args)
        command += " " + Quoted(arg);
    std::string environment = ChangedEnvironment(request);

    DWORD flags = 0;
    if (request.OwnGroup) {
        flags |= CREATE_SUSPENDED | CREATE_NEW_PROCESS_GROUP;
        if (job == kNoHandle)
            job = MakeJob();
    }
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = standard[0];
    startup.hStdOutput = standard[1];
    startup.hStdError = standard[2];
    PROCESS_INFORMATION info{};
    BOOL started;
    DWORD failure;
    {
        std::lock_guard<std::mutex> guard(InheritLock);
        std::vector<Lent> flagsBefore;
        for (HANDLE handle : lent) {
            DWORD before = 0;
            if (GetHandleInformation(handle, &before)) {
                flagsBefore.push_back({handle, before});
                SetHandleInformation(handle, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
            }
        }
        started = CreateProcessA(request.Program.c_str(), command.data(), nullptr, nullptr, TRUE, flags,
                                 environment.empty() ? nullptr : environment.data(),
                                 request.WorkingFolder.empty() ? nullptr : request.WorkingFolder.c_str(), &startup, &info);
        failure = GetLastError();
        // Backwards: a handle lent twice (output and error to one file) gets its first flag back.
        for (auto it = flagsBefore.rbegin(); it != flagsBefore.rend(); ++it)
            SetHandleInformation(it->Handle, HANDLE_FLAG_INHERIT, it->Flags & HANDLE_FLAG_INHERIT);
    }
    if (!started)
        return failed("cannot start '" + request.Program + "' (error " + std::to_string(failure) + ")");
    closeChildsEnds();
    if (request.OwnGroup) {
        // In the job before it runs a line, so that all it starts is in the job too.
        if (job != kNoHandle)
            AssignProcessToJobObject(HANDLE(job), info.hProcess);
        ResumeThread(info.hThread);
    }
    CloseHandle(info.hThread);
    process->Child = intptr_t(info.hProcess);
    process->Group = request.OwnGroup;
    process->Job = job;
    return process;
}

void Process::ReleaseChild()
{
    Close(std::exchange(Job, kNoHandle));
    if (Child)
        CloseHandle(HANDLE(Child));
}

std::optional<Ending> Process::Wait(std::chrono::milliseconds patience)
{
    if (!Ended) {
        const DWORD wait = patience.count() <= 0 ? 0 : patience.count() >= 0x7fffffff ? 0x7fffffffu : DWORD(patience.count());
        if (WaitForSingleObject(HANDLE(Child), wait) != WAIT_OBJECT_0)
            return std::nullopt;
        DWORD code = 0;
        GetExitCodeProcess(HANDLE(Child), &code);
        Ended = Ending{uint32_t(code), 0, false};
    }
    return Ended;
}

Ending Process::Wait()
{
    while (!Ended)
        Wait(std::chrono::milliseconds(0x7fffffff));
    return *Ended;
}

void Process::Signal(int) {}

void Process::Kill()
{
    if (!Child || Ended)
        return;
    TerminateProcess(HANDLE(Child), kKilledStatus);
    if (Group)
        EndJobProcesses(HANDLE(Job), 0);
}

int Process::KillGroup()
{
    return Group ? EndJobProcesses(HANDLE(Job), 0) : 0;
}

int EndRestOfOwnGroup(Handle ownJob)
{
    return ownJob == kNoHandle ? 0 : EndJobProcesses(HANDLE(ownJob), GetCurrentProcessId());
}

long ReadSome(Handle source, char* buffer, unsigned long size)
{
    DWORD got = 0;
    if (!ReadFile(HANDLE(source), buffer, size, &got, nullptr))
        return 0;
    return long(got);
}

bool WriteAll(Handle target, const char* data, size_t size)
{
    size_t done = 0;
    while (done < size) {
        DWORD wrote = 0;
        if (!WriteFile(HANDLE(target), data + done, DWORD(size - done), &wrote, nullptr) || wrote == 0)
            return false;
        done += wrote;
    }
    return true;
}

void Close(Handle handle)
{
    if (handle != kNoHandle && handle != 0)
        CloseHandle(HANDLE(handle));
}

} // namespace refhost::spawn

#endif
