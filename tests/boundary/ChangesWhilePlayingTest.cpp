// A file chosen while blocks play, on a disk whose every read stalls: the old file plays on while
// the new one is opened, and every block is the old file's or the new one's, never silence for
// the change and never a mix of the two. Blocks run on the host's processing thread under its
// lock while the change runs on this thread.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/Window.h"

#include "host/PlugIn.h"
#include "platform/TestHooks.h"
#include "support/InProcessModule.h"
#include "support/ScratchDir.h"
#include "support/WavBuilder.h"

using ::testing::IsEmpty;
using refhost::Instance;

namespace {

constexpr int32_t kBlock = 64;
// Small enough that the opening reads the whole file into memory: playing it, looping, never
// waits for the disk, and every read the test stalls is the change's own.
constexpr size_t kFrames = 20000;

// A stereo WAV file whose every sample is `value`: a looping block that completes itself from the
// start of the data holds one value too.
void WriteConstant(const std::string& path, int16_t value)
{
    testsupport::WriteBytes(path, testsupport::SimpleWav(2, 48000, std::vector<int16_t>(kFrames * 2, value)));
}

TEST(ChangesWhilePlaying, TheOldFilePlaysUntilTheNewOneIsInstalled)
{
    const testsupport::ScratchDir dir;
    const std::string oldFile = dir.File("old.wav"), newFile = dir.File("new.wav");
    WriteConstant(oldFile, 1000);
    WriteConstant(newFile, 2000);

    auto module = InProcessModule();
    refhost::Settings settings;
    settings.BlockLength = kBlock;
    settings.TraceProcessCallbacks = false; // a long run's trace would not fit a 32-bit process
    auto host = Instance::Create(*module, settings);
    ASSERT_TRUE(host);
    host->RegisterParameters();
    host->SetByte(1, 1); // loop
    host->SetText(0, oldFile);
    host->Start();
    PlugIn& plugIn = AsPlugIn(*host);
    ASSERT_EQ(plugIn.Streaming, 1);

    // Blocks run until the new file has played for a while after the change returned. Each block
    // is looked at as it ends: whether pin 0 holds one value, which, and where the value changed.
    std::atomic<int> phase{0}; // 0 before the change, 1 during, 2 after
    std::atomic<int> blocks{0}, blocksDuringChange{0}, blocksAfterChange{0};
    int mixed = -1, foreign = -1, switches = 0; // the first block that was no one file's
    double first = -1, last = -1;
    refhost::ProcessOptions options;
    options.CheckEveryBlock = false;
    options.AfterBlock = [&](int) {
        const int index = blocks.load();
        const double* pin = reinterpret_cast<const double*>(host->PinBuffer(0));
        bool whole = true;
        for (int32_t i = 1; i < kBlock; ++i)
            whole = whole && pin[i] == pin[0];
        if (!whole && mixed < 0)
            mixed = index;
        if (pin[0] != 1000 && pin[0] != 2000 && foreign < 0)
            foreign = index;
        if (index == 0)
            first = pin[0];
        else if (pin[0] != last)
            ++switches;
        last = pin[0];
        blocks.store(index + 1);
        if (phase.load() == 1)
            blocksDuringChange.fetch_add(1);
        if (phase.load() == 2)
            blocksAfterChange.fetch_add(1);
        return blocksAfterChange.load() < 200;
    };
    host->BeginProcessing(1 << 30, options);
    while (blocks.load() < 50 && host->Processing())
        platform::PumpMessages();

    // Every read of the new file's opening stalls; the old file is all in memory.
    platform::testhooks::FileReadFaults faults;
    faults.StallEvery = 1;
    faults.StallMs = 100;
    platform::testhooks::SetFileReadFaults(faults);
    phase = 1;
    host->SetText(0, newFile);
    phase = 2;
    platform::testhooks::SetFileReadFaults({});
    host->WaitProcessing();
    host->Stop();

    ASSERT_GT(blocksAfterChange.load(), 0);
    // The lock was free while the new file was opened: the old one played meanwhile.
    EXPECT_GT(blocksDuringChange.load(), 0);
    EXPECT_EQ(mixed, -1) << "the first block that held two values";
    EXPECT_EQ(foreign, -1) << "the first block that was neither file's (silence, say)";
    EXPECT_EQ(first, 1000);
    EXPECT_EQ(last, 2000);
    EXPECT_EQ(switches, 1);
    EXPECT_EQ(plugIn.ProcessFileReads(), 0u) << "every block came from memory";
    EXPECT_THAT(host->Violations(), IsEmpty());
}

} // namespace
