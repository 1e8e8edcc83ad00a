// The child process natively: posix_spawn of the running executable in a process group of its
// own, pipes for the results channel (the child's file descriptor 3) and for its standard output
// and error. What the module starts stays in that group, and ends with the child.
#if !defined(_WIN32)

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "ChildProcess.h"
#include "Protocol.h"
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
    // A group of its own: a terminal's Ctrl-C reaches the validator alone, which ends the child,
    // and the group ends whatever the module left running.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
    pid_t pid = 0;
    const int failed = posix_spawn(&pid, executable, &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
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
    kill(-pid_t(process), SIGKILL);
    kill(pid_t(process), SIGKILL);
}

std::string WaitProcess(intptr_t process)
{
    int status = 0;
    while (waitpid(pid_t(process), &status, 0) < 0) {
        if (errno != EINTR)
            return "it could not be waited for";
    }
    // Whatever is left of its group ends with it.
    kill(-pid_t(process), SIGKILL);
    if (WIFEXITED(status) && WEXITSTATUS(status) == kExitCalledStatus)
        return "the module called exit()";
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
    // A validator that is killed (a second Ctrl-C) takes its child with it: the child's group is
    // not the terminal's, so nothing else would end it.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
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

void MarkOutput(const std::string& name)
{
    const std::string line = std::string(protocol::kOutputMark) + name + "\n";
    size_t done = 0;
    while (done < line.size()) {
        const ssize_t wrote = write(STDOUT_FILENO, line.data() + done, line.size() - done);
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0)
            return;
        done += size_t(wrote);
    }
}

void KnowOwnJob(const std::string&) {}

namespace {

// Whether `pid` is a zombie: ended, only not yet reaped by its parent.
bool IsZombie(pid_t pid)
{
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/stat", int(pid));
    FILE* file = std::fopen(path, "r");
    if (!file)
        return true; // gone already
    char line[512] = {};
    const bool read = std::fgets(line, sizeof line, file) != nullptr;
    std::fclose(file);
    // "pid (name) state ...": the name may hold anything, so the state follows its last ')'.
    const char* close = read ? std::strrchr(line, ')') : nullptr;
    return !close || close[1] == '\0' || close[2] == 'Z' || close[2] == 'X';
}

// The members of this process's group but itself that still run; kills each with `signal`
// (0: only counts them).
int GroupMembersRunning(pid_t self, pid_t group, int signal)
{
    int running = 0;
    if (DIR* folder = opendir("/proc")) {
        while (const dirent* entry = readdir(folder)) {
            const pid_t pid = pid_t(std::atoi(entry->d_name));
            if (pid <= 0 || pid == self || getpgid(pid) != group || IsZombie(pid))
                continue;
            if (signal == 0 || kill(pid, signal) == 0)
                ++running;
        }
        closedir(folder);
    }
    return running;
}

} // namespace

int EndProcessesLeftBehind()
{
    // The members of this process's group but itself, found in /proc.
    const pid_t self = getpid(), group = getpgrp();
    if (group != self)
        return 0; // not a group of its own: nothing here is known to be the module's
    const int ended = GroupMembersRunning(self, group, SIGKILL);
    // A killed process ends a moment after the signal: the check is over only once none runs, so
    // that nothing the module started outlives it (two seconds at most for the system to end them).
    for (int wait = 0; ended > 0 && wait < 400 && GroupMembersRunning(self, group, 0) > 0; ++wait)
        usleep(5000);
    // Those that were this process's own children are reaped.
    while (waitpid(-1, nullptr, WNOHANG) > 0) {
    }
    return ended;
}

} // namespace refhost::validate::detail

#endif
