#include "JackServer.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "TestClients.h"

extern char** environ;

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

bool JackServer::Start(unsigned rate, unsigned period, bool realtime)
{
    // A name of its own for each start: a server that failed may leave its name's files behind.
    static int serial = 0;
    if (!LogPath.empty()) {
        std::error_code ignored;
        std::filesystem::remove(LogPath, ignored);
    }
    ServerName = "tessaron-test-" + std::to_string(::getpid()) + "-" + std::to_string(serial++);
    LogPath = (std::filesystem::temp_directory_path() / (ServerName + ".log")).string();

    const std::string rateText = std::to_string(rate), periodText = std::to_string(period);
    std::vector<std::string> words = {"jackd", "-n", ServerName, realtime ? "-R" : "-r", "-d", "dummy",
                                      "-r", rateText, "-p", periodText};
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 1, LogPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&files, 1, 2);
    posix_spawn_file_actions_addopen(&files, 0, "/dev/null", O_RDONLY, 0);
    const int spawned = posix_spawnp(&Pid, "jackd", &files, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&files);
    if (spawned != 0) {
        Pid = -1;
        Failure = "cannot start jackd (scripts/install-deps jack installs it)";
        return false;
    }

    DeafEvents events;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    for (;;) {
        std::string reason;
        if (auto probe = refhost::jack::JackClient::Open("probe", ServerName, events, reason))
            return true;
        int status = 0;
        if (::waitpid(Pid, &status, WNOHANG) == Pid) {
            Pid = -1;
            Failure = "jackd ended at its start:\n" + Tail(Log(), 2000);
            return false;
        }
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
    std::error_code ignored;
    std::filesystem::remove(LogPath, ignored);
}

void JackServer::Stop()
{
    if (Pid <= 0)
        return;
    ::kill(Pid, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    int status = 0;
    while (::waitpid(Pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(Pid, SIGKILL);
            ::waitpid(Pid, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    Pid = -1;
}

std::string JackServer::Log() const
{
    std::ifstream in(LogPath);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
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
