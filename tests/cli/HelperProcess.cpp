#include "HelperProcess.h"

#include "support/ScratchDir.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace outputtest {

namespace {

// Built beside the tests.
std::string BesideTests(const std::string& program)
{
#ifdef _WIN32
    return testsupport::HostDirectory() + "\\" + program;
#else
    return testsupport::HostDirectory() + "/" + program;
#endif
}

} // namespace

HelperProcess::HelperProcess(const std::vector<std::string>& args) : Program(OUTPUT_HELPER_NAME) { StartOnPipe(args); }

HelperProcess::HelperProcess(const std::string& program, const std::vector<std::string>& args, bool errorsToPipe)
    : Program(program), ErrorsToPipe(errorsToPipe)
{
    StartOnPipe(args);
}

HelperProcess::HelperProcess(const std::string& program, const std::vector<std::string>& args, const ErrorTo& error)
    : Program(program), ErrorPath(error.Path)
{
    StartOnPipe(args);
}

#ifndef _WIN32

void HelperProcess::Start(const std::vector<std::string>& args, intptr_t output)
{
    const int error = ErrorPath.empty() ? -1 : open(ErrorPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const pid_t child = fork();
    if (child == 0) {
        dup2(int(output), STDOUT_FILENO);
        if (error >= 0)
            dup2(error, STDERR_FILENO);
        else if (ErrorsToPipe)
            dup2(int(output), STDERR_FILENO);
        const std::string path = BesideTests(Program);
        std::vector<char*> argv{const_cast<char*>(path.c_str())};
        for (const std::string& arg : args)
            argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        execv(path.c_str(), argv.data());
        _exit(127);
    }
    if (error >= 0)
        close(error);
    Id = child > 0 ? child : 0;
}

void HelperProcess::StartOnPipe(const std::vector<std::string>& args)
{
    int ends[2];
    if (pipe(ends) != 0)
        return;
    // Our end stays ours: a child that held it too would never find its reader gone.
    fcntl(ends[0], F_SETFD, FD_CLOEXEC);
    Start(args, ends[1]);
    close(ends[1]);
    PipeEnd = ends[0];
}

HelperProcess::HelperProcess(const std::vector<std::string>& args, const std::string& path, bool append)
    : Program(OUTPUT_HELPER_NAME)
{
    OutputFile = open(path.c_str(), O_WRONLY | (append ? O_APPEND : 0));
    if (OutputFile < 0)
        return;
    lseek(int(OutputFile), 0, SEEK_END);
    Start(args, OutputFile);
}

HelperProcess::~HelperProcess()
{
    if (Running()) {
        kill(pid_t(Id), SIGKILL);
        Wait();
    }
    if (PipeEnd >= 0)
        close(int(PipeEnd));
    if (OutputFile >= 0)
        close(int(OutputFile));
}

std::string HelperProcess::Read(size_t count)
{
    std::string text;
    char buffer[4096];
    while (text.size() < count) {
        const size_t want = count - text.size() < sizeof buffer ? count - text.size() : sizeof buffer;
        const ssize_t n = read(int(PipeEnd), buffer, want);
        if (n <= 0)
            break;
        text.append(buffer, size_t(n));
    }
    return text;
}

bool HelperProcess::WriteToOutputFile(const std::string& text)
{
    return write(int(OutputFile), text.data(), text.size()) == ssize_t(text.size());
}

int HelperProcess::Wait()
{
    if (!Ended && Id) {
        int status = 0;
        waitpid(pid_t(Id), &status, 0);
        Status = WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
        Ended = true;
    }
    return Status;
}

bool HelperProcess::Running()
{
    if (Ended || !Id)
        return false;
    int status = 0;
    if (waitpid(pid_t(Id), &status, WNOHANG) == 0)
        return true;
    Status = WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
    Ended = true;
    return false;
}

void HelperProcess::Signal(int number) { kill(pid_t(Id), number); }

void HelperProcess::CloseReadEnd()
{
    if (PipeEnd >= 0)
        close(int(PipeEnd));
    PipeEnd = -1;
}

#else

void HelperProcess::Start(const std::vector<std::string>& args, intptr_t output)
{
    std::string command = "\"" + BesideTests(Program) + "\"";
    for (const std::string& arg : args)
        command += " \"" + arg + "\"";
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = reinterpret_cast<HANDLE>(output);
    startup.hStdError = ErrorsToPipe ? reinterpret_cast<HANDLE>(output) : GetStdHandle(STD_ERROR_HANDLE);
    HANDLE error = INVALID_HANDLE_VALUE;
    if (!ErrorPath.empty()) {
        SECURITY_ATTRIBUTES inherited = {sizeof inherited, nullptr, TRUE};
        error = CreateFileA(ErrorPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
        if (error != INVALID_HANDLE_VALUE)
            startup.hStdError = error;
    }
    PROCESS_INFORMATION process = {};
    const BOOL created = CreateProcessA(nullptr, &command[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process);
    if (error != INVALID_HANDLE_VALUE)
        CloseHandle(error);
    if (!created)
        return;
    CloseHandle(process.hThread);
    Id = reinterpret_cast<intptr_t>(process.hProcess);
}

void HelperProcess::StartOnPipe(const std::vector<std::string>& args)
{
    SECURITY_ATTRIBUTES inherited = {sizeof inherited, nullptr, TRUE};
    HANDLE readEnd, writeEnd;
    if (!CreatePipe(&readEnd, &writeEnd, &inherited, 0))
        return;
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    Start(args, reinterpret_cast<intptr_t>(writeEnd));
    CloseHandle(writeEnd);
    PipeEnd = reinterpret_cast<intptr_t>(readEnd);
}

HelperProcess::HelperProcess(const std::vector<std::string>& args, const std::string& path, bool append)
    : Program(OUTPUT_HELPER_NAME)
{
    SECURITY_ATTRIBUTES inherited = {sizeof inherited, nullptr, TRUE};
    HANDLE file = CreateFileA(path.c_str(), append ? FILE_APPEND_DATA : GENERIC_WRITE, FILE_SHARE_READ, &inherited,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return;
    SetFilePointer(file, 0, nullptr, FILE_END);
    OutputFile = reinterpret_cast<intptr_t>(file);
    Start(args, OutputFile);
}

HelperProcess::~HelperProcess()
{
    if (Running()) {
        TerminateProcess(reinterpret_cast<HANDLE>(Id), 1);
        Wait();
    }
    if (Id)
        CloseHandle(reinterpret_cast<HANDLE>(Id));
    if (PipeEnd != -1)
        CloseHandle(reinterpret_cast<HANDLE>(PipeEnd));
    if (OutputFile != -1)
        CloseHandle(reinterpret_cast<HANDLE>(OutputFile));
}

std::string HelperProcess::Read(size_t count)
{
    std::string text;
    char buffer[4096];
    while (text.size() < count) {
        const DWORD want = DWORD(count - text.size() < sizeof buffer ? count - text.size() : sizeof buffer);
        DWORD n = 0;
        if (!ReadFile(reinterpret_cast<HANDLE>(PipeEnd), buffer, want, &n, nullptr) || n == 0)
            break;
        text.append(buffer, n);
    }
    return text;
}

bool HelperProcess::WriteToOutputFile(const std::string& text)
{
    DWORD written = 0;
    return WriteFile(reinterpret_cast<HANDLE>(OutputFile), text.data(), DWORD(text.size()), &written, nullptr) &&
           written == text.size();
}

int HelperProcess::Wait()
{
    if (!Ended && Id) {
        WaitForSingleObject(reinterpret_cast<HANDLE>(Id), INFINITE);
        DWORD code = 0;
        GetExitCodeProcess(reinterpret_cast<HANDLE>(Id), &code);
        Status = int(code);
        Ended = true;
    }
    return Status;
}

bool HelperProcess::Running()
{
    if (Ended || !Id)
        return false;
    if (WaitForSingleObject(reinterpret_cast<HANDLE>(Id), 0) == WAIT_TIMEOUT)
        return true;
    Wait();
    return false;
}

void HelperProcess::Signal(int) {}

void HelperProcess::CloseReadEnd()
{
    if (PipeEnd != -1)
        CloseHandle(reinterpret_cast<HANDLE>(PipeEnd));
    PipeEnd = -1;
}

#endif

std::vector<uint8_t> HelperProcess::ReadToEnd()
{
    const std::string text = Read(size_t(-1));
    return std::vector<uint8_t>(text.begin(), text.end());
}

} // namespace outputtest
