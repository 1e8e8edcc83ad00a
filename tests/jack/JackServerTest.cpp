// The tests' JACK servers end with their tests, however those end, and tests running at once (in
// one run, or in the runs of two clones) each get a server of their own.

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <sstream>
#include <thread>

#include "JackServer.h"
#include "TestClients.h"
#include "cli/HelperProcess.h"

namespace jacktest {

namespace {

// Gone, or ended and waiting for its parent to collect it.
bool Ended(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line))
        return true;
    const size_t close = line.rfind(')');
    return close == std::string::npos || line.compare(close + 1, 3, " Z ") == 0 ||
           line.compare(close + 1, 3, " X ") == 0;
}

bool EndsWithin(pid_t pid, std::chrono::seconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!Ended(pid)) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

bool Answers(const std::string& server)
{
    DeafEvents events;
    std::string reason;
    return refhost::jack::JackClient::Open("probe", server, events, reason) != nullptr;
}

} // namespace

// SIGKILL, as a timeout or a crash ends a test: it cannot stop its server, which goes by itself;
// and its name serves the next test.
TEST(JackServerLifetime, AKilledTestLeavesNoServerRunning)
{
    outputtest::HelperProcess holder("jack_server_holder", {});
    ASSERT_TRUE(holder.Started());
    std::string line;
    for (std::string piece; line.find('\n') == std::string::npos && !(piece = holder.Read(1)).empty();)
        line += piece;
    std::istringstream words(line);
    int pid = 0;
    std::string name;
    ASSERT_TRUE(words >> pid >> name) << "the holder said '" << line << "'";
    ASSERT_FALSE(Ended(pid_t(pid)));
    ASSERT_TRUE(Answers(name));

    holder.Signal(SIGKILL);
    EXPECT_EQ(holder.Wait(), 1000 + SIGKILL);
    EXPECT_TRUE(EndsWithin(pid_t(pid), std::chrono::seconds(30))) << "jackd " << pid << " (" << name << ") runs on";
    EXPECT_FALSE(Answers(name));

    JackServer next;
    EXPECT_EQ(next.Problem(), "");
}

// Two servers at once, as two clones' test runs have: the second passes over the name the first
// holds, and each answers under its own.
TEST(JackServerLifetime, ServersAtOnceTakeNamesOfTheirOwn)
{
    JackServer first;
    ASSERT_EQ(first.Problem(), "");
    JackServer second;
    ASSERT_EQ(second.Problem(), "");
    EXPECT_NE(first.Name(), second.Name());
    EXPECT_TRUE(Answers(first.Name()));
    EXPECT_TRUE(Answers(second.Name()));
    const pid_t pid = first.ProcessId();
    first.Stop();
    EXPECT_TRUE(Ended(pid));
    EXPECT_TRUE(Answers(second.Name()));
}

} // namespace jacktest
