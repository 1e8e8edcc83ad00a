#pragma once

// The one way the host side starts another program: the validator its children, the tests the
// tool as a user runs it and their JACK servers. A program and its arguments go as an argument
// vector, never through a shell. Each of the child's standard streams is the caller's, the null
// device, a pipe the caller reads or writes, or a handle the caller has. The child may lead a
// group of its own (natively a process group, on Windows a new process group inside a job
// object), so that what it starts ends with it; natively it may be sent a signal when the thread
// that started it ends. Handles are file descriptors natively and HANDLEs on Windows.
//
// A Process is used by one thread at a time.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace refhost::spawn {

using Handle = intptr_t;
constexpr Handle kNoHandle = -1;

// Where one of the child's standard streams goes.
struct Stream {
    enum class Kind {
        Inherit,  // the caller's own
        Null,     // the null device
        Pipe,     // a pipe whose other end the Process holds for the caller
        Given,    // `Given`, a handle the caller keeps (and closes) itself
        AsOutput, // standard error only: wherever standard output goes
    };
    Kind How = Kind::Inherit;
    Handle Given = kNoHandle;

    static Stream Inherited() { return {}; }
    static Stream NullDevice() { return {Kind::Null, kNoHandle}; }
    static Stream ToPipe() { return {Kind::Pipe, kNoHandle}; }
    static Stream To(Handle handle) { return {Kind::Given, handle}; }
    static Stream AsOutput() { return {Kind::AsOutput, kNoHandle}; }
};

struct Request {
    std::string Program;           // the executable's path: nothing is searched for along PATH
    std::string Name;              // the child's argv[0]; "" for Program
    std::vector<std::string> Args; // the arguments after argv[0]
    // Changes to a copy of the caller's environment: a value sets the variable, none removes it.
    std::vector<std::pair<std::string, std::optional<std::string>>> Environment;
    std::string WorkingFolder; // "" for the caller's
    Stream Input, Output, Error;
    // Further handles of the caller's that the child inherits (the caller keeps them): natively
    // each as the descriptor number given beside it; on Windows under its own value, which the
    // child learns from its arguments.
    std::vector<std::pair<Handle, int>> Passed;
    // A group of its own: natively the child leads a new process group; on Windows it starts in
    // a new process group (the console's Ctrl-C does not reach it) inside a job object, before it
    // runs a line, so that everything it starts is in the job too.
    bool OwnGroup = false;
    // Windows, OwnGroup: the job to start in (see MakeJob), taken over (closed by the Process, or by
    // Start when it fails); kNoHandle for a new one.
    Handle Job = kNoHandle;
    // Natively, when not 0: the signal the child gets when the thread that started it ends (and
    // at once, in place of starting, when the caller is gone already). Nothing on Windows.
    int ParentDeathSignal = 0;
};

// How a child ended.
struct Ending {
    uint32_t Status = 0; // its exit status (on Windows the exit code, an exception's code among them)
    int Signal = 0;      // natively the signal that ended it; 0 when it exited
    bool Lost = false;   // natively: it could not be waited for (something else reaped it)
    bool Clean() const { return Status == 0 && Signal == 0 && !Lost; }
};

// The exit code on Windows of a process that Kill and EndRestOfOwnGroup end.
constexpr uint32_t kKilledStatus = 3;

class Process {
public:
    // Null with the reason when the child cannot be started, its program not run among them.
    static std::unique_ptr<Process> Start(const Request& request, std::string* error);
    // A child still running is killed (and its group with it) and waited for.
    ~Process();
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    // The process id natively, its handle on Windows.
    intptr_t Id() const { return Child; }

    // The caller's ends of the pipes asked for: kNoHandle where none was. Take* hands the end
    // over (the caller closes it, see Close); Close* closes it now.
    Handle Input() const { return Pipes[0]; }
    Handle Output() const { return Pipes[1]; }
    Handle Errors() const { return Pipes[2]; }
    Handle TakeOutput() { return std::exchange(Pipes[1], kNoHandle); }
    Handle TakeErrors() { return std::exchange(Pipes[2], kNoHandle); }
    void CloseInput();
    void CloseOutput();

    // Waits for the end, at most `patience`: nothing when the child still runs then. Once it has
    // ended, every call answers the same.
    std::optional<Ending> Wait(std::chrono::milliseconds patience);
    Ending Wait();
    bool Running() { return !Wait(std::chrono::milliseconds(0)); }

    // Natively sends `signal` to the child alone, while it has not been waited for; nothing on
    // Windows.
    void Signal(int signal);
    // Ends the child at once, and with a group of its own everything in the group.
    void Kill();
    // With a group of its own: ends what is left of the group, also after the child has ended and
    // been waited for (under Wine the system's own services, started in the job by the first
    // process that needs them, are left running). Answers how many it ended where the system
    // says (on Windows), and otherwise 0.
    int KillGroup();

private:
    Process() = default;
    // The system's hold on the child, let go with the Process: on Windows its handle and the job.
    void ReleaseChild();

    // The child: its id natively, its handle on Windows; and how it ended, once it has.
    intptr_t Child = 0;
    std::optional<Ending> Ended;
    // The group of its own: natively the child's id is the group's; on Windows the job.
    bool Group = false;
    Handle Job = kNoHandle;
    // The caller's ends of the pipes of standard input, output and error.
    Handle Pipes[3] = {kNoHandle, kNoHandle, kNoHandle};
};

// A pipe whose two ends no child inherits but through a Request (natively closed on exec and
// numbered clear of the standard descriptors).
struct Pipe {
    Handle Read = kNoHandle;
    Handle Write = kNoHandle;
};
bool MakePipe(Pipe& pipe, std::string* error);

// Windows: a job object for Request::Job; kNoHandle natively or on a failure. A child that must
// see its own job is passed it as well (Request::Passed) and learns it from its arguments.
Handle MakeJob();

// The calling process, a child that leads a group of its own: ends every other process of its
// group (natively its process group, when it leads one; on Windows the job `ownJob`, the
// system's own services left running) and answers how many there were. Natively it returns once
// none of them runs (two seconds at most) and has reaped those that were its own children.
int EndRestOfOwnGroup(Handle ownJob);

// Blocks for some bytes: their count, 0 at the end of the stream or on a failure.
long ReadSome(Handle source, char* buffer, unsigned long size);
// Writes all of `size` bytes: false when the reader is gone or the write fails.
bool WriteAll(Handle target, const char* data, size_t size);
void Close(Handle handle);

} // namespace refhost::spawn
