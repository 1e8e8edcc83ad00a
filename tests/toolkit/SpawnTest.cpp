// The toolkit's child processes as their users start them: what the child is given (arguments,
// environment, folder, streams), how its end is told, and that a group of its own, or a
// parent-death signal, leaves nothing running.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

#include "Spawn.h"
#include "support/ScratchDir.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <csignal>
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

using namespace refhost::spawn;

std::string Probe()
{
#ifdef _WIN32
    return testsupport::HostDirectory() + "\\" SPAWN_PROBE_NAME;
#else
    return testsupport::HostDirectory() + "/" SPAWN_PROBE_NAME;
#endif
}

Request ProbeRequest(std::vector<std::string> args)
{
    Request request;
    request.Program = Probe();
    request.Args = std::move(args);
    request.Output = Stream::ToPipe();
    return request;
}

std::string ReadToEnd(Handle source)
{
    std::string text;
    char buffer[4096];
    for (long got; (got = ReadSome(source, buffer, sizeof buffer)) > 0;)
        text.append(buffer, size_t(got));
    return text;
}

// The first line the probe printed, without its end.
std::string FirstLine(Handle source)
{
    std::string line;
    char c;
    while (ReadSome(source, &c, 1) == 1 && c != '\n')
        line += c;
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return line;
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

void SetVariable(const std::string& name, const std::string& value)
{
#ifdef _WIN32
    _putenv_s(name.c_str(), value.c_str());
#else
    setenv(name.c_str(), value.c_str(), 1);
#endif
}

// Whether process `id` runs (natively a zombie has ended), and ending it.
bool Runs(unsigned long id)
{
#ifdef _WIN32
    const HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, DWORD(id));
    if (!process)
        return false;
    const bool runs = WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
    CloseHandle(process);
    return runs;
#else
    std::ifstream stat("/proc/" + std::to_string(id) + "/stat");
    std::string line;
    if (!std::getline(stat, line))
        return false;
    const size_t close = line.rfind(')');
    return close != std::string::npos && line.compare(close + 1, 3, " Z ") != 0 && line.compare(close + 1, 3, " X ") != 0;
#endif
}

void End(unsigned long id)
{
#ifdef _WIN32
    if (const HANDLE process = OpenProcess(PROCESS_TERMINATE, FALSE, DWORD(id))) {
        TerminateProcess(process, 1);
        CloseHandle(process);
    }
#else
    kill(pid_t(id), SIGKILL);
#endif
}

// The system ends a process a moment after it is told to: waited for generously, never for good.
bool EndsSoon(unsigned long id)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (Runs(id)) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

TEST(Spawn, ArgumentsEnvironmentAndFolderReachTheChildAsGiven)
{
    // Each as the child's C runtime must give it back: no shell, and on Windows a command line
    // quoted for its parser (spaces, quotes, backslashes before a quote and at the end).
    const std::vector<std::string> args = {"plain",        "two words", "",           "quote\"inside",
                                           "trailing\\",   "a\\\\\"b",  "tab\there",  "*.wav",
                                           "$HOME;`x`|&>", "C:\\dir\\"};
    SetVariable("TESSARON_SPAWN_KEPT", "kept");
    SetVariable("TESSARON_SPAWN_GONE", "here");
    testsupport::ScratchDir folder;
    Request request = ProbeRequest({"report", "TESSARON_SPAWN_KEPT", "TESSARON_SPAWN_GONE", "TESSARON_SPAWN_SET"});
    request.Name = "probe name";
    request.Args.insert(request.Args.end(), args.begin(), args.end());
    request.Environment = {{"TESSARON_SPAWN_SET", "a=b c"}, {"TESSARON_SPAWN_GONE", std::nullopt}};
    request.WorkingFolder = folder.Path();
    std::string error;
    auto child = Process::Start(request, &error);
    ASSERT_TRUE(child) << error;

    const std::vector<std::string> lines = Lines(ReadToEnd(child->Output()));
    EXPECT_TRUE(child->Wait().Clean());
    std::vector<std::string> expected = {"[probe name]", "[report]", "[TESSARON_SPAWN_KEPT]", "[TESSARON_SPAWN_GONE]",
                                         "[TESSARON_SPAWN_SET]"};
    for (const std::string& arg : args)
        expected.push_back("[" + arg + "]");
    expected.insert(expected.end(), {"TESSARON_SPAWN_KEPT=kept", "TESSARON_SPAWN_GONE unset", "TESSARON_SPAWN_SET=a=b c"});
    ASSERT_EQ(lines.size(), expected.size() + 1);
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(lines[i], expected[i]);
    EXPECT_TRUE(std::filesystem::equivalent(lines.back(), folder.Path())) << lines.back();
}

