// A child for the spawn tests: it says what it was given and starts children of its own.
//
//   toolkit_spawn_probe report ARG...        each argument as "[arg]" on a line (argv[0] first),
//                                            then each variable an argument names that begins
//                                            TESSARON_SPAWN_ as "NAME=value" or "NAME unset",
//                                            then the working folder
//   toolkit_spawn_probe echo                 copies standard input to standard output, then
//                                            writes "err" to standard error
//   toolkit_spawn_probe exit N               exits with status N
//   toolkit_spawn_probe sleep                runs until it is ended
//   toolkit_spawn_probe grandchild stay|exit starts "sleep" (in the probe's group), prints its
//                                            process id, then runs on or exits at once, leaving it
//   toolkit_spawn_probe orphan               natively: starts "sleep" with SIGTERM as its
//                                            parent-death signal, prints its id and exits

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "Spawn.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <csignal>
#include <unistd.h>
#endif

namespace {

using namespace refhost::spawn;

[[noreturn]] void SleepForever()
{
    for (;;)
        std::this_thread::sleep_for(std::chrono::seconds(1));
}

// Starts this program's "sleep" and prints the new process's id; ends without closing anything
// when `leave`, so that the child is left as it runs.
int StartSleeper(const char* self, bool leave, int deathSignal)
{
    Request request;
    request.Program = self;
    request.Args = {"sleep"};
    request.Input = Stream::NullDevice();
    request.ParentDeathSignal = deathSignal;
    std::string error;
    auto sleeper = Process::Start(request, &error);
    if (!sleeper) {
        std::fprintf(stderr, "probe: %s\n", error.c_str());
        return 1;
    }
#ifdef _WIN32
    std::printf("%lu\n", static_cast<unsigned long>(GetProcessId(HANDLE(sleeper->Id()))));
#else
    std::printf("%ld\n", static_cast<long>(sleeper->Id()));
#endif
    std::fflush(stdout);
    if (leave)
        std::_Exit(0); // no destructor: the sleeper is not ended
    SleepForever();
}

} // namespace

int main(int argc, char** argv)
{
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "report") {
        for (int i = 0; i < argc; ++i)
            std::printf("[%s]\n", argv[i]);
        for (int i = 2; i < argc; ++i) {
            if (std::string(argv[i]).rfind("TESSARON_SPAWN_", 0) != 0)
                continue;
            const char* value = std::getenv(argv[i]);
            if (value)
                std::printf("%s=%s\n", argv[i], value);
            else
                std::printf("%s unset\n", argv[i]);
        }
        std::printf("%s\n", std::filesystem::current_path().string().c_str());
        return 0;
    }
    if (command == "echo") {
        char buffer[4096];
        size_t got;
        while ((got = std::fread(buffer, 1, sizeof buffer, stdin)) > 0)
            std::fwrite(buffer, 1, got, stdout);
        std::fflush(stdout);
        std::fprintf(stderr, "err\n");
        return 0;
    }
    if (command == "exit" && argc > 2)
        return std::atoi(argv[2]);
    if (command == "sleep")
        SleepForever();
    if (command == "grandchild" && argc > 2)
        return StartSleeper(argv[0], std::string(argv[2]) == "exit", 0);
#ifndef _WIN32
    if (command == "orphan")
        return StartSleeper(argv[0], true, SIGTERM);
#endif
    std::fprintf(stderr, "probe: unknown command '%s'\n", command.c_str());
    return 2;
}
