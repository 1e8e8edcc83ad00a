// Starting a child natively: fork and execve, with every string, descriptor and the null device
// prepared before the fork, so that the child runs only system calls until the new program runs
// (the caller has other threads, and locks one of them may hold are never taken in the child). A
// pipe closed on exec tells the caller why the program could not be run.
#if !defined(_WIN32)

#include "Spawn.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

extern char** environ;

namespace refhost::spawn {

namespace {

// Descriptors the caller makes for children lie at or above this, clear of the standard ones and
// of those a child is given at a small number.
constexpr int kFloor = 10;
// The descriptors a child is given, the standard ones among them: room for them is on the child's
// stack, as it may not allocate.
constexpr size_t kMaxMoves = 16;

std::string Reason(const std::string& what, int error) { return what + ": " + std::strerror(error); }

void SetError(std::string* error, const std::string& text)
{
    if (error)
        *error = text;
}

// `fd` moved to a number at or above kFloor, closed on exec; -1 on a failure (`fd` is closed).
int Lifted(int fd)
{
    if (fd < 0)
        return -1;
    if (fd >= kFloor)
        return fd;
    const int moved = fcntl(fd, F_DUPFD_CLOEXEC, kFloor);
    close(fd);
    return moved;
}

bool NamesVariable(const std::string& entry, const std::string& name)
{
    return entry.size() > name.size() && entry[name.size()] == '=' && entry.compare(0, name.size(), name) == 0;
}

std::vector<std::string> ChangedEnvironment(const Request& request)
{
    std::vector<std::string> entries;
    for (char** entry = environ; entry && *entry; ++entry)
        entries.emplace_back(*entry);
    for (const auto& change : request.Environment) {
        const std::string& name = change.first;
        const auto& value = change.second;
        entries.erase(std::remove_if(entries.begin(), entries.end(),
                                     [&](const std::string& entry) { return NamesVariable(entry, name); }),
                      entries.end());
        if (value)
            entries.push_back(name + "=" + *value);
    }
    return entries;
}

std::vector<char*> Pointers(std::vector<std::string>& strings)
{
    std::vector<char*> pointers;
    for (std::string& text : strings)
        pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

// What the child does between the fork and the new program: system calls only. Where one fails,
// its error number goes to `report` and the child ends.
struct ChildPlan {
    const char* Program = nullptr;
    char* const* Argv = nullptr;
    char* const* Envp = nullptr;
    const char* Folder = nullptr; // null: stay
    std::vector<std::pair<int, int>> Moves; // the caller's descriptor, the child's number
    int Above = kFloor;                     // above every number of Moves
    bool OwnGroup = false;
    int DeathSignal = 0;
    pid_t Parent = 0;
    sigset_t Mask{};
    int Report = -1;
};

[[noreturn]] void Fail(int report, int error)
{
    ssize_t ignored = write(report, &error, sizeof error);
    (void)ignored;
    _exit(127);
}

[[noreturn]] void RunChild(const ChildPlan& plan)
{
    if (plan.DeathSignal) {
        prctl(PR_SET_PDEATHSIG, plan.DeathSignal);
        // The thread that started it may have ended before the line above: then nothing would
        // ever send the signal, and the child does not start.
        if (getppid() != plan.Parent)
            _exit(127);
    }
    if (plan.OwnGroup)
        setpgid(0, 0);
    // Every source is first copied above every target, so that no duplication overwrites a
    // source that a later one still needs (the report's end too).
    const int report = fcntl(plan.Report, F_DUPFD_CLOEXEC, plan.Above);
    int copies[kMaxMoves];
    const size_t moves = plan.Moves.size();
    for (size_t i = 0; i < moves; ++i)
        if ((copies[i] = fcntl(plan.Moves[i].first, F_DUPFD_CLOEXEC, plan.Above)) < 0)
            Fail(report, errno);
    for (size_t i = 0; i < moves; ++i)
        if (dup2(copies[i], plan.Moves[i].second) < 0)
            Fail(report, errno);
    if (plan.Folder && chdir(plan.Folder) != 0)
        Fail(report, errno);
    sigprocmask(SIG_SETMASK, &plan.Mask, nullptr);
    execve(plan.Program, plan.Argv, plan.Envp);
    Fail(report, errno);
}

Ending EndingOf(int status)
{
    Ending ending;
    if (WIFSIGNALED(status))
        ending.Signal = WTERMSIG(status);
    else if (WIFEXITED(status))
        ending.Status = uint32_t(WEXITSTATUS(status));
    return ending;
}

} // namespace

bool MakePipe(Pipe& pipe, std::string* error)
{
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) {
        SetError(error, Reason("cannot make a pipe", errno));
        return false;
    }
    pipe.Read = Lifted(ends[0]);
    pipe.Write = Lifted(ends[1]);
    if (pipe.Read < 0 || pipe.Write < 0) {
        SetError(error, Reason("cannot make a pipe", errno));
        Close(pipe.Read);
        Close(pipe.Write);
        pipe = {};
        return false;
    }
    return true;
}

Handle MakeJob() { return kNoHandle; }

std::unique_ptr<Process> Process::Start(const Request& request, std::string* error)
{
    std::unique_ptr<Process> process(new Process);
    // What the child is given, and what the caller closes once it has started: the child's ends of
    // the pipes and the null device.
    std::vector<int> childsEnds;
    auto closeChildsEnds = [&] {
        for (int fd : childsEnds)
            close(fd);
        childsEnds.clear();
    };
    ChildPlan plan;
    int outputFd = -1;
    for (int stream = 0; stream < 3; ++stream) {
        const Stream& how = stream == 0 ? request.Input : stream == 1 ? request.Output : request.Error;
        int fd = -1;
        switch (how.How) {
        case Stream::Kind::Inherit:
            fd = stream;
            break;
        case Stream::Kind::Null:
            fd = Lifted(open("/dev/null", O_RDWR | O_CLOEXEC));
            if (fd < 0) {
                SetError(error, Reason("cannot open /dev/null", errno));
                closeChildsEnds();
                return nullptr;
            }
            childsEnds.push_back(fd);
            break;
        case Stream::Kind::Pipe: {
            Pipe pipe;
            if (!MakePipe(pipe, error)) {
                closeChildsEnds();
                return nullptr;
            }
            fd = int(stream == 0 ? pipe.Read : pipe.Write);
            process->Pipes[stream] = stream == 0 ? pipe.Write : pipe.Read;
            childsEnds.push_back(fd);
            break;
        }
        case Stream::Kind::Given:
            fd = int(how.Given);
            break;
        case Stream::Kind::AsOutput:
            fd = stream == 2 ? outputFd : stream;
            break;
        }
        if (stream == 1)
            outputFd = fd;
        if (fd != stream || how.How == Stream::Kind::Given)
            plan.Moves.emplace_back(fd, stream);
    }
    for (const auto& [handle, number] : request.Passed)
        plan.Moves.emplace_back(int(handle), number);
    if (plan.Moves.size() > kMaxMoves) {
        SetError(error, "cannot start '" + request.Program + "': too many handles to pass on");
        closeChildsEnds();
        return nullptr;
    }
    for (const auto& move : plan.Moves)
        plan.Above = std::max(plan.Above, move.second + 1);

    std::vector<std::string> args = {request.Name.empty() ? request.Program : request.Name};
    args.insert(args.end(), request.Args.begin(), request.Args.end());
    std::vector<char*> argv = Pointers(args);
    std::vector<std::string> environment = ChangedEnvironment(request);
    std::vector<char*> envp = Pointers(environment);
    plan.Program = request.Program.c_str();
    plan.Argv = argv.data();
    plan.Envp = envp.data();
    plan.Folder = request.WorkingFolder.empty() ? nullptr : request.WorkingFolder.c_str();
    plan.OwnGroup = request.OwnGroup;
    plan.DeathSignal = request.ParentDeathSignal;
    plan.Parent = getpid();
    Pipe report;
    if (!MakePipe(report, error)) {
        closeChildsEnds();
        return nullptr;
    }
    plan.Report = int(report.Write);

    // No handler of the caller's runs in the child before the new program: every signal waits
    // until the program's own defaults are in place.
    sigset_t all;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &plan.Mask);
    const pid_t pid = fork();
    if (pid == 0)
        RunChild(plan);
    const int forkError = errno;
    pthread_sigmask(SIG_SETMASK, &plan.Mask, nullptr);
    closeChildsEnds();
    Close(report.Write);
    if (pid < 0) {
        Close(report.Read);
        SetError(error, Reason("cannot start '" + request.Program + "'", forkError));
        return nullptr;
    }
    // The group is the child's before anyone may end it, whichever of the two runs first.
    if (request.OwnGroup)
        setpgid(pid, pid);
    process->Child = pid;
    process->Group = request.OwnGroup;