TEST(Spawn, StreamsGoWhereTheyAreSent)
{
    testsupport::ScratchDir folder;
    const std::string errorPath = folder.File("errors.txt");
    struct Case {
        const char* What;
        bool InputPipe; // "in" written and closed; otherwise the null device
        bool ErrorsToFile;
        std::string Output, ErrorFile;
    };
    const Case cases[] = {
        {"input piped, errors beside the output", true, false, "in\nerr\n", ""},
        {"input from the null device", false, false, "err\n", ""},
        {"errors into a file of the caller's", true, true, "in\n", "err\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        Request request = ProbeRequest({"echo"});
        request.Input = c.InputPipe ? Stream::ToPipe() : Stream::NullDevice();
        Handle file = kNoHandle;
        if (c.ErrorsToFile) {
            std::ofstream(errorPath).close();
#ifdef _WIN32
            file = Handle(CreateFileA(errorPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                      CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
#else
            file = ::open(errorPath.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
#endif
            ASSERT_NE(file, kNoHandle);
            request.Error = Stream::To(file);
            request.Passed = {{file, 5}}; // lent twice: it must still be the caller's alone after

        } else {
            request.Error = Stream::AsOutput();
        }
        std::string error;
        auto child = Process::Start(request, &error);
        if (file != kNoHandle) {
            // No later child inherits the caller's handle.
#ifdef _WIN32
            DWORD flags = 0;
            EXPECT_TRUE(GetHandleInformation(HANDLE(file), &flags));
            EXPECT_EQ(flags & HANDLE_FLAG_INHERIT, 0u);
#else
            EXPECT_EQ(fcntl(int(file), F_GETFD) & FD_CLOEXEC, FD_CLOEXEC);
#endif
        }
        Close(file);
        ASSERT_TRUE(child) << error;
        if (c.InputPipe) {
            ASSERT_TRUE(WriteAll(child->Input(), "in\n", 3));
            child->CloseInput();
        }
        std::string output = ReadToEnd(child->Output());
        output.erase(std::remove(output.begin(), output.end(), '\r'), output.end());
        EXPECT_EQ(output, c.Output);
        EXPECT_TRUE(child->Wait().Clean());
        if (c.ErrorsToFile) {
            std::ifstream in(errorPath, std::ios::binary);
            std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            written.erase(std::remove(written.begin(), written.end(), '\r'), written.end());
            EXPECT_EQ(written, c.ErrorFile);
        }
    }
}

TEST(Spawn, TheEndIsWaitedForWithPatienceAndTold)
{
    std::string error;
    auto exits = Process::Start(ProbeRequest({"exit", "7"}), &error);
    ASSERT_TRUE(exits) << error;
    const Ending ended = exits->Wait();
    EXPECT_EQ(ended.Status, 7u);
    EXPECT_EQ(ended.Signal, 0);
    EXPECT_FALSE(ended.Clean());
    EXPECT_FALSE(exits->Running());
    EXPECT_EQ(exits->Wait(std::chrono::milliseconds(0))->Status, 7u); // the same, asked again

    // A child that never ends by itself: the wait gives up, the kill ends it.
    auto sleeps = Process::Start(ProbeRequest({"sleep"}), &error);
    ASSERT_TRUE(sleeps) << error;
    EXPECT_FALSE(sleeps->Wait(std::chrono::milliseconds(30)));
    EXPECT_TRUE(sleeps->Running());
    sleeps->Kill();
    const Ending killed = sleeps->Wait();
#ifdef _WIN32
    EXPECT_EQ(killed.Status, kKilledStatus);
#else
    EXPECT_EQ(killed.Signal, SIGKILL);
#endif
}

TEST(Spawn, AProgramThatCannotRunIsToldAtTheStart)
{
    testsupport::ScratchDir folder;
    const std::string missing = folder.File("no-such-program");
    Request request = ProbeRequest({});
    request.Program = missing;
    std::string error;
    EXPECT_FALSE(Process::Start(request, &error));
    EXPECT_NE(error.find(missing), std::string::npos) << error;

    request = ProbeRequest({"report"});
    request.WorkingFolder = folder.File("no-such-folder");
    error.clear();
    EXPECT_FALSE(Process::Start(request, &error));
    EXPECT_NE(error, "");
}

// What a child of a group of its own starts ends with the group: when the child is killed, and
// when it has ended by itself and the group is ended after it.
TEST(Spawn, AGroupOfItsOwnLeavesNothingRunning)
{
    for (const bool childExits : {false, true}) {
        SCOPED_TRACE(childExits ? "the child ended by itself" : "the child killed");
        Request request = ProbeRequest({"grandchild", childExits ? "exit" : "stay"});
        request.OwnGroup = true;
        std::string error;
        auto child = Process::Start(request, &error);
        ASSERT_TRUE(child) << error;
        const unsigned long grandchild = std::strtoul(FirstLine(child->Output()).c_str(), nullptr, 10);
        ASSERT_NE(grandchild, 0u);
        ASSERT_TRUE(Runs(grandchild));
        if (childExits) {
            EXPECT_TRUE(child->Wait().Clean());
            EXPECT_TRUE(Runs(grandchild)); // a group outlives its leader
            child->KillGroup();
        } else {
            child->Kill();
            child->Wait();
        }
        EXPECT_TRUE(EndsSoon(grandchild)) << "process " << grandchild << " runs on";
        End(grandchild);
    }
}

#ifndef _WIN32
// The probe starts a sleeper with a parent-death signal and exits at once: the sleeper goes too.
TEST(Spawn, AParentDeathSignalEndsTheChildWithItsStarter)
{
    std::string error;
    auto child = Process::Start(ProbeRequest({"orphan"}), &error);
    ASSERT_TRUE(child) << error;
    const unsigned long sleeper = std::strtoul(FirstLine(child->Output()).c_str(), nullptr, 10);
    ASSERT_NE(sleeper, 0u);
    child->Wait();
    EXPECT_TRUE(EndsSoon(sleeper)) << "process " << sleeper << " runs on";
    End(sleeper);
}
#endif

} // namespace
