// The validator's child on Windows: the results channel is an inherited handle whose number goes
// on the child's command line, as does that of the job the child starts in, so that the child can
// end what the module left running in it.
#if defined(_WIN32)

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "ChildProcess.h"
#include "Protocol.h"

namespace refhost::validate::detail {

namespace {

HANDLE ParentChannel = nullptr;
std::mutex ChannelLock;
spawn::Handle OwnJob = spawn::kNoHandle; // the child's: the job its parent made for it

// Any thread's unhandled exception: the process ends with the exception's code, before the system
// starts its debugger or shows a box about it.
LONG WINAPI EndOnException(EXCEPTION_POINTERS* exception)
{
    TerminateProcess(GetCurrentProcess(), exception && exception->ExceptionRecord ? exception->ExceptionRecord->ExceptionCode : 3);
    return EXCEPTION_EXECUTE_HANDLER;
}

} // namespace

std::string RunningExecutable()
{
    char executable[MAX_PATH * 4] = {};
    return GetModuleFileNameA(nullptr, executable, sizeof executable) == 0 ? std::string() : std::string(executable);
}

void GiveChannel(spawn::Request& request, spawn::Handle channel)
{
    request.Passed.emplace_back(channel, 0);
    request.Args.push_back("channel=" + std::to_string(uintptr_t(channel)));
    request.Job = spawn::MakeJob();
    if (request.Job != spawn::kNoHandle) {
        request.Passed.emplace_back(request.Job, 0);
        request.Args.push_back("job=" + std::to_string(uintptr_t(request.Job)));
    }
}

std::string DescribeEnding(const spawn::Ending& ending)
{
    const uint32_t code = ending.Status;
    if (code == 0)
        return "";
    if (code == uint32_t(kExitCalledStatus))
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
    spawn::WriteAll(spawn::Handle(ParentChannel), all.data(), all.size());
}

void MarkOutput(const std::string& name)
{
    const std::string line = std::string(protocol::kOutputMark) + name + "\n";
    spawn::WriteAll(spawn::Handle(GetStdHandle(STD_OUTPUT_HANDLE)), line.data(), line.size());
}

void KnowOwnJob(const std::string& text)
{
    OwnJob = spawn::Handle(uintptr_t(std::strtoull(text.c_str(), nullptr, 10)));
}

int EndProcessesLeftBehind() { return spawn::EndRestOfOwnGroup(OwnJob); }

} // namespace refhost::validate::detail

#endif
