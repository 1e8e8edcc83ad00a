// Arbitrary bytes as the three settings chunks, restored into a fresh effect the way a host
// loads a project (its pins first, then LoadSettings), then played: Start, blocks, Stop. The
// paths the chunks name are hostile too; the seeds name the scratch directory's sample files,
// absolute and relative to the host program. A second restore may come while the first file
// plays.

#include "SettingsInput.h"
#include "support/HostedEffect.h"
#include "support/Narration.h"
#include "support/PinChoice.h"

using namespace settings;

namespace {

// Only the first set of chunks goes in here; the second reaches the host through SetLoadChunks in
// Play. With RestoredPins 0 the pin list stays empty. With 3 it gets two equal channel pins and
// then the status pin, which must come last.
refhost::Project ProjectFor(const Plan& plan, int32_t blockLength, int32_t sampleFormat)
{
    refhost::Project project;
    project.BlockLength = blockLength;
    project.SampleFormat = sampleFormat;
    if (plan.RestoredPins > 0) {
        const PinFormat channel = fuzzsupport::PinFormatFrom(plan.PinChoice, plan.PinCount);
        project.Pins.assign(size_t(plan.RestoredPins - 1), channel);
        project.Pins.push_back(fuzzsupport::StatusPinFormat());
    }
    project.Chunks = plan.First.AsHostHolds();
    return project;
}

void SayChunks(const char* which, const Chunks& chunks)
{
    if (!fuzzsupport::Narrating())
        return;
    // The path in the block need not have a terminating zero, so the length is capped at
    // kPathBytes.
    const std::string path(reinterpret_cast<const char*>(chunks.Block.data()),
                           strnlen(reinterpret_cast<const char*>(chunks.Block.data()), kPathBytes));
    fuzzsupport::Say("%s restore: path \"%s\", adjust %d, type item %d, channel item %d, loop %d", which, path.c_str(),
                     int(chunks.Block[offsetof(SettingsBlock, AdjustBits)]), int(chunks.Block[offsetof(SettingsBlock, TypeIndex)]),
                     int(chunks.Block[offsetof(SettingsBlock, ChannelIndex)]), int(chunks.Loop[0]));
}

void Play(const Plan& plan)
{
    // Read keeps the stored value below 4096, so the length is 1 to 4096. It also reduces
    // SampleFormat modulo 3, which keeps the table index below in range.
    const int32_t blockLength = int32_t(plan.BlockLengthLessOne) + 1;
    const int32_t sampleFormat = kSampleFormats[plan.SampleFormat];
    const uint8_t on = plan.Switches;
    refhost::Settings hostSettings = fuzzsupport::FuzzSettings(blockLength, sampleFormat);
    hostSettings.AcceptPinChanges = !(on & kHostKeepsPins);
    // The parameters are registered either through this argument or by the RegisterParameters call
    // after the restore, depending on the one switch.
    fuzzsupport::HostedEffect effect(hostSettings, !(on & kRegisterAfter));
    refhost::Instance& host = effect.Host();
    fuzzsupport::Say("switches %#x, block length %d, device samples %d, restored pins %d", unsigned(on), int(blockLength),
                     int(sampleFormat), int(plan.RestoredPins));

    SayChunks("first", plan.First);
    host.RestoreProject(ProjectFor(plan, blockLength, sampleFormat));
    fuzzsupport::SayPins(host);
    if (on & kRegisterAfter)
        host.RegisterParameters();
    if (on & kSaveAfter)
        host.SaveSettings();
    if (on & kPinFormatAfter) {
        PinFormat format = fuzzsupport::PinFormatFrom(plan.PinChoice, plan.PinCount);
        host.PinFormatChanged(&format);
        fuzzsupport::SayPins(host);
    }
    if (on & kMeter)
        host.SetInt(-1, 1);

    host.Start();
    const int blocks = int(plan.BlocksLessOne) + 1;
    if (on & kRestoreWhilePlaying) {
        // The halves always add up to the planned count: 15 blocks run as 7 and 8. A single block
        // gives 0 and 1, so the second restore then comes after Start but before any block.
        const int first = blocks / 2;
        effect.RunBlocks(first);
        const Chunks& again = plan.Second ? *plan.Second : plan.First;
        SayChunks("second", again);
        // The new chunks must be in the host before LoadSettings is called. Unlike the first
        // restore, this one hands over no pins, so the effect meets the new settings with the pins
        // it has at that moment.
        host.SetLoadChunks(again.AsHostHolds());
        host.LoadSettings();
        fuzzsupport::SayPins(host);
        effect.RunBlocks(blocks - first);
    } else {
        effect.RunBlocks(blocks);
    }
    if (on & kSaveAfter)
        host.SaveSettings();
    host.Stop();
    effect.Finish();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Play(Read(data, size));
    return 0;
}
