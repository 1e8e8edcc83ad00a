// Starts a JACK server of the tests' own, prints its process id and name, and waits to be killed:
// what a test does that a timeout or Ctrl-C ends before it can stop its server.

#include <cstdio>

#include <unistd.h>

#include "JackServer.h"

int main()
{
    jacktest::JackServer server;
    if (!server.Problem().empty()) {
        std::fprintf(stderr, "%s\n", server.Problem().c_str());
        return 1;
    }
    std::printf("%d %s\n", int(server.ProcessId()), server.Name().c_str());
    std::fflush(stdout);
    for (;;)
        ::pause();
}
