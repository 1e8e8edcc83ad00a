/*
 * Runs a program built beside the tests and lets a test read its output from a pipe, or share an
 * output file with it. The constructors settle where output and errors go, then hand over to
 * Start, which keeps the process in Child. Reading, waiting and signalling do nothing when Child
 * is null, so a failed start looks like empty output and exit code 0; Started() tells the two
 * apart.
 */
#include "HelperProcess.h"

#include "support/ScratchDir.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace outputtest {

namespace {

using refhost::spawn::Handle;
using refhost::spawn::kNoHandle;
using refhost::spawn::Stream;

// Built beside the tests.
std::string BesideTests(const std::string& program)
{
#ifdef _WIN32
    return testsupport::HostDirectory() + "\\" + program;
#else
    return testsupport::HostDirectory() + "/" + program;
#endif
}

// `path` opened for writing, the start of the file kept: `fresh` makes it anew (empty), otherwise
// it must exist and is written at its end (appended to when `append`).
Handle OpenForWriting(const std::string& path, bool fresh, bool append)
{
#ifdef _WIN32
    const HANDLE file = CreateFileA(path.c_str(), append ? FILE_APPEND_DATA : GENERIC_WRITE,
                                    fresh ? FILE_SHARE_READ | FILE_SHARE_WRITE : FILE_SHARE_READ, nullptr,
                                    fresh ? CREATE_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return kNoHandle;
    if (!fresh)
        SetFilePointer(file, 0, nullptr, FILE_END);
    return Handle(file);
#else
    const int fd = fresh ? open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644)
                         : open(path.c_str(), O_WRONLY | O_CLOEXEC | (append ? O_APPEND : 0));
    // Without O_APPEND the offset starts at 0, and the first write would overwrite the bytes the
    // file already holds.
    if (fd >= 0 && !fresh)
        lseek(fd, 0, SEEK_END);
    return fd < 0 ? kNoHandle : fd;
#endif
}

} // namespace

HelperProcess::HelperProcess(const std::vector<std::string>& args) : Program(OUTPUT_HELPER_NAME)
{
    Start(args, Stream::ToPipe());
}

HelperProcess::HelperProcess(const std::string& program, const std::vector<std::string>& args, bool errorsToPipe)
    : Program(program), ErrorsToPipe(errorsToPipe)
{
    Start(args, Stream::ToPipe());
}

HelperProcess::HelperProcess(const std::string& program, const std::vector<std::string>& args, const ErrorTo& error)
    : Program(program), ErrorPath(error.Path)
{
    Start(args, Stream::ToPipe());
}

HelperProcess::HelperProcess(const std::vector<std::string>& args, const std::string& path, bool append)
    : Program(OUTPUT_HELPER_NAME)
{
    OutputFile = OpenForWriting(path, false, append);
    // When the file cannot be opened nothing is started, and Child stays null as after a failed
    // start.
    if (OutputFile != kNoHandle)
        Start(args, Stream::To(OutputFile));
}

// Reads Program, ErrorPath and ErrorsToPipe, so a constructor must have set them before the call.
// An error file that opens takes precedence over the pipe.
void HelperProcess::Start(const std::vector<std::string>& args, Stream output)
{
    refhost::spawn::Request request;
    request.Program = BesideTests(Program);
    request.Args = args;
    request.Output = output;
    const Handle errorFile = ErrorPath.empty() ? kNoHandle : OpenForWriting(ErrorPath, true, false);
    if (errorFile != kNoHandle)
        request.Error = Stream::To(errorFile);
    else if (ErrorsToPipe)
        request.Error = Stream::AsOutput();
    Child = refhost::spawn::Process::Start(request, nullptr);
    refhost::spawn::Close(errorFile);
}

HelperProcess::~HelperProcess()
{
    // Reset here rather than left to the member's own destructor, which would run only after the
    // file below is closed.
    Child.reset(); // ends a helper still running
    refhost::spawn::Close(OutputFile);
}

std::string HelperProcess::Read(size_t count)
{
    std::string text;
    if (!Child || Child->Output() == kNoHandle)
        return text;
    char buffer[4096];
    while (text.size() < count) {
        // A count of 5000 asks for 4096 bytes first and, if all of them come, for 904 next. A
        // short read just goes round again.
        const size_t want = count - text.size() < sizeof buffer ? count - text.size() : sizeof buffer;
        const long got = refhost::spawn::ReadSome(Child->Output(), buffer, (unsigned long)want);
        // The end of the pipe and a read error both stop the loop, and what was read so far is
        // returned.
        if (got <= 0)
            break;
        text.append(buffer, size_t(got));
    }
    return text;
}

std::vector<uint8_t> HelperProcess::ReadToEnd()
{
    // The largest size_t is never reached, so only the pipe's end or an error stops the reading.
    const std::string text = Read(size_t(-1));
    return std::vector<uint8_t>(text.begin(), text.end());
}

void HelperProcess::CloseReadEnd()
{
    if (Child)
        Child->CloseOutput();
}

bool HelperProcess::WriteToOutputFile(const std::string& text)
{
    return OutputFile != kNoHandle && refhost::spawn::WriteAll(OutputFile, text.data(), text.size());
}

int HelperProcess::Wait()
{
    if (!Child)
        return 0;
    const refhost::spawn::Ending ending = Child->Wait();
    // An ending by signal 9 gives 1009, clear of the exit codes 0 to 255 of a POSIX process.
    return ending.Signal ? 1000 + ending.Signal : int(ending.Status);
}

bool HelperProcess::Running() { return Child && Child->Running(); }

void HelperProcess::Signal(int number)
{
    if (Child)
        Child->Signal(number);
}

} // namespace outputtest
