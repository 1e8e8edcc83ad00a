#include "ChildProcess.h"

namespace refhost::validate {

std::unique_ptr<ChildProcess> ChildProcess::Start(const std::vector<std::string>& args, std::string* error)
{
    std::unique_ptr<ChildProcess> child(new ChildProcess);
    if (!detail::SpawnSelf(args, child->Child, error))
        return nullptr;
    ChildProcess* self = child.get();
    child->ResultsReader = std::thread([self] { self->ReadLines(self->Child.Results, true); });
    child->OutputReader = std::thread([self] { self->ReadLines(self->Child.Output, false); });
    return child;
}

ChildProcess::~ChildProcess()
{
    if (!Finished) {
        Kill();
        Finish();
    }
}

// A reader thread: splits what comes into lines until the stream ends.
void ChildProcess::ReadLines(intptr_t source, bool results)
{
    std::string pending;
    char buffer[4096];
    for (;;) {
        const long got = detail::ReadSome(source, buffer, sizeof buffer);
        if (got <= 0)
            break;
        pending.append(buffer, size_t(got));
        size_t end;
        while ((end = pending.find('\n')) != std::string::npos) {
            std::string line = pending.substr(0, end);
            pending.erase(0, end + 1);
            std::lock_guard<std::mutex> guard(Lock);
            (results ? ResultLines.emplace_back(std::move(line)) : OutputLines.emplace_back(std::move(line)));
            Arrived.notify_all();
        }
        // A child that writes without line ends must not grow this without bound.
        if (!results && pending.size() > 64 * 1024) {
            std::lock_guard<std::mutex> guard(Lock);
            OutputLines.push_back(pending);
            pending.clear();
        }
    }
    std::lock_guard<std::mutex> guard(Lock);
    if (!pending.empty())
        (results ? ResultLines.emplace_back(pending) : OutputLines.emplace_back(pending));
    if (results)
        ResultsClosed = true;
    Arrived.notify_all();
}

ChildProcess::Next ChildProcess::NextLine(std::string& line, std::chrono::milliseconds patience)
{
    std::unique_lock<std::mutex> guard(Lock);
    Arrived.wait_for(guard, patience, [this] { return !ResultLines.empty() || ResultsClosed; });
    if (!ResultLines.empty()) {
        line = std::move(ResultLines.front());
        ResultLines.pop_front();
        return Next::Line;
    }
    return ResultsClosed ? Next::Ended : Next::Silent;
}

std::vector<std::string> ChildProcess::TakeOutput()
{
    std::lock_guard<std::mutex> guard(Lock);
    std::vector<std::string> lines;
    lines.swap(OutputLines);
    return lines;
}

void ChildProcess::Kill()
{
    if (!Finished)
        detail::KillProcess(Child.Process);
}

std::string ChildProcess::Finish()
{
    if (Finished)
        return Ending;
    Ending = detail::WaitProcess(Child.Process);
    Finished = true;
    // The streams end with the process (unless a grandchild holds them: they are closed then).
    if (ResultsReader.joinable())
        ResultsReader.join();
    if (OutputReader.joinable())
        OutputReader.join();
    detail::CloseSource(Child.Results);
    detail::CloseSource(Child.Output);
    return Ending;
}

} // namespace refhost::validate
