// The validator's child natively: the results channel is the child's file descriptor 3, and the
// child is killed when the thread that started it ends.
#if !defined(_WIN32)

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <mutex>

#include "ChildProcess.h"
#include "Protocol.h"
#include "platform/ProcessInfo.h"

namespace refhost::validate::detail {

namespace {

constexpr int kChildChannel = 3;

const char* SignalName(int signal)
{
    switch (signal) {
    case SIGSEGV: return "SIGSEGV, a segmentation fault";
    case SIGBUS: return "SIGBUS, a bus error";
    case SIGABRT: return "SIGABRT, an abort";
    case SIGFPE: return "SIGFPE, an arithmetic fault";
    case SIGILL: return "SIGILL, an illegal instruction";
    case SIGKILL: return "SIGKILL";
    default: return "a signal";
    }
}

int ParentChannel = -1;
std::mutex ChannelLock;

} // namespace

std::string RunningExecutable()
{
    char executable[4096] = {};
    return platform::GetProcessModulePath(executable, sizeof executable) == 0 ? std::string() : std::string(executable);
}

void GiveChannel(spawn::Request& request, spawn::Handle channel)
{
    request.Passed.emplace_back(channel, kChildChannel);
    request.Args.push_back("channel=" + std::to_string(kChildChannel));
    // A validator that is killed (a second Ctrl-C) takes its child with it: the child's group is
    // not the terminal's, so nothing else would end it.
    request.ParentDeathSignal = SIGKILL;
}

std::string DescribeEnding(const spawn::Ending& ending)
{
    if (ending.Lost)
        return "it could not be waited for";
    if (ending.Signal == 0 && ending.Status == uint32_t(kExitCalledStatus))
        return "the module called exit()";
    if (ending.Signal)
        return "it was ended by signal " + std::to_string(ending.Signal) + " (" + SignalName(ending.Signal) + ")";
    if (ending.Status != 0)
        return "it exited with status " + std::to_string(ending.Status);
    return "";
}

void PrepareChild()
{
    const rlimit none = {0, 0};
    setrlimit(RLIMIT_CORE, &none);
}

bool OpenParentChannel(const std::string& text)
{
    ParentChannel = std::atoi(text.c_str());
    return ParentChannel > 2 && fcntl(ParentChannel, F_GETFD) != -1;
}

void WriteToParent(const std::string& line)
{
    std::lock_guard<std::mutex> guard(ChannelLock);
    const std::string all = line + "\n";
    // A parent that is gone leaves nobody to tell.
    spawn::WriteAll(ParentChannel, all.data(), all.size());
}

void MarkOutput(const std::string& name)
{
    const std::string line = std::string(protocol::kOutputMark) + name + "\n";
    spawn::WriteAll(STDOUT_FILENO, line.data(), line.size());
}

void KnowOwnJob(const std::string&) {}

int EndProcessesLeftBehind() { return spawn::EndRestOfOwnGroup(spawn::kNoHandle); }

} // namespace refhost::validate::detail

#endif
