// Arbitrary bytes as a sample file of each type and under each extension, opened as a host does
// it, through the parameters (type 6, channels 7, then the name through 0 or the directory
// through 8), and played: Start, 64 blocks with the input's pin format, block length, loop,
// pause and seeks (parameters 9 and 4) between them, Stop. The file lies in this process's
// scratch directory and is removed after each input, so the next input cannot find it.

#include <unistd.h>

#include <algorithm>
#include <set>
#include <string>

#include "SampleFileInput.h"
#include "support/HostedEffect.h"
#include "support/Narration.h"
#include "support/PinChoice.h"
#include "support/Scratch.h"

using namespace samplefile;

namespace {

constexpr char kBaseName[] = "sample";
constexpr int kRestartBlock = kBlocks / 2;

void NameFile(refhost::Instance& host, Naming naming, const std::string& directory, const std::string& name)
{
    fuzzsupport::Say("naming %s in %s, way %d", name.c_str(), directory.c_str(), int(naming));
    switch (naming) {
    case Naming::FullPath:
        host.SetText(0, directory + "/" + name);
        break;
    case Naming::DirectoryThenName:
        host.SetText(8, directory + "/");
        host.SetText(0, name);
        break;
    case Naming::DirectoryThenStem:
        host.SetText(8, directory + "/");
        host.SetText(0, kBaseName);
        break;
    case Naming::FullPathAsDirectory:
    case Naming::Count:
        host.SetText(8, directory + "/" + name);
        break;
    }
}

void ApplyPins(refhost::Instance& host, const Plan& plan)
{
    PinFormat format = fuzzsupport::PinFormatFrom(plan.PinChoice, plan.PinCount);
    fuzzsupport::Say("pin format flags %#x count %d, route %d", unsigned(format.Flags), int(format.Count), int(plan.Pins));
    switch (plan.Pins) {
    case PinRoute::None:
    case PinRoute::Count:
        break;
    case PinRoute::Parameter5:
        host.SetPinFormatParam(format);
        break;
    case PinRoute::PinFormatChanged:
        host.PinFormatChanged(&format);
        break;
    case PinRoute::HostAllPins:
        for (int32_t pin = 0; pin + 1 < host.PinCount(); ++pin)
            host.SetPinFormatByHost(pin, format);
        break;
    case PinRoute::HostPinZero:
        if (host.PinCount() > 1)
            host.SetPinFormatByHost(0, format);
        break;
    }
    fuzzsupport::SayPins(host);
}

void Apply(refhost::Instance& host, const Event& event)
{
    fuzzsupport::Say("before block %d: event %d, value %d", int(event.Block), int(event.Kind), int(event.Value));
    switch (event.Kind) {
    case EventKind::SeekPercent:
        host.SetInt(9, event.Value);
        break;
    case EventKind::SeekBlock:
        host.SetInt(4, event.Value);
        break;
    case EventKind::Loop:
        host.SetByte(1, uint8_t(event.Value & 1));
        break;
    case EventKind::Pause:
        host.SetByte(3, uint8_t(event.Value & 1));
        break;
    case EventKind::ReadBack:
        host.GetByte(2);
        host.GetInt(4);
        host.GetInt(9);
        host.GetText(10);
        host.GetDouble(-3);
        break;
    case EventKind::Gain:
    case EventKind::Count:
        host.SetDouble(-2, event.Value / 256.0);
        break;
    }
}

void Play(const Plan& plan, const std::string& directory, const std::string& name)
{
    fuzzsupport::HostedEffect effect(
        fuzzsupport::FuzzSettings(int32_t(plan.BlockLengthLessOne) + 1, kSampleFormats[plan.SampleFormat]));
    refhost::Instance& host = effect.Host();
    const uint8_t on = plan.Switches;

    if (on & kProgressOff)
        host.SetInt(512, 0);
    if (on & kStartFirst)
        host.Start();
    fuzzsupport::Say("switches %#x, block length %d, device samples %d; type %d, channel item %d",
                     unsigned(on), int(plan.BlockLengthLessOne) + 1, int(kSampleFormats[plan.SampleFormat]),
                     int(plan.Type), int(plan.ChannelIndex));
    host.SetInt(6, plan.Type);
    host.SetInt(7, plan.ChannelIndex);
    fuzzsupport::SayPins(host);
    NameFile(host, plan.Name, directory, name);
    fuzzsupport::SayPins(host);
    if (!(on & kPinsRunning))
        ApplyPins(host, plan);
    if (on & kLoop)
        host.SetByte(1, 1);
    if (on & kAdjust)
        host.SetByte(64, 1);
    if (on & kMeter)
        host.SetInt(-1, 1);
    if (on & kPaused)
        host.SetByte(3, 1);
    if (!host.Running())
        host.Start();
    if (on & kPinsRunning)
        ApplyPins(host, plan);

    // The blocks run in stretches between the places where the host acts.
    std::vector<Event> events = plan.Events;
    std::stable_sort(events.begin(), events.end(), [](const Event& a, const Event& b) { return a.Block < b.Block; });
    std::set<int> stops = {kBlocks};
    for (const Event& event : events)
        stops.insert(event.Block);
    if (on & kRestart)
        stops.insert(kRestartBlock);

    size_t next = 0;
    int block = 0;
    for (int stop : stops) {
        if (stop > block) {
            fuzzsupport::Say("blocks %d to %d", block, stop - 1);
            effect.RunBlocks(stop - block);
            block = stop;
        }
        if (block == kRestartBlock && (on & kRestart)) {
            host.Stop();
            host.Start();
        }
        for (; next < events.size() && events[next].Block == block; ++next)
            Apply(host, events[next]);
    }
    host.Stop();
    effect.Finish();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const Plan plan = Read(data, size);
    const std::string& directory = fuzzsupport::ProcessDirectory();
    const std::string name = std::string(kBaseName) + kExtensions[plan.Extension];
    const std::string path = directory + "/" + name;
    if (!fuzzsupport::WriteScratchFile(path, plan.File))
        return 0;
    Play(plan, directory, name);
    unlink(path.c_str());
    return 0;
}