    int childError = 0;
    ssize_t got;
    while ((got = read(int(report.Read), &childError, sizeof childError)) < 0 && errno == EINTR) {
    }
    Close(report.Read);
    if (got == ssize_t(sizeof childError)) {
        process->Wait();
        SetError(error, Reason("cannot start '" + request.Program + "'", childError));
        return nullptr;
    }
    return process;
}

void Process::ReleaseChild() {}

std::optional<Ending> Process::Wait(std::chrono::milliseconds patience)
{
    const auto deadline = std::chrono::steady_clock::now() + patience;
    auto pause = std::chrono::milliseconds(1);
    while (!Ended) {
        int status = 0;
        const pid_t got = waitpid(pid_t(Child), &status, WNOHANG);
        if (got == pid_t(Child)) {
            Ended = EndingOf(status);
        } else if (got < 0 && errno != EINTR) {
            Ended = Ending{};
            Ended->Lost = true;
        } else if (got == 0) {
            const auto now = std::chrono::steady_clock::now();
            if (now >= deadline)
                return std::nullopt;
            std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(pause, deadline - now));
            pause = std::min(pause * 2, std::chrono::milliseconds(20));
        }
    }
    return Ended;
}

Ending Process::Wait()
{
    while (!Ended) {
        int status = 0;
        const pid_t got = waitpid(pid_t(Child), &status, 0);
        if (got == pid_t(Child)) {
            Ended = EndingOf(status);
        } else if (got < 0 && errno != EINTR) {
            Ended = Ending{};
            Ended->Lost = true;
        }
    }
    return *Ended;
}

