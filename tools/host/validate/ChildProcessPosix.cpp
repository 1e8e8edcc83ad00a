// The child process natively: posix_spawn of the running executable, pipes for the results
// channel (the child's file descriptor 3) and for its standard output and error.
#if !defined(_WIN32)

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "ChildProcess.h"
#include "platform/ProcessInfo.h"

extern char** environ;

namespace refhost::validate::detail {

namespace {

constexpr int kChildChannel = 3;

// A pipe whose ends lie above the standard descriptors and the child's channel, closed on exec,
// so that the spawn's duplications never step on each other.
bool MakePipe(int ends[2], std::string* error)
{
    int raw[2];
    if (pipe(raw) != 0) {
        if (error)
            *error = std::string("cannot make a pipe: ") + std::strerror(errno);
        return false;
    }
    for (int i = 0; i < 2; ++i) {
        ends[i] = fcntl(raw[i], F_DUPFD_CLOEXEC, 10);
        close(raw[i]);
    }
    return ends[0] >= 0 && ends[1] >= 0;
}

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

bool SpawnSelf(const std::vector<std::string>& args, Spawned& spawned, std::string* error)
{
    char executable[4096] = {};
    if (platform::GetProcessModulePath(executable, sizeof executable) == 0) {
        if (error)
            *error = "cannot find the running executable";
        return false;
    }
    int results[2], output[2];
    if (!MakePipe(results, error))
        return false;
    if (!MakePipe(output, error)) {
        close(results[0]);
        close(results[1]);
        return false;
    }

    std::vector<std::string> all = {executable};
    all.insert(all.end(), args.begin(), args.end());
    all.push_back("channel=" + std::to_string(kChildChannel));
    std::vector<char*> argv;
    for (std::string& arg : all)
        argv.push_back(arg.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, results[1], kChildChannel);
    posix_spawn_file_actions_adddup2(&actions, output[1], 1);
    posix_spawn_file_actions_adddup2(&actions, output[1], 2);
    pid_t pid = 0;
    const int failed = posix_spawn(&pid, executable, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(results[1]);
    close(output[1]);
    if (failed) {
        close(results[0]);
        close(output[0]);
        if (error)
            *error = std::string("cannot start '") + executable + "': " + std::strerror(failed);
        return false;
    }
    spawned.Process = pid;
    spawned.Results = results[0];
    spawned.Output = output[0];
    return true;
}

long ReadSome(intptr_t source, char* buffer, unsigned long size)
{
    for (;;) {
        const ssize_t got = read(int(source), buffer, size);
        if (got < 0 && errno == EINTR)
            continue;
        return got < 0 ? 0 : long(got);
    }
}

void CloseSource(intptr_t source)
{
    if (source >= 0)
        close(int(source));
}

void KillProcess(intptr_t process)
{
    kill(pid_t(process), SIGKILL);
}

std::string WaitProcess(intptr_t process)
{
    int status = 0;
    while (waitpid(pid_t(process), &status, 0) < 0) {
        if (errno != EINTR)
            return "it could not be waited for";
    }
    if (WIFSIGNALED(status))
        return "it was ended by signal " + std::to_string(WTERMSIG(status)) + " (" + SignalName(WTERMSIG(status)) + ")";
    if (WIFEXITED(status) && WEXITSTATUS(status) != 0)
        return "it exited with status " + std::to_string(WEXITSTATUS(status));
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
    size_t done = 0;
    while (done < all.size()) {
        const ssize_t wrote = write(ParentChannel, all.data() + done, all.size() - done);
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0)
            return; // the parent is gone: nobody is left to tell
        done += size_t(wrote);
    }
}

} // namespace refhost::validate::detail

#endif
