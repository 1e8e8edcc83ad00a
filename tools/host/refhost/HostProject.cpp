// The host's project: saving an instance's pins, the parameter values the host holds and the
// plug-in's chunks, and restoring them into a fresh instance.

#include <algorithm>

#include "HostContext.h"

namespace refhost {

void Instance::SetLoadChunks(std::vector<std::vector<uint8_t>> chunks)
{
    std::lock_guard<std::mutex> guard(RecordMutex);
    ToLoad = std::move(chunks);
    NextLoad = 0;
}

size_t Instance::LoadCursor() const
{
    std::lock_guard<std::mutex> guard(RecordMutex);
    return NextLoad;
}

std::vector<std::vector<uint8_t>> Instance::SavedChunks() const
{
    std::lock_guard<std::mutex> guard(RecordMutex);
    return Saved;
}

void Instance::ClearSavedChunks()
{
    std::lock_guard<std::mutex> guard(RecordMutex);
    Saved.clear();
}

std::vector<HeldValue> Instance::HeldValues() const
{
    std::lock_guard<std::mutex> guard(RecordMutex);
    return Held;
}

// Any thread: the chunks of this save are its own, whatever other threads save meanwhile.
Project Instance::SaveProject()
{
    std::vector<std::vector<uint8_t>> chunks;
    {
        detail::CurrentCall& current = detail::ThisThread();
        auto* const previous = current.SaveSink;
        current.SaveSink = &chunks;
        SaveSettings();
        current.SaveSink = previous;
    }

    Project project;
    project.BlockLength = BlockLengthAnswer.load();
    project.SampleFormat = SampleFormatAnswer.load();
    {
        const auto guard = TakeHostLock();
        for (const Pin& pin : Pins) {
            PinFormat format = pin.Format;
            format.Buffer = nullptr;
            project.Pins.push_back(format);
        }
    }
    // The host holds the value of every registered parameter, as the plug-in answers it now.
    std::vector<std::pair<int32_t, int32_t>> registered; // id, value type
    std::vector<int32_t> sizes;
    {
        std::lock_guard<std::mutex> guard(RecordMutex);
        for (const ParamCopy& param : Registered) {
            registered.emplace_back(param.Id, param.ValueType);
            sizes.push_back(param.ValueSize);
        }
    }
    for (size_t i = 0; i < registered.size(); ++i) {
        // The host's buffer is always large enough for any value form; only the declared size
        // is kept (a pin format is kept whole, whatever this target's record size is).
        std::vector<uint8_t> buffer(1024 + sizeof(PinFormat), 0);
        GetParameter(registered[i].first, buffer.data());
        const size_t keep = registered[i].second == PARAM_PIN_FORMAT
                                ? sizeof(PinFormat)
                                : size_t(std::clamp<int32_t>(sizes[i], 0, 1024));
        buffer.resize(keep);
        project.Values.push_back(HeldValue{registered[i].first, std::move(buffer)});
    }
    project.Chunks = chunks;
    std::lock_guard<std::mutex> guard(RecordMutex);
    Saved = chunks;
    Held = project.Values;
    return project;
}

// Any thread: LoadSettings reads this project's chunks, whatever other threads restore meanwhile.
void Instance::RestoreProject(const Project& project)
{
    if (project.BlockLength > 0)
        BlockLengthAnswer = project.BlockLength;
    SampleFormatAnswer = project.SampleFormat;
    if (!project.Pins.empty())
        SetPins(project.Pins);
    {
        std::lock_guard<std::mutex> guard(RecordMutex);
        Held = project.Values;
    }
    detail::CurrentCall& current = detail::ThisThread();
    const auto* const previousSource = current.LoadSource;
    const size_t previousNext = current.LoadNext;
    current.LoadSource = &project.Chunks;
    current.LoadNext = 0;
    LoadSettings();
    const size_t consumed = current.LoadNext;
    current.LoadSource = previousSource;
    current.LoadNext = previousNext;
    // What the restore read, for a look afterwards (LoadCursor).
    std::lock_guard<std::mutex> guard(RecordMutex);
    ToLoad = project.Chunks;
    NextLoad = consumed;
}

bool Instance::SaveProjectFile(const std::string& path, std::string* error)
{
    return WriteProjectFile(path, SaveProject(), error);
}

bool Instance::LoadProjectFile(const std::string& path, std::string* error)
{
    Project project;
    if (!ReadProjectFile(path, project, error))
        return false;
    RestoreProject(project);
    return true;
}

} // namespace refhost
