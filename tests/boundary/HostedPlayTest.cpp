// The loaded module playing a file under the reference host: every pin format filled within its
// Count, progress reaching the dialog across threads, and a project saved to a file and loaded
// into a fresh instance.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "ReferenceHost.h"
#include "platform/Messages.h"
#include "platform/Window.h"
#include "stream/FileType.h"

using ::testing::IsEmpty;
using refhost::Instance;
using refhost::Module;

namespace {

// Must equal the id the dialog gives its position bar; otherwise GetDlgItem finds nothing and the
// progress test stops at its null check.
constexpr int kPositionBar = 8003;

// A raw 16-bit file beside the test, `frames` frames of `channels` channels; removed afterwards.
class RawFile {
public:
    RawFile(const std::string& name, int channels, int frames) : Path(std::filesystem::absolute(name).string())
    {
        std::vector<int16_t> data(size_t(channels) * size_t(frames));
        // Samples are interleaved, so frame f of channel c holds (channels * f + c) * 11. The
        // largest file here has 2000 samples and ends at 21989, so no value wraps in 16 bits.
        for (size_t i = 0; i < data.size(); ++i)
            data[i] = int16_t(i * 11);
        std::FILE* file = std::fopen(Path.c_str(), "wb");
        std::fwrite(data.data(), sizeof(int16_t), data.size(), file);
        std::fclose(file);
    }
    // Each test declares its RawFile before the instance that plays it, so the instance is
    // destroyed first and the file is removed after it.
    ~RawFile() { std::remove(Path.c_str()); }
    std::string Path;
};

// Prepares an instance but does not start it; the caller calls Start. The file has no header, so
// the sample type and channel count are set as parameters before the path is given.
std::unique_ptr<Instance> Playing(Module& module, const std::string& path, int channels, int32_t blockLength)
{
    refhost::Settings settings;
    settings.BlockLength = blockLength;
    auto host = Instance::Create(module, settings);
    host->RegisterParameters();
    host->SetInt(6, Integer16);
    // Parameter 7 is a zero-based list item: two channels are item 1.
    host->SetInt(7, channels - 1);
    host->SetText(0, path);
    return host;
}

TEST(HostedPlay, EveryPinFormatIsFilledWithinItsCount)
{
    RawFile file("hosted-formats.i16", 2, 1000);
    auto module = Module::Load(Module::DefaultPath());
    ASSERT_TRUE(module);
    const uint32_t formats[] = {
        PIN_PLAY_BUFFER,
        PIN_VECTOR | PIN_INT8, PIN_VECTOR | PIN_INT16, PIN_VECTOR | PIN_INT32, PIN_VECTOR | PIN_FLOAT32, PIN_VECTOR | PIN_FLOAT64,
        PIN_SCALAR | PIN_INT16, PIN_SCALAR | PIN_FLOAT64,
    };
    for (uint32_t flags : formats) {
        SCOPED_TRACE("flags " + std::to_string(flags));
        // A new instance for each format, so no pin record or violation carries over from the
        // previous one.
        auto host = Playing(*module, file.Path, 2, 300);
        ASSERT_EQ(host->PinCount(), 3);
        PinFormat format{};
        format.Flags = flags;
        // At 300 elements a block, six blocks ask for 1800 frames of a 1000-frame file, so the end
        // falls inside the fourth block.
        format.Length = format.Count = (flags & PIN_SCALAR) ? 1 : 300;
        host->SetPinFormatParam(format);
        ASSERT_EQ(host->PinRecord(1).Flags, flags);
        host->Start();
        // Past the end of the file and on: the guards after every buffer are checked per block.
        const refhost::ProcessReport report = host->ProcessBlocks(6);
        // Stopped before the checks, so that a violation made while stopping is reported too.
        host->Stop();
        EXPECT_EQ(report.BlocksRun, 6);
        EXPECT_TRUE(report.AllReturnedOne);
        EXPECT_THAT(host->Violations(), IsEmpty());
    }
}

TEST(HostedPlay, ProgressPostedByTheProcessingThreadMovesTheDialogsBar)
{
    RawFile file("hosted-progress.i16", 1, 1000);
    auto module = Module::Load(Module::DefaultPath());
    ASSERT_TRUE(module);
    auto host = Playing(*module, file.Path, 1, 100);
    void* bar = platform::GetDlgItem(host->DialogWindow(), kPositionBar);
    ASSERT_NE(bar, nullptr);
    host->Start();
    // Five blocks of 100 frames reach the middle of the 1000-frame file, so a bar still at 0 means
    // that no progress arrived.
    host->ProcessBlocks(5);
    EXPECT_GT(platform::SendMessage(bar, platform::msg::PbmGetPos), 0);
    host->Stop();
    EXPECT_THAT(host->Violations(), IsEmpty());
}

TEST(HostedPlay, AProjectFileRestoresPinsAndSettingsIntoAFreshInstance)
{
    RawFile file("hosted-project.i16", 3, 600);
    const std::string project = std::filesystem::absolute("hosted-project.tsproj").string();
    auto module = Module::Load(Module::DefaultPath());
    ASSERT_TRUE(module);
    {
        // This instance is gone by the end of the block, so what the fresh one knows below comes
        // from the project file.
        auto host = Playing(*module, file.Path, 3, 200);
        host->SetByte(1, 1); // Loop
        // Three channel pins and the status pin.
        ASSERT_EQ(host->PinCount(), 4);
        std::string error;
        ASSERT_TRUE(host->SaveProjectFile(project, &error)) << error;
        EXPECT_THAT(host->Violations(), IsEmpty());
    }

    refhost::Project saved;
    ASSERT_TRUE(refhost::ReadProjectFile(project, saved));
    ASSERT_EQ(saved.Chunks.size(), 3u);
    EXPECT_EQ(saved.Chunks[1].size(), 1024u);
    EXPECT_EQ(saved.Pins.size(), 4u);

    // Created without settings of its own: the block length of 200 expected below is the one saved
    // with the project.
    auto fresh = Instance::Create(*module);
    fresh->RegisterParameters();
    std::string error;
    ASSERT_TRUE(fresh->LoadProjectFile(project, &error)) << error;
    std::remove(project.c_str());
    // Equals the number of chunks saved, so the fresh instance has asked for all three.
    EXPECT_EQ(fresh->LoadCursor(), 3u);
    EXPECT_EQ(fresh->PinCount(), 4);
    EXPECT_EQ(fresh->BlockLength(), 200);
    EXPECT_EQ(fresh->GetByte(1), 1);
    EXPECT_EQ(fresh->GetInt(6), Integer16);
    EXPECT_EQ(fresh->GetInt(7), 2);
    EXPECT_EQ(fresh->GetText(10), "FILE OPENED");
    // Playing set the full path, but reading parameter 0 gives the file name alone.
    EXPECT_EQ(fresh->GetText(0), std::filesystem::path(file.Path).filename().string());
    // The restored instance plays the file on the restored pins.
    fresh->Start();
    fresh->ProcessBlocks(1);
    fresh->Stop();
    const std::vector<double> channel1 = fresh->PinSamples<double>(1);
    ASSERT_EQ(channel1.size(), 200u);
    // Frame 1 of channel 1 is sample 3 * 1 + 1 = 4, so 44 is expected. The neighbouring channel 0
    // would give 33 and frame 0 would give 11, so a mix-up of either shows.
    EXPECT_EQ(channel1[1], double(int16_t((3 * 1 + 1) * 11)));
    EXPECT_THAT(fresh->Violations(), IsEmpty());
}

} // namespace
