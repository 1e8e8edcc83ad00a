// The text rules under file selection and persistence: filters, name endings, host-relative paths.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "host/PlugIn.h"
#include "params/BoundedText.h"
#include "params/FileFilters.h"
#include "params/SettingsBlock.h"
#include "platform/FileStream.h"
#include "platform/Path.h"
#include "platform/ProcessInfo.h"
#include "platform/TestHooks.h"

namespace {

// Writes '|' as this target's separator, so one table serves both targets.
std::string P(std::string text)
{
    for (char& c : text)
        if (c == '|')
            c = platform::kPathSeparator;
    return text;
}

// The buffer starts out full of 'x' and exactly the reported length is returned, embedded NULs
// included. A missing terminator or a length one too high therefore shows up as a stray 'x'.
std::string FilterBytes(int32_t type)
{
    char buffer[512];
    std::memset(buffer, 'x', sizeof buffer);
    const size_t length = BuildOpenFileFilter(type, buffer, sizeof buffer);
    return std::string(buffer, length);
}

using namespace std::string_literals;

TEST(OpenFileFilter, OneFilterPerTypeEndedByTwoNuls)
{
    // The s suffix keeps the whole literal, where a plain char pointer would end at the first NUL.
    // The first of the two closing NULs ends the pattern, the second ends the list, and the
    // returned length counts both.
    const struct { int32_t Type; std::string Bytes; } cases[] = {
        {0, "Wave Files 16bit (*.wav)\0*.wav\0\0"s},
        {1, "Integer 8bit Files (*.i08)\0*.i08\0\0"s},
        {2, "Integer 16bit Files (*.i16)\0*.i16\0\0"s},
        {3, "Integer 32bit Files (*.i32)\0*.i32\0\0"s},
        {4, "Float 32bit Files (*.f32)\0*.f32\0\0"s},
        {5, "Float 64bit Files (*.f64;*.flt;*.dat)\0*.f64;*.flt;*.dat\0\0"s},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FilterBytes(c.Type), c.Bytes) << "type " << c.Type;
}

TEST(OpenFileFilter, ATypeOutsideTheTableOffersAllSixInTableOrder)
{
    // One NUL separates the entries, and the second one comes only after the last, because it
    // would end the list early anywhere else.
    const std::string all = "Wave Files 16bit (*.wav)\0*.wav\0"s
                            "Integer 8bit Files (*.i08)\0*.i08\0"s
                            "Integer 16bit Files (*.i16)\0*.i16\0"s
                            "Integer 32bit Files (*.i32)\0*.i32\0"s
                            "Float 32bit Files (*.f32)\0*.f32\0"s
                            "Float 64bit Files (*.f64;*.flt;*.dat)\0*.f64;*.flt;*.dat\0\0"s;
    for (int32_t type : {-1, 6, 127, 1000})
        EXPECT_EQ(FilterBytes(type), all) << "type " << type;
}

TEST(OpenFileFilter, ABufferTooSmallGetsNothing)
{
    char buffer[20];
    EXPECT_EQ(BuildOpenFileFilter(0, buffer, sizeof buffer), 0u);
    char exact[34]; // "Wave Files 16bit (*.wav)" 24 + 1 + "*.wav" 5 + 1 + 1 = 32
    EXPECT_EQ(BuildOpenFileFilter(0, exact, 32), 32u);
    // Only the last NUL lacks room here. The result is still nothing, since a list without its end
    // would be read on into whatever follows.
    EXPECT_EQ(BuildOpenFileFilter(0, exact, 31), 0u);
}

TEST(NameEnding, LastThreeCharactersWithoutRegardToCase)
{
    // Neither a dot nor a name is needed: "wav" and "xwav" both count, "av" is too short, and
    // "x.wave" ends in "ave". flt and dat stand in the Float 64bit filter but give no type by
    // themselves.
    const struct { const char* Path; int32_t Type; } cases[] = {
        {"a.wav", 0}, {"A.WAV", 0}, {"x.I08", 1}, {"x.i16", 2}, {"x.i32", 3}, {"x.F32", 4}, {"x.f64", 5},
        {"x.flt", -1}, {"x.dat", -1}, {"wav", 0}, {"xwav", 0}, {"av", -1}, {"", -1}, {"x.wave", -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FileTypeFromNameEnding(c.Path, 1024), c.Type) << c.Path;
}

TEST(NameEnding, IsReadWithinItsLimit)
{
    // No terminator within the limit: the ending is the last three characters of the limit.
    const char text[8] = {'a', '.', 'w', 'a', 'v', 'x', 'y', 'z'};
    // Limit 5 sees a.wav, limit 8 ends in xyz. The array has no NUL, so reading beyond the limit
    // would leave it.
    EXPECT_EQ(FileTypeFromNameEnding(text, 5), 0);
    EXPECT_EQ(FileTypeFromNameEnding(text, 8), -1);
}

TEST(HostRelative, OnlyPathsBelowTheDirectoryAreMadeRelative)
{
    // The relative text keeps its leading separator, so appending it to the directory gives the
    // path again. For the HostOld row the remainder is Old|a.wav, which does not begin with a
    // separator. Letter case counts, and an empty directory is refused although every path begins
    // with it.
    const struct { std::string Path, Directory; bool Relative; std::string Text; } cases[] = {
        {P("C:|Host|samples|a.wav"), P("C:|Host"), true, P("|samples|a.wav")},
        {P("C:|Host|a.wav"), P("C:|Host"), true, P("|a.wav")},
        // A sibling whose name extends the directory's name is not below it.
        {P("C:|HostOld|a.wav"), P("C:|Host"), false, ""},
        {P("C:|Host"), P("C:|Host"), false, ""},
        {P("C:|Hos"), P("C:|Host"), false, ""},
        {P("c:|host|a.wav"), P("C:|Host"), false, ""},
        {P("D:|Other|a.wav"), P("C:|Host"), false, ""},
        {P("C:|Host|a.wav"), "", false, ""},
    };
    for (const auto& c : cases) {
        char out[kSettingsPathSize];
        std::memset(out, 0, sizeof out);
        EXPECT_EQ(PlugIn::MakeHostRelative(c.Path.c_str(), c.Directory.c_str(), out), c.Relative) << c.Path;
        EXPECT_EQ(std::string(out), c.Text) << c.Path;
    }
}

TEST(HostRelative, ARemainderThatWouldReachTheSettingBytesIsRefused)
{
    const std::string directory = P("C:|H");
    // rest counts the separator plus the letters after it. A remainder of exactly
    // kSettingsPathSize characters is already refused, because its NUL would need one byte more.
    for (size_t rest : {size_t(1018), size_t(1019), size_t(1020)}) {
        const std::string path = directory + P("|") + std::string(rest - 1, 'a');
        char out[kSettingsPathSize + 4];
        std::memset(out, 0, sizeof out);
        const bool relative = PlugIn::MakeHostRelative(path.c_str(), directory.c_str(), out);
        EXPECT_EQ(relative, rest < kSettingsPathSize) << rest;
        EXPECT_EQ(out[kSettingsPathSize], 0) << "nothing written past the path bytes";
        if (relative) {
            EXPECT_EQ(std::strlen(out), rest);
        }
    }
}

TEST(HostDirectory, IsTheRunningProgramsDirectoryWithoutSeparator)
{
    char directory[261];
    PlugIn::GetHostDirectory(directory, sizeof directory);
    const std::string text = directory;
    ASSERT_FALSE(text.empty());
    EXPECT_NE(text.back(), platform::kPathSeparator);

    char program[1024] = {};
    ASSERT_GT(platform::GetProcessModulePath(program, sizeof program), 0u);
    const std::string full = program;
    EXPECT_EQ(full.substr(0, text.size() + 1), text + platform::kPathSeparator);
    // No further separator follows, so the directory is the program's immediate parent and not one
    // higher up.
    EXPECT_EQ(full.find(platform::kPathSeparator, text.size() + 1), std::string::npos);
    EXPECT_TRUE(platform::CanOpenForReading(full.c_str()));
}

TEST(HostDirectory, AModulePathThatDoesNotFitGivesNoDirectory)
{
    char program[1024] = {};
    const size_t length = platform::GetProcessModulePath(program, sizeof program);
    ASSERT_GT(length, 4u);
    char small[8];
    std::memset(small, 'x', sizeof small);
    PlugIn::GetHostDirectory(small, 4);
    EXPECT_EQ(small[0], 0);
    EXPECT_EQ(small[4], 'x') << "nothing written past the size given";
}

// At most 260 characters of module path are taken: one of exactly 260 fits its 261-byte buffer
// and gives its directory; one of 261 does not, and gives none (a cut text would name another).
TEST(HostDirectory, AModulePathOfExactly260CharactersFits)
{
    const std::string folder = P("C:|") + std::string(240, 'h');
    for (const size_t length : {size_t(260), size_t(261)}) {
        SCOPED_TRACE(length);
        // The folder has 243 characters and the 5 stands for the separator and .exe, which leaves
        // 12 letters for a length of 260 and 13 for 261.
        const std::string module = folder + P("|") + std::string(length - folder.size() - 5, 'x') + ".exe";
        ASSERT_EQ(module.size(), length);
        platform::testhooks::SetModulePath(module.c_str());
        char directory[261];
        std::memset(directory, 'z', sizeof directory);
        PlugIn::GetHostDirectory(directory, sizeof directory);
        // The override is dropped before the check, and the ASSERT stands before it is set, so a
        // failed check here does not leave it to later tests.
        platform::testhooks::SetModulePath(nullptr);
        EXPECT_EQ(std::string(directory), length == 260 ? folder : std::string());
    }
}

TEST(BoundedText, JoinsOnlyWhatFits)
{
    char out[8];
    // 3 + 4 characters and the NUL fill the 8 bytes exactly. The next join needs 9 and empties the
    // output rather than leaving a cut or older text.
    EXPECT_TRUE(JoinText(out, sizeof out, "abc", "defg"));
    EXPECT_STREQ(out, "abcdefg");
    EXPECT_FALSE(JoinText(out, sizeof out, "abcd", "efgh"));
    EXPECT_STREQ(out, "");
    const char unterminated[4] = {'w', 'x', 'y', 'z'};
    EXPECT_TRUE(CopyText(out, sizeof out, unterminated, sizeof unterminated));
    EXPECT_STREQ(out, "wxyz");
    // Four characters fill the 4 bytes and leave no room for the NUL, so this copy is refused too.
    EXPECT_FALSE(CopyText(out, 4, unterminated, sizeof unterminated));
    EXPECT_STREQ(out, "");
}

} // namespace
