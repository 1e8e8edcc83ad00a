#include "HostRun.h"

#include <chrono>
#include <thread>

#include "HelperProcess.h"

namespace clitest {

HostRun RunHost(const std::vector<std::string>& args, int deadlineSeconds)
{
#ifdef _WIN32
    outputtest::HelperProcess host("tessaron-host.exe", args, true);
#else
    outputtest::HelperProcess host("tessaron-host", args, true);
#endif
    HostRun run;
    // The text of a command fits the pipe's buffer, so the tool ends without our reading.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(deadlineSeconds);
    while (host.Running() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (host.Running())
        return run; // the destructor ends it
    run.Status = host.Wait();
    run.Text = host.Read(size_t(-1));
#ifdef _WIN32
    // The console's text mode ends its lines with CR LF.
    std::string lines;
    for (size_t i = 0; i < run.Text.size(); ++i)
        if (!(run.Text[i] == '\r' && i + 1 < run.Text.size() && run.Text[i + 1] == '\n'))
            lines += run.Text[i];
    run.Text = lines;
#endif
    return run;
}

} // namespace clitest
