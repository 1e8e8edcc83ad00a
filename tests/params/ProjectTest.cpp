// The project round trip through the reference host's project file: saved by one host, loaded
// into a new instance in a new host, and loaded again after the host moved with its samples.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "EffectHarness.h"
#include "SampleFiles.h"
#include "platform/Path.h"
#include "resource.h"

namespace paramtest {
namespace {

using ::testing::IsEmpty;

const std::string kSep(1, platform::kPathSeparator);

struct Saved {
    std::string FilePath;
    int32_t SelType, Channels, Pins;
    uint8_t Loop, AdjustBits;
    PinFormat Pin0;
    intptr_t PinKind;
};

Saved Look(Harness& h)
{
    PlugIn& e = h.Effect();
    return {e.FilePath, e.SelType, e.Dialog.ChannelList.GetCurSel() + 1, h.ChannelPins(), e.Loop, e.AdjustBits,
            h.Host->PinRecord(0), e.Dialog.PinKindList.GetItemData(e.Dialog.PinKindList.GetCurSel())};
}

TEST(Project, ANewHostRestoresTheFileTypeChannelsPinsLoopAndAdjustment)
{
    struct Case {
        const char* What;
        int32_t HostWidth;
        int32_t Type;
        const char* Name;
        int32_t ChannelIndex; // for raw files
        PinFormat Pins;
        uint8_t Adjust;
    };
    const Case cases[] = {
        {"raw, play buffer, adjusted", HOST_SAMPLES_32BIT, Integer16, "take.i16", 2, MakePinFormat(PIN_PLAY_BUFFER, 512), 1},
        {"wav, float vectors", HOST_SAMPLES_16BIT, Wave16, "take.wav", 0, MakePinFormat(PIN_VECTOR | PIN_FLOAT32, 32), 0},
    };
    for (const Case& c : cases) {
        ScratchDir dir;
        const std::string sample = dir.File(c.Name);
        if (c.Type == Wave16)
            WriteWav(sample, 2, 400);
        else
            WriteRaw(sample, 4000);
        const std::string project = dir.File("project.tsp");

        Saved before;
        {
            refhost::Settings settings;
            settings.SampleFormat = c.HostWidth;
            settings.BlockLength = 512;
            Harness a(settings);
            a.Host->SetInt(6, c.Type);
            if (c.Type != Wave16)
                a.Host->SetInt(7, c.ChannelIndex);
            a.Host->SetText(0, sample);
            a.Host->SetPinFormatParam(c.Pins);
            a.Host->SetByte(1, 1);
            a.Host->SetByte(64, c.Adjust);
            before = Look(a);
            ASSERT_EQ(before.FilePath, sample) << c.What;
            std::string error;
            ASSERT_TRUE(a.Host->SaveProjectFile(project, &error)) << error;
        }

        Harness b;
        std::string error;
        ASSERT_TRUE(b.Host->LoadProjectFile(project, &error)) << error;
        const Saved after = Look(b);
        EXPECT_EQ(after.FilePath, before.FilePath) << c.What;
        EXPECT_EQ(after.SelType, c.Type) << c.What;
        // The restore takes a WAV file's channel count from its header into the list too.
        EXPECT_EQ(after.Pins, before.Pins) << c.What;
        EXPECT_EQ(after.Channels, after.Pins) << c.What;
        EXPECT_EQ(after.Pin0.Flags, c.Pins.Flags) << c.What;
        EXPECT_EQ(after.Pin0.Count, c.Pins.Count) << c.What;
        EXPECT_EQ(after.PinKind, before.PinKind) << c.What;
        EXPECT_EQ(after.Loop, 1) << c.What;
        EXPECT_EQ(b.LoopCheck(), 1) << c.What;
        EXPECT_EQ(after.AdjustBits, c.Adjust) << c.What;
        EXPECT_EQ(b.FileTitle(), c.Name) << c.What;
        EXPECT_EQ(b.Host->GetText(10), "FILE OPENED") << c.What;
        b.Host->Start();
        EXPECT_EQ(b.Effect().Streaming, 1) << c.What << ": the restored file plays";
        b.Host->ProcessBlocks(2);
        b.Host->Stop();
        EXPECT_THAT(b.Host->Violations(), IsEmpty()) << c.What;
    }
}

// Runs the small host program with its arguments and reads back its report.
std::map<std::string, std::string> RunHostProgram(const std::string& program, const std::string& arguments,
                                                  const std::string& report)
{
    const std::string command = program + " " + arguments + " " + report;
    const int status = std::system(command.c_str());
    EXPECT_EQ(status, 0) << command;
    std::map<std::string, std::string> values;
    std::ifstream in(report);
    for (std::string line; std::getline(in, line);) {
        const size_t equals = line.find('=');
        if (equals != std::string::npos)
            values[line.substr(0, equals)] = line.substr(equals + 1);
    }
    return values;
}

// The host program's path is asked for with 260 characters of room: one of exactly 260 fits and
// gives its directory; one of 261 does not, and a cut text would name another directory. Here a
// program really lies there; Windows runs no program from a path that long, and the unit test of
// the rule stands in for it there.
#if !defined(_WIN32)
TEST(Project, AHostPathOfExactly260CharactersFitsItsBuffer)
{
    namespace fs = std::filesystem;
    ScratchDir root;
    const std::string program = PARAMS_PROJECT_HOST;
    for (const size_t pathLength : {size_t(260), size_t(261)}) {
        SCOPED_TRACE(pathLength);
        // Nested folders of at most 100 characters each, until the program's path has the length.
        fs::path folder = fs::path(root.Path()) / ("len" + std::to_string(pathLength));
        const size_t fixed = folder.string().size() + 1 + program.size();
        ASSERT_LT(fixed + 2, pathLength);
        size_t missing = pathLength - fixed; // each folder adds its name and a separator
        while (missing > 0) {
            size_t name = missing - 1;
            if (name > 100)
                name = std::min<size_t>(100, missing - 3); // leaves room for a last folder
            folder /= std::string(name, 'd');
            missing -= name + 1;
        }
        fs::create_directories(folder);
        const fs::path copy = folder / program;
        ASSERT_EQ(copy.string().size(), pathLength);
        fs::copy_file(fs::path(HostDirectory()) / program, copy);
        const std::string report = (fs::path(root.Path()) / "hostdir.txt").string();
        const auto values = RunHostProgram(copy.string(), "hostdir", report);
        EXPECT_EQ(values.at("HostDirectory"), pathLength == 260 ? folder.string() : std::string());
    }
}
#endif

TEST(Project, ASampleBelowTheHostIsFoundAfterTheHostMovesWithIt)
{
    namespace fs = std::filesystem;
    ScratchDir root;
    ASSERT_EQ(root.Path().find(' '), std::string::npos) << "the commands below take paths without blanks";
    const std::string program = PARAMS_PROJECT_HOST;
    const fs::path first = fs::path(root.Path()) / "hostA";
    const fs::path second = fs::path(root.Path()) / "hostB";
    fs::create_directories(first / "samples");
    fs::copy_file(fs::path(HostDirectory()) / program, first / program);
    WriteRaw((first / "samples" / "take.i16").string(), 4000);

    const auto saved = RunHostProgram((first / program).string(),
                                      "save " + (first / "project.tsp").string() + " "
                                          + (first / "samples" / "take.i16").string(),
                                      (first / "save.txt").string());
    ASSERT_EQ(saved.at("Done"), "1") << saved.at("Error");
    ASSERT_EQ(saved.at("FilePath"), (first / "samples" / "take.i16").string());

    // The project keeps the sample relative to the host directory.
    refhost::Project project;
    std::string error;
    ASSERT_TRUE(refhost::ReadProjectFile((first / "project.tsp").string(), project, &error)) << error;
    ASSERT_EQ(project.Chunks.size(), 3u);
    EXPECT_STREQ(reinterpret_cast<const char*>(project.Chunks[1].data()),
                 (kSep + "samples" + kSep + "take.i16").c_str());

    fs::rename(first, second);
    const auto loaded = RunHostProgram((second / program).string(), "load " + (second / "project.tsp").string(),
                                       (second / "load.txt").string());
    ASSERT_EQ(loaded.at("Done"), "1") << loaded.at("Error");
    EXPECT_EQ(loaded.at("FilePath"), (second / "samples" / "take.i16").string());
    EXPECT_EQ(loaded.at("SelType"), "2");
    EXPECT_EQ(loaded.at("ChannelPins"), "2");
    EXPECT_EQ(loaded.at("Loop"), "1");
    EXPECT_EQ(loaded.at("Violations"), "0");
}

} // namespace
} // namespace paramtest