void Process::Signal(int signal)
{
    // Until it is waited for, the id is the child's, a zombie's at worst.
    if (Child && !Ended)
        kill(pid_t(Child), signal);
}

void Process::Kill()
{
    if (!Child || Ended)
        return;
    if (Group)
        kill(-pid_t(Child), SIGKILL);
    kill(pid_t(Child), SIGKILL);
}

int Process::KillGroup()
{
    // The group outlives its leader while any member is left, and keeps the leader's number.
    if (Group && Child)
        kill(-pid_t(Child), SIGKILL);
    return 0;
}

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

int EndRestOfOwnGroup(Handle)
{
    // The members of this process's group but itself, found in /proc.
    const pid_t self = getpid(), group = getpgrp();
    if (group != self)
        return 0; // not a group of its own: nothing here is known to be of its making
    const int ended = GroupMembersRunning(self, group, SIGKILL);
    // A killed process ends a moment after the signal: this is over only once none runs (two
    // seconds at most for the system to end them).
    for (int wait = 0; ended > 0 && wait < 400 && GroupMembersRunning(self, group, 0) > 0; ++wait)
        usleep(5000);
    // Those that were this process's own children are reaped.
    while (waitpid(-1, nullptr, WNOHANG) > 0) {
    }
    return ended;
}

long ReadSome(Handle source, char* buffer, unsigned long size)
{
    for (;;) {
        const ssize_t got = read(int(source), buffer, size);
        if (got < 0 && errno == EINTR)
            continue;
        return got < 0 ? 0 : long(got);
    }
}

bool WriteAll(Handle target, const char* data, size_t size)
{
    size_t done = 0;
    while (done < size) {
        const ssize_t wrote = write(int(target), data + done, size - done);
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0)
            return false;
        done += size_t(wrote);
    }
    return true;
}

void Close(Handle handle)
{
    if (handle >= 0)
        close(int(handle));
}

} // namespace refhost::spawn

#endif
