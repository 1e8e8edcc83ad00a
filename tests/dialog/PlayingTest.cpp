// The dialog while the host plays: Process on the host's processing thread, the user on the UI
// thread, progress reaching the dialog only as posted messages; and the changes that reopen a
// running stream under the lock.

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "DialogFixture.h"
#include "support/ScratchDir.h"

namespace dialogtest {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr int32_t kBlock = 32;
constexpr int kChannels = 2;

// A raw 16-bit file whose samples tell where they come from: frame f, channel c holds
// f * 2 + c + 1, never 0, so silence and the first frame are both recognisable. In the running
// test's own folder.
std::string WriteRawFile(const std::string& name, int frames)
{
    const std::filesystem::path path = testsupport::RunningTestDir() + name;
    std::vector<int16_t> samples;
    for (int f = 0; f < frames; ++f)
        for (int c = 0; c < kChannels; ++c)
            samples.push_back(int16_t(f * kChannels + c + 1));
    std::FILE* file = std::fopen(path.string().c_str(), "wb");
    if (!file)
        return "";
    std::fwrite(samples.data(), sizeof(int16_t), samples.size(), file);
    std::fclose(file);
    return path.string();
}

class Playing : public DialogFixture {
protected:
    // Integer16 with two channels chosen in the dialog, then the file set as the host sets it.
    void LoadRawFile(int frames)
    {
        Load(HOST_SAMPLES_16BIT, kBlock);
        Path = WriteRawFile("playing.i16", frames);
        ASSERT_FALSE(Path.empty());
        ASSERT_TRUE(Act().ChooseItem(IDC_TYPE_LIST, Integer16));
        ASSERT_TRUE(Act().ChooseItem(IDC_CHANNEL_LIST, kChannels - 1));
        Host->SetText(0, Path);
        ASSERT_STREQ(Effect().FilePath, Path.c_str());
        ASSERT_EQ(Host->PinCount(), kChannels + 1);
    }
    void TearDown() override
    {
        DialogFixture::TearDown();
        if (!Path.empty())
            std::filesystem::remove(Path);
    }
    // Pumps the dialog until `done` holds or a few seconds passed.
    template <class Condition>
    bool PumpUntil(Condition done)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            Act().Pump();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    std::string Path;
};

// What each block delivered, seen from the processing thread at the end of the block.
struct BlockSeen {
    uint8_t Bypass;  // 0 or 1 through the whole block; 2 when it changed during it
    double  First;   // pin 0's first sample
    bool    Silent;  // every sample of every channel pin is 0
};

TEST_F(Playing, UserPausesAndRewindsWhileBlocksRun)
{
    constexpr int kFrames = 400 * kBlock;
    ASSERT_NO_FATAL_FAILURE(LoadRawFile(kFrames));
    PlugIn& effect = Effect();

    std::mutex seenMutex;
    std::vector<BlockSeen> seen;
    std::atomic<int> blocksDone{0};
    refhost::ProcessOptions options;
    // The pause button takes no lock, so a click may land while a block runs: a block counts as
    // paused or playing only when Bypass was the same before it and after it.
    uint8_t bypassBefore = 0;
    options.AfterBlock = [&](int block) {
        const uint8_t bypassAfter = effect.BypassNow();
        BlockSeen s{bypassAfter == bypassBefore ? bypassAfter : uint8_t(2), 0, true};
        bypassBefore = bypassAfter;
        for (int pin = 0; pin < kChannels; ++pin)
            for (double sample : Host->PinSamples<double>(pin))
                s.Silent = s.Silent && sample == 0;
        s.First = Host->PinSamples<double>(0)[0];
        {
            std::lock_guard<std::mutex> guard(seenMutex);
            seen.push_back(s);
        }
        blocksDone = block;
        std::this_thread::sleep_for(std::chrono::milliseconds(3)); // a real-time pace, roughly
        return true;
    };

    Host->Start();
    ASSERT_EQ(effect.Streaming, 1);
    Host->ClearTrace();
    Host->BeginProcessing(350, options);

    // The bar follows the play position without the user doing anything.
    ASSERT_TRUE(PumpUntil([&] { return BarPosition() > 0; }));
    ASSERT_LT(blocksDone.load(), 150) << "the run ended before the user could act";

    ASSERT_TRUE(Act().Click(IDC_PAUSE));
    const int pausedAt = blocksDone;
    ASSERT_TRUE(PumpUntil([&] { return blocksDone >= pausedAt + 20; }));
    ASSERT_TRUE(Act().Click(IDC_PAUSE));
    ASSERT_TRUE(PumpUntil([&] { return blocksDone >= pausedAt + 40; }));
    // The bar shows the position of at most 200 ms ago: wait until it shows one well past the
    // start, so that the rewind has somewhere to go back from.
    ASSERT_TRUE(PumpUntil([&] { return BarPosition() >= 10; }));
    ASSERT_LT(blocksDone.load(), 350) << "the run ended before the user could rewind";
    const int barBeforeRewind = BarPosition();
    const int rewoundAt = blocksDone; // blocks may run while the click is handled
    ASSERT_TRUE(Act().Click(IDC_REWIND));
    // Back at the start: no further on than the blocks run since the click began can have taken it
    // (a bar of hundredths of the file), on a busy machine a few.
    const int barAfterRewind = BarPosition();
    const int blocksSinceRewind = blocksDone - rewoundAt;
    constexpr int kBlocks = kFrames / kBlock;
    EXPECT_LE(barAfterRewind, (blocksSinceRewind * 100 + kBlocks - 1) / kBlocks)
        << blocksSinceRewind << " blocks since the rewind";
    EXPECT_GT(barBeforeRewind, barAfterRewind);

    const refhost::ProcessReport report = Host->WaitProcessing();
    Host->Stop();
    EXPECT_EQ(report.BlocksRun, 350);
    EXPECT_TRUE(report.AllReturnedOne);

    std::lock_guard<std::mutex> guard(seenMutex);
    int pausedBlocks = 0, playingBlocks = 0;
    for (const BlockSeen& s : seen) {
        if (s.Bypass == 2)
            continue; // the click came while the block ran
        if (s.Bypass == 1) {
            ++pausedBlocks;
            EXPECT_TRUE(s.Silent);
        } else {
            ++playingBlocks;
            EXPECT_FALSE(s.Silent);
        }
    }
    EXPECT_GT(pausedBlocks, 0);
    EXPECT_GT(playingBlocks, 0);
    // The rewind took the stream back to its first frame once more, after the click.
    bool restarted = false;
    for (size_t i = size_t(rewoundAt); i < seen.size(); ++i)
        restarted = restarted || seen[i].First == 1.0;
    EXPECT_TRUE(restarted);

    // Process only posts to the dialog: nothing it asked of the host changed anything.
    for (const refhost::TraceEntry& e : Host->Trace()) {
        if (std::string(e.During) == "Process") {
            EXPECT_TRUE(e.Opcode == HOST_GET_SAMPLE_FORMAT || e.Opcode == HOST_NUM_OUTPUTS)
                << refhost::OpcodeName(e.Opcode);
        }
    }
}

// The block buffer was sized for the channel count of the opening: a new count while the host
// runs reopens the stream in the same locked step as the pin change.
TEST_F(Playing, NewChannelCountReopensTheRunningStream)
{
    ASSERT_NO_FATAL_FAILURE(LoadRawFile(64 * kBlock));
    PlugIn& effect = Effect();
    Host->Start();
    ASSERT_EQ(effect.Streaming, 1);
    ASSERT_EQ(effect.Stream.BlockBufferBytes(), size_t(kChannels * 2 * kBlock));
    Host->ProcessBlocks(3);

    // As a host write of parameter 7 runs the handler: the list is disabled while running.
    effect.Dialog.ChannelList.SetCurSel(3);
    Host->ClearTrace();
    effect.Dialog.OnChannelsSelected();

    EXPECT_EQ(effect.Stream.Shape().Channels, 4);
    EXPECT_EQ(effect.Streaming, 1);
    EXPECT_EQ(effect.Stream.BlockBufferBytes(), size_t(4 * 2 * kBlock));
    EXPECT_EQ(Host->PinCount(), 5);
    EXPECT_TRUE(AllUnderLock(HOST_ADD_OUTPUT));
    EXPECT_THAT(Changed(), ElementsAre(7));
    EXPECT_TRUE(NoneUnderLock(HOST_PARAM_CHANGED));

    const refhost::ProcessReport report = Host->ProcessBlocks(4);
    EXPECT_EQ(report.BlocksRun, 4);
    // The reopened stream reads four channels from the start of the file: frame 0 now holds
    // the first four samples.
    EXPECT_EQ(effect.SelChannels, 4);
    const std::vector<double> pin3 = Host->PinSamples<double>(3);
    ASSERT_FALSE(pin3.empty());
    EXPECT_NE(pin3[0], 0.0);

    // The same count again leaves the open stream where it is.
    const int32_t position = Host->GetInt(4);
    effect.Dialog.OnChannelsSelected();
    EXPECT_EQ(Host->GetInt(4), position);
    EXPECT_EQ(effect.Stream.BlockBufferBytes(), size_t(4 * 2 * kBlock));
}

struct RunningChange {
    const char* Name;
    bool ByHost;         // the host's own pin change, else the user's choice of kind
    PinFormat Format;    // for the host
    int Kind;            // for the user
    int32_t BlockLength; // of the reopened stream
};

class RunningPinChange : public Playing, public ::testing::WithParamInterface<RunningChange> {};

TEST_P(RunningPinChange, ReopensTheStreamWithTheNewBlockLength)
{
    const RunningChange& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(LoadRawFile(64 * kBlock));
    PlugIn& effect = Effect();
    Host->Start();
    Host->ProcessBlocks(2);
    Host->ClearTrace();

    if (c.ByHost) {
        PinFormat format = c.Format;
        EXPECT_EQ(Host->PinFormatChanged(&format), 0);
    } else {
        ASSERT_TRUE(Act().ChooseItem(IDC_PIN_KIND, c.Kind));
    }
    EXPECT_TRUE(AllUnderLock(HOST_SET_PIN_FORMAT));
    EXPECT_EQ(Host->TraceOf(HOST_SET_PIN_FORMAT).size(), size_t(kChannels));
    EXPECT_EQ(effect.Streaming, 1);
    EXPECT_EQ(effect.Stream.BlockBufferBytes(), size_t(kChannels * 2 * c.BlockLength));

    const refhost::ProcessReport report = Host->ProcessBlocks(3);
    EXPECT_EQ(report.BlocksRun, 3);
}

PinFormat Vector16Float()
{
    PinFormat format{};
    format.Flags = PIN_VECTOR | PIN_FLOAT32;
    format.Length = 16;
    format.Count = 16;
    return format;
}

INSTANTIATE_TEST_SUITE_P(Changes, RunningPinChange, ::testing::Values(
    RunningChange{"HostVector16", true, Vector16Float(), 0, 16},
    RunningChange{"UserVector", false, PinFormat{}, 1, 16}, // the length field's 16
    RunningChange{"UserScalar", false, PinFormat{}, 0, 1}),
    [](const auto& info) { return std::string(info.param.Name); });

} // namespace
} // namespace dialogtest
