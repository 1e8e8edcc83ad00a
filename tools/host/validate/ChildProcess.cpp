#include "ChildProcess.h"

namespace refhost::validate {

namespace {

// A reader thread: splits what comes into lines until the stream ends.
void ReadLines(std::shared_ptr<ChildProcess::Streams> lines, spawn::Handle source, bool results)
{
    std::string pending;
    char buffer[4096];
    auto keep = [&](std::string line) {
        std::lock_guard<std::mutex> guard(lines->Lock);
        if (results)
            lines->ResultLines.push_back(std::move(line));
        else
            lines->OutputLines.push_back(std::move(line));
        lines->Arrived.notify_all();
    };
    for (;;) {
        const long got = spawn::ReadSome(source, buffer, sizeof buffer);
        if (got <= 0)
            break;
        pending.append(buffer, size_t(got));
        size_t end;
        while ((end = pending.find('\n')) != std::string::npos) {
            // Output keeps its line end, so what the module wrote is counted byte for byte.
            keep(pending.substr(0, results ? end : end + 1));
            pending.erase(0, end + 1);
        }
        // A child that writes without line ends must not grow this without bound.
        if (!results && pending.size() > 64 * 1024) {
            keep(pending);
            pending.clear();
        }
    }
    if (!pending.empty())
        keep(pending);
    spawn::Close(source);
    std::lock_guard<std::mutex> guard(lines->Lock);
    if (results)
        lines->ResultsClosed = true;
    else
        lines->OutputClosed = true;
    --lines->Open;
    lines->Arrived.notify_all();
}

} // namespace

std::unique_ptr<ChildProcess> ChildProcess::Start(const std::vector<std::string>& args, std::string* error)
{
    const std::string executable = detail::RunningExecutable();
    if (executable.empty()) {
        if (error)
            *error = "cannot find the running executable";
        return nullptr;
    }
    spawn::Pipe results;
    if (!spawn::MakePipe(results, error))
        return nullptr;
    spawn::Request request;
    request.Program = executable;
    request.Args = args;
    request.Output = spawn::Stream::ToPipe();
    request.Error = spawn::Stream::AsOutput();
    request.OwnGroup = true;
    detail::GiveChannel(request, results.Write);
    std::unique_ptr<ChildProcess> child(new ChildProcess);
    child->Child = spawn::Process::Start(request, error);
    spawn::Close(results.Write);
    if (!child->Child) {
        spawn::Close(results.Read);
        return nullptr;
    }
    std::thread(ReadLines, child->Lines, results.Read, true).detach();
    std::thread(ReadLines, child->Lines, child->Child->TakeOutput(), false).detach();
    return child;
}

ChildProcess::~ChildProcess()
{
    if (!Finished) {
        Kill();
        Finish();
    }
}

ChildProcess::Next ChildProcess::NextLine(std::string& line, std::chrono::milliseconds patience)
{
    std::unique_lock<std::mutex> guard(Lines->Lock);
    Lines->Arrived.wait_for(guard, patience, [this] { return !Lines->ResultLines.empty() || Lines->ResultsClosed; });
    if (!Lines->ResultLines.empty()) {
        line = std::move(Lines->ResultLines.front());
        Lines->ResultLines.pop_front();
        return Next::Line;
    }
    return Lines->ResultsClosed ? Next::Ended : Next::Silent;
}

std::vector<std::string> ChildProcess::TakeOutput()
{
    std::lock_guard<std::mutex> guard(Lines->Lock);
    std::vector<std::string> taken;
    taken.swap(Lines->OutputLines);
    return taken;
}

bool ChildProcess::OutputEnded()
{
    std::lock_guard<std::mutex> guard(Lines->Lock);
    return Lines->OutputClosed && Lines->OutputLines.empty();
}

void ChildProcess::Kill()
{
    if (!Finished)
        Child->Kill();
}

std::string ChildProcess::Finish()
{
    if (Finished)
        return Ending;
    const spawn::Ending ended = Child->Wait();
    // Whatever is left of its group ends with it.
    Child->KillGroup();
    Ending = detail::DescribeEnding(ended);
    Finished = true;
    // The streams end with the process, unless a process it started holds them: the last of the
    // output is waited for a little, never for good.
    std::unique_lock<std::mutex> guard(Lines->Lock);
    Lines->Arrived.wait_for(guard, std::chrono::seconds(2), [this] { return Lines->Open == 0; });
    return Ending;
}

} // namespace refhost::validate
