// Setting the file through parameters 0 and 8, the shared file switch, and the host's log.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "EffectHarness.h"
#include "SampleFiles.h"
#include "platform/Path.h"

namespace paramtest {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// A string rather than a char, so that it can be joined to paths directly.
const std::string kSep(1, platform::kPathSeparator);

// A folder with a few raw files and a stereo WAV file, and an effect set to Integer16.
struct FileScene {
    // Both folders are declared before H. Members are destroyed in reverse order, so the effect is
    // gone before the folders' own objects are.
    ScratchDir Dir;
    ScratchDir Other;
    Harness H;
    std::string Folder;      // with its trailing separator
    std::string OtherFolder; // with its trailing separator

    FileScene()
    {
        Folder = Dir.Path() + kSep;
        OtherFolder = Other.Path() + kSep;
        WriteRaw(Dir.File("a.i16"), 400);
        WriteRaw(Dir.File("b.i16"), 400);
        WriteRaw(Dir.File("sub.i16"), 400);
        // The same name exists in both folders, so a test can change the directory alone and still
        // find a file.
        WriteRaw(Other.File("a.i16"), 400);
        WriteWav(Dir.File("s.wav"), 2, 100);
        H.Host->SetInt(6, Integer16);
        // Selecting the type leaves calls in the trace; they are dropped so that a test counts
        // only its own.
        H.ClearTrace();
    }
    PlugIn& E() { return H.Effect(); }
};

// Each case runs in a fresh scene, because a successful switch changes the very texts the next
// case starts from. The placeholders are needed because the scratch folders' paths are known only
// at run time.
TEST(FileByParameter, TextsSetTheDirectoryTheNameOrBoth)
{
    struct Case {
        const char* What;
        int32_t Id;
        std::string Text;          // "<d>" is the folder, "<o>" the other folder
        std::string WorkingDir, FileName, FilePath;
    };
    // The last separator divides directory from name. In the final case "<d>sub" has nothing after
    // "sub", so "sub" counts as a name, gets the extension of Integer16 and becomes "sub.i16";
    // with a separator at the end, as in "<o>", the name part is empty and the old "a.i16" is
    // kept.
    const Case cases[] = {
        {"a bare name gets the type's extension", 0, "a", "<d>", "a.i16", "<d>a.i16"},
        {"a name with its extension", 0, "b.i16", "<d>", "b.i16", "<d>b.i16"},
        {"a full path sets both", 8, "<o>a.i16", "<o>", "a.i16", "<o>a.i16"},
        {"a directory with its separator keeps the name", 8, "<o>", "<o>", "a.i16", "<o>a.i16"},
        {"a directory without separator ends in a name", 8, "<d>sub", "<d>", "sub.i16", "<d>sub.i16"},
    };
    for (const Case& c : cases) {
        FileScene s;
        // The starting texts are written straight into the effect's buffers. Going through the
        // host would already switch files and add notifications ahead of the call under test.
        std::strcpy(s.E().WorkingDir, s.Folder.c_str());
        std::strcpy(s.E().FileName, "a.i16");
        auto expand = [&](std::string text) {
            for (auto [key, value] : {std::pair<std::string, std::string>{"<d>", s.Folder}, {"<o>", s.OtherFolder}}) {
                // Only the first occurrence of a placeholder is replaced, which is enough because
                // no case repeats one.
                const size_t at = text.find(key);
                if (at != std::string::npos)
                    text.replace(at, key.size(), value);
            }
            return text;
        };
        s.H.Host->SetText(c.Id, expand(c.Text));
        EXPECT_EQ(s.E().WorkingDir, expand(c.WorkingDir)) << c.What;
        EXPECT_EQ(s.E().FileName, expand(c.FileName)) << c.What;
        EXPECT_EQ(s.E().FilePath, expand(c.FilePath)) << c.What;
        EXPECT_EQ(s.H.Host->GetText(0), expand(c.FileName)) << c.What;
        EXPECT_EQ(s.H.Host->GetText(8), expand(c.WorkingDir)) << c.What;
        EXPECT_THAT(s.H.Changed(), ElementsAre(0, 0, 8, 10)) << c.What << ": the switch, then the three texts";
    }
}

TEST(FileByParameter, ANewFileIsProbedShownMatchedAndLogged)
{
    FileScene s;
    s.H.Host->SetInt(7, 2); // three channels for raw files
    s.H.ClearTrace();
    s.H.Host->SetText(0, s.Folder + "a.i16");
    EXPECT_EQ(s.E().FilePath, s.Folder + "a.i16");
    EXPECT_EQ(s.H.FileTitle(), "a.i16");
    // A raw file has no header, so the count is the one chosen through parameter 7 and the data
    // starts at byte 0.
    EXPECT_THAT(s.H.StatusLines(), ElementsAre("NumChannel : 3", "StartData  : 0"));
    EXPECT_EQ(s.H.ChannelPins(), 3);
    EXPECT_THAT(s.H.LogLines(), ElementsAre("File Changed. [New FileName = " + s.Folder + "a.i16] "));
    // The probe reads the file without the lock; the switch holds it; the notifications come after.
    EXPECT_THAT(s.H.Calls({HOST_LOCK, HOST_UNLOCK, HOST_IS_RUNNING, HOST_LOG, HOST_PARAM_CHANGED}),
                ElementsAre("HOST_LOCK 0", "HOST_IS_RUNNING 0", "HOST_UNLOCK 0",
                            "HOST_PARAM_CHANGED 0", "HOST_LOG 0", "HOST_PARAM_CHANGED 0", "HOST_PARAM_CHANGED 8",
                            "HOST_PARAM_CHANGED 10"));
    // A host may call back into the effect when notified, so no change may be reported while the
    // lock is held.
    for (const refhost::TraceEntry& e : s.H.Host->TraceOf(HOST_PARAM_CHANGED))
        EXPECT_EQ(e.LockDepth, 0);
}

TEST(FileByParameter, TheSameFileAgainOnlyNotifies)
{
    // The first SetText does the real switch and is cleared from the trace. The second finds the
    // path unchanged and skips the switch, which shows in the absent lock and log line and in
    // parameter 0 being reported once instead of twice.
    FileScene s;
    s.H.Host->SetText(0, s.Folder + "a.i16");
    s.H.ClearTrace();
    s.H.Host->SetText(0, s.Folder + "a.i16");
    EXPECT_THAT(s.H.Changed(), ElementsAre(0, 8, 10));
    EXPECT_THAT(s.H.Calls({HOST_LOG, HOST_ADD_OUTPUT, HOST_REMOVE_OUTPUT, HOST_LOCK}), IsEmpty());
}

TEST(FileByParameter, AMissingFileClosesTheStreamAndKeepsTheTexts)
{
    FileScene s;
    s.H.Host->SetText(0, s.Folder + "a.i16");
    // The host has to run, otherwise there would be no open stream for the missing file to close.
    s.H.Host->Start();
    ASSERT_EQ(s.E().Streaming, 1);
    s.H.ClearTrace();
    // A bare name is looked up in the current WorkingDir, which the first SetText set to the
    // folder.
    s.H.Host->SetText(0, "missing.i16");
    EXPECT_EQ(s.E().Streaming, 0);
    EXPECT_FALSE(s.E().Stream.HoldsBuffers()) << "the stream is closed";
    EXPECT_EQ(s.E().FilePath, s.Folder + "a.i16") << "the previous file stays";
    EXPECT_EQ(s.E().FileName, std::string("missing.i16"));
    EXPECT_EQ(s.E().WorkingDir, s.Folder);
    EXPECT_EQ(s.H.FileTitle(), "");
    EXPECT_EQ(s.H.Host->GetText(10), "FILE NOT FOUND!!!");
    // The lock pair belongs to closing the stream. Parameter 0 is reported just once, because the
    // extra report comes from a switch and none took place.
    EXPECT_THAT(s.H.Calls({HOST_LOCK, HOST_UNLOCK, HOST_PARAM_CHANGED, HOST_LOG}),
                ElementsAre("HOST_LOCK 0", "HOST_UNLOCK 0", "HOST_PARAM_CHANGED 0", "HOST_PARAM_CHANGED 8",
                            "HOST_PARAM_CHANGED 10"));
    s.H.Host->Stop();
}

TEST(FileByParameter, WhileTheHostRunsTheStreamReopensWithTheNewFile)
{
    FileScene s;
    // The other file's samples differ from the first one's, so the pins show which one plays.
    std::vector<uint8_t> other(400);
    // The bytes run from 200 down to 104 and then repeat, so they stay within one byte.
    for (size_t i = 0; i < other.size(); ++i)
        other[i] = uint8_t(200 - i % 97);
    // This overwrites the file that the scene wrote there. Both files share the name "a.i16", so
    // only directory and content tell them apart.
    WriteBytes(s.Other.File("a.i16"), other);
    s.H.Host->SetText(0, s.Folder + "a.i16");
    s.H.Host->Start();
    s.H.Host->ProcessBlocks(2);
    s.H.Host->SetText(0, s.OtherFolder + "a.i16");
    EXPECT_EQ(s.E().Streaming, 1);
    EXPECT_EQ(s.E().FilePath, s.OtherFolder + "a.i16");
    s.H.Host->ProcessBlocks(1);
    // The reopened stream plays the new file from its first frame.
    const std::vector<double> samples = s.H.Host->PinSamples<double>(0);
    ASSERT_GE(samples.size(), 2u);
    // Samples are stored low byte first and reach the pin unscaled. The first two bytes are 200
    // and 199, which gives 199 * 256 + 200 = 51144, or -14392 as a signed 16-bit value; the next
    // pair, 198 and 197, gives -14906.
    EXPECT_EQ(samples[0], double(int16_t(other[0] | other[1] << 8)));
    EXPECT_EQ(samples[1], double(int16_t(other[2] | other[3] << 8)));
    s.H.Host->Stop();
    EXPECT_THAT(s.H.Host->Violations(), IsEmpty());
}

TEST(FileByParameter, HostTextsAreReadWithinTheirBuffer)
{
    FileScene s;
    std::strcpy(s.E().WorkingDir, s.Folder.c_str());
    // 1024 bytes and no terminator, in a buffer that ends right there.
    std::vector<char> text(kPathBufferSize, 'n');
    // SetParameter is handed the raw pointer, because the point is a text without a terminator.
    // Reading even one byte past the 1024 would leave the vector.
    s.H.Host->SetParameter(0, text.data());
    s.H.Host->SetParameter(8, text.data());
    EXPECT_EQ(s.E().FilePath[0], 0) << "no file was taken";
    // A length below the buffer size shows that the terminator still lies inside the effect's own
    // buffer.
    EXPECT_LT(std::strlen(s.E().FileName), kPathBufferSize);
    EXPECT_LT(std::strlen(s.E().WorkingDir), kPathBufferSize);
    EXPECT_EQ(s.H.Host->GetText(10), "FILE NOT FOUND!!!");
}

// The limit with files that exist: a composed path of 260 characters is taken, one of 261 is not
// (Windows opens no file by a path of 260 characters, so only here).
#if !defined(_WIN32)
TEST(FileByParameter, TheComposedPathLimitHoldsForFilesThatExist)
{
    FileScene s;
    for (const size_t length : {size_t(260), size_t(261)}) {
        SCOPED_TRACE(length);
        // The 4 stands for ".i16". With a folder text of 30 characters, length 260 needs 226 times
        // 'x', and 30 + 226 + 4 is 260 again.
        const std::string name = std::string(length - s.Folder.size() - 4, 'x') + ".i16";
        WriteRaw(s.Dir.File(name), 400);
        // Each pass returns to a known file first, so a refused name shows as "a.i16" staying in
        // FilePath.
        s.H.Host->SetText(0, s.Folder + "a.i16");
        s.H.Host->SetText(0, name);
        EXPECT_EQ(s.E().FilePath, length == 260 ? s.Folder + name : s.Folder + "a.i16");
    }
}
#endif

TEST(FileByParameter, AComposedPathLongerThan260CharactersIsRefusedLikeAMissingFile)
{
    FileScene s;
    s.H.Host->SetText(0, s.Folder + "a.i16");
    // A name that brings the path to 261 characters, and one to 260.
    for (size_t length : {size_t(261), size_t(262), size_t(400)}) {
        // The name is sized from the scratch folder, whose length differs between machines, so
        // that the composed path has exactly the wanted length. These files are never written;
        // what counts is that the refusal looks the same as for a missing file.
        const size_t nameLength = length - s.Folder.size() - 4;
        const std::string name = std::string(nameLength, 'x') + ".i16";
        s.H.ClearTrace();
        s.H.Host->SetText(0, name);
        EXPECT_EQ(s.E().FilePath, s.Folder + "a.i16") << length;
        EXPECT_EQ(s.H.FileTitle(), "") << length;
        EXPECT_THAT(s.H.LogLines(), IsEmpty()) << "no switch was tried";
        EXPECT_THAT(s.H.Changed(), ElementsAre(0, 8, 10));
    }
}

// A part of the text that does not fit its 261 bytes is refused like a composed path that does
// not fit: nothing of it is cut and used, the texts stay, the stream stops.
TEST(FileByParameter, APartLongerThan260CharactersIsRefusedNotCut)
{
    FileScene s;
    s.H.Host->SetText(0, s.Folder + "a.i16");
    // The 264 characters alone exceed a 261-byte part, so the directory is too long however short
    // the scratch path is.
    const std::string longFolder = s.Folder + std::string(264, 'd') + kSep;
    // A full path can arrive through either parameter, so both have to refuse it.
    for (const int32_t id : {0, 8}) {
        SCOPED_TRACE(id);
        s.H.ClearTrace();
        s.H.Host->SetText(id, longFolder + "b.i16");
        EXPECT_EQ(s.H.Host->GetText(8), s.Folder);
        EXPECT_EQ(s.H.Host->GetText(0), "a.i16");
        EXPECT_EQ(s.E().FilePath, s.Folder + "a.i16");
        EXPECT_EQ(s.E().Streaming, 0);
        EXPECT_THAT(s.H.LogLines(), IsEmpty()) << "no switch was tried";
        EXPECT_THAT(s.H.Changed(), ElementsAre(0, 8, 10));
    }
#if !defined(_WIN32)
    // Cut to 260 characters, the directory named an existing file of its own (Windows has no
    // paths that long to open).
    FileScene fresh;
    // Builds a path of exactly 260 characters from several shorter names, as file systems commonly
    // limit a single name to 255 bytes. With a folder of 40 characters the loop adds two parts of
    // 101, reaching 242, and 14 times 'f' plus ".i16" fill the rest. The loop stops at 250 at the
    // latest when it starts below 150, so the last name keeps at least 6 letters.
    std::string relative;
    while (fresh.Folder.size() + relative.size() < 150)
        relative += std::string(100, 'q') + kSep;
    relative += std::string(260 - fresh.Folder.size() - relative.size() - 4, 'f') + ".i16";
    const std::string target = fresh.Dir.File(relative);
    ASSERT_EQ(target.size(), 260u);
    WriteRaw(target, 400);
    // The directory text has 260 + 1 + 4 + 1 = 266 characters, and its first 260 name the existing
    // file. Cutting it would therefore open that file instead of failing.
    fresh.H.Host->SetText(8, target + kSep + "more" + kSep);
    EXPECT_STREQ(fresh.E().FilePath, "") << "not switched to the file the cut directory names";
    EXPECT_EQ(fresh.H.Host->GetText(8), "");
#endif
}

TEST(FileByParameter, AnEmptyTextStopsTheFile)
{
    FileScene s;
    s.H.Host->SetText(0, s.Folder + "a.i16");
    // Both texts are emptied by hand, so the empty argument has no earlier directory or name to be
    // completed from.
    s.E().WorkingDir[0] = 0;
    s.E().FileName[0] = 0;
    s.H.ClearTrace();
    s.E().SetFileByParameter("");
    EXPECT_EQ(s.E().Streaming, 0);
    EXPECT_EQ(s.H.FileTitle(), "");
    EXPECT_THAT(s.H.Changed(), ElementsAre(0, 8, 10));
}

TEST(FileByParameter, ABareNameWithoutATypeKeepsTheOldName)
{
    FileScene s;
    std::strcpy(s.E().WorkingDir, s.Folder.c_str());
    std::strcpy(s.E().FileName, "b.i16");
    // Type 9 supplies no extension for a bare name, so "a" cannot be completed and "b.i16" stays.
    s.E().SelType = 9;
    s.H.Host->SetText(0, "a");
    EXPECT_EQ(s.E().FileName, std::string("b.i16"));
}

TEST(ChangeFile, AFileTheProbeCannotReadIsNotTakenButLogged)
{
    FileScene s;
    s.H.Host->SetInt(6, Wave16);
    s.H.Host->SetText(0, s.Folder + "s.wav");
    ASSERT_EQ(s.E().FilePath, s.Folder + "s.wav");
    s.H.Host->Start();
    // The first file ends after its 12-byte RIFF header, before any chunk; the second is written
    // with a channel count of zero. The probe gives no usable format for either.
    WriteBytes(s.Dir.File("bad.wav"), {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'});
    WriteWav(s.Dir.File("none.wav"), 0, 10);
    for (const char* name : {"bad.wav", "none.wav"}) {
        s.H.ClearTrace();
        const std::string path = s.Folder + name;
        // ChangeFile is called directly, so the three text notifications that follow a SetText are
        // absent and one change of parameter 0 remains.
        s.E().ChangeFile(path.c_str());
        EXPECT_EQ(s.E().FilePath, s.Folder + "s.wav") << name;
        EXPECT_EQ(s.E().Streaming, 0) << name;
        EXPECT_EQ(s.H.ChannelPins(), 2) << name;
        EXPECT_THAT(s.H.Changed(), ElementsAre(0)) << name;
        // The line is logged although the file is not taken, so it records the attempt and not a
        // success.
        EXPECT_THAT(s.H.LogLines(), ElementsAre("File Changed. [New FileName = " + path + "] ")) << name;
        EXPECT_THAT(s.H.Calls({HOST_ADD_OUTPUT, HOST_REMOVE_OUTPUT, HOST_IS_RUNNING}), IsEmpty()) << name;
    }
    s.H.Host->Stop();
}

TEST(ChangeFile, AnEmptyOrMissingPathOrTheSameFileChangesNothing)
{
    FileScene s;
    s.H.Host->SetText(0, s.Folder + "a.i16");
    const std::string same = s.Folder + "a.i16";
    const std::string missing = s.Folder + "zz.i16";
    // The whole trace must stay empty, so not even a lock is allowed. As no path changes anything,
    // the order of the three does not matter.
    for (const std::string& path : {std::string(), same, missing}) {
        s.H.ClearTrace();
        s.E().ChangeFile(path.c_str());
        EXPECT_THAT(s.H.Host->Trace(), IsEmpty()) << path;
    }
}

TEST(ChangeFile, WithOnlyTheStatusPinNewPinsTakeTheDialogsSettingsUnlessTheyDescribeNone)
{
    // A stereo file normally adds two pins. A block length of 0 would describe pins without any
    // samples, so none are added.
    const struct { int32_t BlockLength; int32_t Pins; } cases[] = {{256, 2}, {0, 0}};
    for (const auto& c : cases) {
        FileScene s;
        s.H.Host->SetInt(6, Wave16);
        // With no channel pin left, there is no existing format for the new pins to follow.
        s.H.SetChannelPins(0);
        s.H.Host->SetBlockLength(c.BlockLength);
        s.H.ClearTrace();
        s.H.Host->SetText(0, s.Folder + "s.wav");
        EXPECT_EQ(s.H.ChannelPins(), c.Pins) << "block length " << c.BlockLength;
        for (const refhost::TraceEntry& e : s.H.Host->TraceOf(HOST_ADD_OUTPUT)) {
            ASSERT_TRUE(e.Pin);
            EXPECT_EQ(e.Pin->Flags, PIN_PLAY_BUFFER);
            EXPECT_EQ(e.Pin->Count, c.BlockLength);
            EXPECT_GE(e.LockDepth, 1);
        }
    }
}

TEST(LogToHost, LinesOf279CharactersOrMoreAreDropped)
{
    Harness h;
    // The lengths surround the limit: 278 is the last that is delivered and 279 the first that is
    // dropped. Length 0 still produces an entry with an empty text.
    for (size_t length : {size_t(0), size_t(1), size_t(277), size_t(278), size_t(279), size_t(280), size_t(5000)}) {
        h.ClearTrace();
        const std::string text(length, 'q');
        h.Effect().LogToHost("%s", text.c_str());
        if (length < 279) {
            EXPECT_THAT(h.LogLines(), ElementsAre(text)) << length;
        } else {
            // A line that is too long is dropped as a whole; no shortened version reaches the
            // host.
            EXPECT_THAT(h.Calls({HOST_LOG}), IsEmpty()) << length;
        }
    }
    h.ClearTrace();
    h.Effect().LogToHost("New FileName = %s (%d)", "x", 12);
    EXPECT_THAT(h.LogLines(), ElementsAre("New FileName = x (12)"));
}

TEST(LogToHost, TheFileChangeLineIsDroppedForPathsOf247CharactersOrMore)
{
    // The fixed text around the path takes 32 characters, 30 before it and 2 after. A path of 246
    // gives a line of 278, which still passes, and one of 247 gives 279, which does not.
    for (size_t length : {size_t(246), size_t(247)}) {
        FileScene s;
        const size_t nameLength = length - s.Folder.size() - 4;
        const std::string path = s.Folder + std::string(nameLength, 'l') + ".i16";
        WriteRaw(path, 8);
        s.H.ClearTrace();
        s.E().ChangeFile(path.c_str());
        // The file itself is taken at both lengths; only the log line depends on the limit.
        EXPECT_EQ(s.E().FilePath, path);
        EXPECT_EQ(s.H.LogLines().size(), length < 247 ? 1u : 0u) << length;
    }
}

} // namespace
} // namespace paramtest
