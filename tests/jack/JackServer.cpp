#include "JackServer.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <thread>
#include <vector>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "TestClients.h"

namespace jacktest {

namespace {

// The lines of `text` that hold any of `needles`.
int CountLines(const std::string& text, const std::vector<std::string>& needles)
{
    std::istringstream lines(text);
    int count = 0;
    for (std::string line; std::getline(lines, line);)
        for (const std::string& needle : needles)
            if (line.find(needle) != std::string::npos) {
                ++count;
                break;
            }
    return count;
}

std::string Tail(const std::string& text, size_t bytes)
{
    return text.size() <= bytes ? text : text.substr(text.size() - bytes);
}

// The full path of `name` along PATH, or "".
std::string FindProgram(const std::string& name)
{
    const char* path = std::getenv("PATH");
    std::istringstream folders(path ? path : "/usr/local/bin:/usr/bin:/bin");
    for (std::string folder; std::getline(folders, folder, ':');) {
        const std::string candidate = (folder.empty() ? std::string(".") : folder) + "/" + name;
        if (::access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return "";
}

} // namespace

JackServer::JackServer(unsigned rate, unsigned period)
{
    const char* realtime = std::getenv("TESSARON_JACK_REALTIME");
    if (!(realtime && std::string(realtime) == "0") && Start(rate, period, true)) {
        // A server that could not have real-time scheduling says so and runs without.
        if (Log().find("Cannot use real-time scheduling") == std::string::npos) {
            RealtimeGranted = true;
            return;
        }
        Stop();
    }
    Failure.clear();
    Start(rate, period, false);
}

// Each of the names in turn: one that another test holds is passed over, and so is one that a
// server outside the tests uses, or that finds the registry full (a later name may be that of an
// entry a killed server left, which its name's next server takes over).
bool JackServer::Start(unsigned rate, unsigned period, bool realtime)
{
    std::string passedOver;
    for (int k = 0; k < kNames; ++k) {
        if (!TakeName(k))
            continue;
        if (Launch(rate, period, realtime))
            return true;
        const bool nameInUse = Failure.find("already active") != std::string::npos;
        ReleaseName();
        if (!nameInUse)
            return false;
        passedOver += "\n" + ServerName + ": " + Tail(Failure, 300);
    }
    Failure = "no JACK server name of the tests is free (the machine's JACK registry holds eight servers)" +
              (passedOver.empty() ? std::string(": other tests hold all of them") : passedOver);
    return false;
}

bool JackServer::TakeName(int k)
{
    const std::string lockPath = (std::filesystem::temp_directory_path() /
                                  ("tessaron-jack-" + std::to_string(::getuid()) + "-" + std::to_string(k) + ".lock"))
                                     .string();
    const int fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    NameLock = fd;
    ServerName = "tessaron-test-" + std::to_string(k);
    return true;
}

void JackServer::ReleaseName()
{
    if (NameLock >= 0)
        ::close(NameLock);
    NameLock = -1;
}

bool JackServer::Launch(unsigned rate, unsigned period, bool realtime)
{
    // The log is a file without a name: the server writes to it and the test reads it, and it
    // goes with them however they end.
    static int serial = 0;
    CloseLog();
    const std::string logPath = (std::filesystem::temp_directory_path() /
                                 ("tessaron-jack-" + std::to_string(::getpid()) + "-" + std::to_string(serial++) + ".log"))
                                    .string();
    LogFd = ::open(logPath.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (LogFd < 0) {
        Failure = "cannot make the server's log " + logPath + ": " + std::strerror(errno);
        return false;
    }
    ::unlink(logPath.c_str());

    const std::string program = FindProgram("jackd");
    if (program.empty()) {
        Failure = "cannot start jackd (scripts/install-deps jack installs it)";
        return false;
    }
    refhost::spawn::Request request;
    request.Program = program;
    request.Name = "jackd";
    request.Args = {"-n", ServerName, realtime ? "-R" : "-r", "-d", "dummy", "-r", std::to_string(rate),
                    "-p", std::to_string(period)};
    request.Input = refhost::spawn::Stream::NullDevice();
    request.Output = refhost::spawn::Stream::To(LogFd);
    request.Error = refhost::spawn::Stream::To(LogFd);
    // The server holds its name's lock too, until it has gone.
    request.Passed.emplace_back(NameLock, NameLock);
    // The server is told to stop when the thread that started it ends, by the test's own end or
    // by a kill; if that happened already, it does not start.
    request.ParentDeathSignal = SIGTERM;
    Server = refhost::spawn::Process::Start(request, &Failure);
    if (!Server)
        return false;

    DeafEvents events;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    for (;;) {
        // Whether the server is still there first: the probe is to reach this server, not
        // another of the same name.
        if (!Server->Running()) {
            Server.reset();
            Failure = "jackd ended at its start:\n" + Tail(Log(), 2000);
            return false;
        }
        std::string reason;
        if (auto probe = refhost::jack::JackClient::Open("probe", ServerName, events, reason))
            return true;
        if (std::chrono::steady_clock::now() > deadline) {
            Failure = "jackd did not answer within 15 s:\n" + Tail(Log(), 2000);
            Stop();
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

JackServer::~JackServer()
{
    Stop();
    CloseLog();
}

void JackServer::CloseLog()
{
    if (LogFd >= 0)
        ::close(LogFd);
    LogFd = -1;
}

void JackServer::Stop()
{
    if (Server) {
        Server->Signal(SIGTERM);
        if (!Server->Wait(std::chrono::seconds(5)))
            Server->Kill();
        Server.reset(); // waited for
    }
    ReleaseName();
}

std::string JackServer::Log() const
{
    std::string text;
    if (LogFd < 0)
        return text;
    char buffer[65536];
    for (off_t at = 0;;) {
        const ssize_t got = ::pread(LogFd, buffer, sizeof buffer, at);
        if (got <= 0)
            break;
        text.append(buffer, size_t(got));
        at += got;
    }
    return text;
}

int JackServer::XrunsOf(const std::string& client) const
{
    if (client.empty())
        return CountLines(Log(), {"was not finished", "finished after current callback"});
    return CountLines(Log(), {"client = " + client + " was not finished", "client " + client + " finished after current callback"});
}

int JackServer::WorkXrunsOf(const std::string& client) const
{
    return CountLines(Log(), {"client = " + client + " was not finished, state = Running",
                              "client " + client + " finished after current callback"});
}

int JackServer::LateClockPeriods() const
{
    return CountLines(Log(), {"JackTimedDriver::Process XRun"});
}

} // namespace jacktest
