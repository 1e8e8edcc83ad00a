#pragma once

// A child of the validator: the running executable started again with the arguments given (the
// child's start, see Validate.h), its results channel and its output (standard output and error
// together) read back a line at a time on reader threads of their own. The parent's side. The
// child leads a group of its own (a job on Windows): what the module starts there ends with it.
// Natively it is killed when the thread that started it ends (a validator killed outright, by a
// second Ctrl-C, takes its child with it: the child's group is not the terminal's).

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Spawn.h"

namespace refhost::validate {

namespace detail {
// The system's part, in ChildProcessPosix.cpp and ChildProcessWin32.cpp.

// The parent's side: the path of the running executable, "" when it cannot be found.
std::string RunningExecutable();
// Gives the child the write end of its results channel (natively as its descriptor 3, on Windows
// as a handle whose number goes on its command line, as that of its job does) and whatever else
// the system's child needs: natively a parent-death signal, on Windows its job.
void GiveChannel(spawn::Request& request, spawn::Handle channel);
// How a child ended, in words: "" for a clean exit with status 0.
std::string DescribeEnding(const spawn::Ending& ending);

// The child's side: a crash ends the process at once, with its cause as the exit status, and
// leaves nothing behind (no system debugger that would hold the child, no core file).
void PrepareChild();
// The child's side of the results channel: `text` is what "channel=" carried.
bool OpenParentChannel(const std::string& text);
void WriteToParent(const std::string& line); // one line, the line end added
// Ends the output of check `name` on the child's output stream (protocol::kOutputMark).
void MarkOutput(const std::string& name);
// Ends every process that the child started and that still runs (natively those of its process
// group, on Windows those of its job) and answers how many there were.
int EndProcessesLeftBehind();
// On Windows the child's job, as "job=" carried it; natively nothing.
void KnowOwnJob(const std::string& text);
} // namespace detail

// The status of a child that the module ended with exit(): the parent tells it from a crash.
constexpr int kExitCalledStatus = 86;

class ChildProcess {
public:
    // Null with a reason when the child cannot be started.
    static std::unique_ptr<ChildProcess> Start(const std::vector<std::string>& args, std::string* error);
    ~ChildProcess(); // kills the child when it still runs
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    enum class Next { Line, Ended, Silent };
    // The next line of the results channel; Ended once the channel is closed and read; Silent
    // when no line came within `patience`.
    Next NextLine(std::string& line, std::chrono::milliseconds patience);
    // The output lines that came since the last call.
    std::vector<std::string> TakeOutput();
    // The output stream is at its end and read.
    bool OutputEnded();
    void Kill();
    // Waits for the end (after Ended or Kill) and describes it: "" for a clean exit.
    std::string Finish();

    // Filled by the reader threads, taken by the parent's thread. Shared with the readers: a
    // process the child started may keep a stream open after the child is gone, and its reader
    // is then left behind, blocked, rather than waited for.
    struct Streams {
        std::mutex Lock;
        std::condition_variable Arrived;
        std::deque<std::string> ResultLines;
        std::vector<std::string> OutputLines;
        int Open = 2; // streams not yet at their end
        bool ResultsClosed = false;
        bool OutputClosed = false;
    };

private:
    ChildProcess() = default;

    std::unique_ptr<spawn::Process> Child;
    bool Finished = false;
    std::string Ending;
    std::shared_ptr<Streams> Lines = std::make_shared<Streams>();
};

} // namespace refhost::validate
