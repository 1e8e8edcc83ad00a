// What the JACK host refuses before it plays: script lines that break a rule, each named by its
// number; options no port can play; and a server that is not running, which it never starts.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include "JackFixture.h"
#include "Script.h"
#include "host/PinFormat.h"
#include "stream/FileType.h"
#include "support/ScratchDir.h"

using ::testing::HasSubstr;
using ::testing::StartsWith;

namespace jacktest {

namespace {

using refhost::jack::ParseScript;
using refhost::jack::ScriptChange;
using refhost::jack::ScriptStep;

// One script tries the layout rules together: a comment, a blank line, leading and doubled spaces,
// a CRLF ending and a last line without a newline. Two steps share second 3, since only a time
// that goes back is refused.
TEST(JackScript, ReadsEveryChangeAtItsTime)
{
    std::vector<ScriptStep> steps;
    std::string reason;
    ASSERT_TRUE(ParseScript("# a test\n\n  0 loop on\n2.5 pause off\n3 position 100\n3 file  my take.wav \n"
                            "6 pins vector-f32\r\n6.25 pins playbuffer",
                            "/scripts/", Wave16, steps, reason))
        << reason;
    ASSERT_EQ(steps.size(), 6u);
    EXPECT_EQ(steps[0].Change, ScriptChange::Loop);
    EXPECT_TRUE(steps[0].On);
    EXPECT_EQ(steps[0].Line, 3);
    EXPECT_EQ(steps[1].Change, ScriptChange::Pause);
    EXPECT_FALSE(steps[1].On);
    EXPECT_EQ(steps[1].Seconds, 2.5);
    EXPECT_EQ(steps[2].Percent, 100);
    // The spaces at both ends of the name are dropped and the one inside it is kept.
    EXPECT_EQ(steps[3].Path, "/scripts/my take.wav"); // the rest of the line, from the script's folder
    EXPECT_EQ(steps[4].PinFlags, PIN_VECTOR | PIN_FLOAT32);
    EXPECT_EQ(steps[5].PinFlags, PIN_PLAY_BUFFER);
    EXPECT_EQ(steps[5].Text, "6.25 pins playbuffer");

    // The vector still holds the six steps from above; the new path at index 0 shows that parsing
    // replaces them instead of appending.
    ASSERT_TRUE(ParseScript("1 file /abs/b.wav\n2 file c\n", "/scripts/", Wave16, steps, reason)) << reason;
    EXPECT_EQ(steps[0].Path, "/abs/b.wav");
    EXPECT_EQ(steps[1].Path, "/scripts/c"); // the plug-in adds the type's extension
}

TEST(JackScript, RefusesABadLineByItsNumber)
{
    struct Case {
        // Not a char pointer, which would lose everything after the NUL in the last row.
        std::string Text;
        std::string Reason; // begins with the line's number
    };
    // Some forms that C's own number parsing accepts are refused here: '1e3', 'inf' and 'nan' as
    // times, '0050' as a percentage. The path's length includes the folder: 3 bytes of '/s/' and
    // 1100 of the name make 1103. The line of 5000 spaces holds no change, yet the limit of 4096
    // bytes applies to it too.
    const Case cases[] = {
        {"x loop on", "line 1: 'x' is not a time"},
        {"-1 loop on", "line 1: '-1' is not a time"},
        {"1e3 loop on", "line 1: '1e3' is not a time"},
        {"inf loop on", "line 1: 'inf' is not a time"},
        {"nan loop on", "line 1: 'nan' is not a time"},
        {"1.2.3 loop on", "line 1: '1.2.3' is not a time"},
        {"86400.5 loop on", "line 1: '86400.5' is not a time"},
        {"1", "line 1: a time needs a change"},
        {"1 loop maybe", "line 1: loop takes on or off"},
        {"1 pause", "line 1: pause takes on or off"},
        {"1 loop on off", "line 1: 'loop' takes one value"},
        {"1 position 101", "line 1: position takes a whole percentage"},
        {"1 position 5.5", "line 1: position takes a whole percentage"},
        {"1 position -5", "line 1: position takes a whole percentage"},
        {"1 position nan", "line 1: position takes a whole percentage"},
        {"1 position 0050", "line 1: position takes a whole percentage"},
        {"1 pins scalar-i16", "line 1: scalar pins"},
        {"1 pins vector-u8", "line 1: pins takes playbuffer or vector-T"},
        {"1 file", "line 1: file takes a path"},
        {"1 file take.i16", "line 1: 'take.i16' is not a Wave16 file"},
        {"1 file " + std::string(1100, 'a'), "line 1: the path is 1103 bytes long"},
        {"1 jump 3", "line 1: no change is called 'jump'"},
        {"\n\n# fine\n2 loop on\n1 loop off", "line 5: its time goes back from line 4"},
        {"1 loop on\n" + std::string(5000, ' '), "line 2: longer than 4096 bytes"},
        {std::string("1 file a") + '\0' + "b.wav", "line 1: holds a NUL byte"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Text.substr(0, 40));
        std::vector<ScriptStep> steps;
        std::string reason;
        EXPECT_FALSE(ParseScript(c.Text, "/s/", Wave16, steps, reason));
        EXPECT_THAT(reason, StartsWith(c.Reason));
    }
}

TEST(JackScript, BoundsTheChangesAndTheBytes)
{
    std::string many;
    // The <= makes one line more than the limit, 10001 for 10000, and the reason names that line.
    // All share one time, so the order rule cannot refuse them earlier.
    for (size_t i = 0; i <= refhost::jack::kMaxScriptSteps; ++i)
        many += "1 loop on\n";
    std::vector<ScriptStep> steps;
    std::string reason;
    EXPECT_FALSE(ParseScript(many, "", Wave16, steps, reason));
    EXPECT_EQ(reason, "line 10001: more than 10000 changes");

    // A single comment line, one byte over the total. It breaks the 4096-byte line limit as well,
    // so the expected reason also fixes the order: the whole size is judged before any line.
    const std::string huge(refhost::jack::kMaxScriptBytes + 1, '#');
    EXPECT_FALSE(ParseScript(huge, "", Wave16, steps, reason));
    EXPECT_THAT(reason, HasSubstr("more than 1048576"));
}

// Checked before any server is asked: usage errors, one line each, exit 2.
TEST(JackOptions, RefusesWhatNoPortCanPlay)
{
    const std::string dir = testsupport::RunningTestDir();
    testsupport::WriteBytes(dir + "bad.txt", {'1', ' ', 'l', 'o', 'o', 'p', ' ', 'o', 'n', '\n', '2', ' ', 'x', '\n'});
    struct Case {
        const char* Name;
        void (*Change)(refhost::jack::Options&, const std::string& dir);
        const char* Reason;
    };
    const Case cases[] = {
        {"scalar pins", [](auto& o, auto&) { o.Setup.PinFlags = PIN_SCALAR | PIN_INT16; }, "scalar pins"},
        {"negative time", [](auto& o, auto&) { o.Seconds = -1; }, "--seconds takes"},
        {"bad script", [](auto& o, auto& d) { o.Script = d + "bad.txt"; }, "bad.txt', line 2: no change is called 'x'"},
        {"unknown extension", [](auto& o, auto&) { o.Setup.Input = "take.xyz"; }, "knows no type by the extension"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        refhost::jack::Options options;
        options.Setup.Input = dir + "take.wav";
        // No server is meant to have this name. A run that got as far as asking for it would end
        // with status 1, as in the next test, so status 2 shows that the options were refused
        // first.
        options.Server = "tessaron-absent";
        c.Change(options, dir);
        const Outcome outcome = RunHost(options);
        EXPECT_EQ(outcome.Status, 2);
        EXPECT_THAT(outcome.Err, HasSubstr(c.Reason));
        EXPECT_EQ(std::count(outcome.Err.begin(), outcome.Err.end(), '\n'), 1) << outcome.Err;
    }
}

// No server: one line that says so, and no server is started on the way.
TEST(JackOptions, SaysSoWhenNoServerRuns)
{
    const std::string dir = testsupport::RunningTestDir();
    // The process id keeps the name apart from those of test runs going on at the same time.
    const std::string server = "tessaron-absent-" + std::to_string(::getpid());
    refhost::jack::Options options;
    // This test never writes take.wav, so the absent server has to be reported before the absent
    // input.
    options.Setup.Input = dir + "take.wav";
    options.Server = server;
    const Outcome outcome = RunHost(options);
    EXPECT_EQ(outcome.Status, 1);
    EXPECT_EQ(outcome.Out, "");
    EXPECT_THAT(outcome.Err, StartsWith("tessaron-host: no answer from the JACK server '" + server + "'"));
    EXPECT_EQ(std::count(outcome.Err.begin(), outcome.Err.end(), '\n'), 1) << outcome.Err;

    DeafEvents events;
    std::string reason;
    // libjack can start a server when a client opens, unless told not to. Opening under the same
    // name after the run checks both steps: a server started by the run or by this call would give
    // a client instead of null.
    EXPECT_EQ(refhost::jack::JackClient::Open("probe", server, events, reason), nullptr);
}

} // namespace

} // namespace jacktest
