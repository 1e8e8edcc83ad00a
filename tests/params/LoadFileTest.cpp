// The "Load File ..." button: the open-file dialog and the switch to the chosen file. Natively
// the headless window system answers the dialog from a script; under Windows the real
// open-file dialog and message box are driven by a helper thread (the toolkit's ModalAnswers).

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "EffectHarness.h"
#include "HostOwnerWindow.h"
#include "ModalAnswers.h"
#include "SampleFiles.h"
#include "platform/Path.h"
#include "resource.h"

namespace paramtest {
namespace {

using namespace std::string_literals;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using refhost::MessageBoxSeen;
using refhost::OpenFileSeen;

const std::string kSep(1, platform::kPathSeparator);

// The order of the members matters: Folder is built from Dir, and Answers needs the dialog window
// that H creates. Destruction runs the other way, so Answers is gone before the window. The dialog
// is shown, because these tests click its button as a user would.
struct ButtonScene {
    ScratchDir Dir;
    std::string Folder;
    Harness H;
    refhost::ModalAnswers Answers;

    explicit ButtonScene(const refhost::Settings& settings = {})
        : Folder(Dir.Path() + kSep), H(settings, true), Answers(H.DialogWindow())
    {
    }
    PlugIn& E() { return H.Effect(); }
    // Presses the button with the dialog set to choose `path`.
    void Load(const std::string& path)
    {
        // The answer is armed before the click, because the click itself runs the modal dialog.
        // The trace is cleared last, so it holds only what the click caused.
        Answers.Choose(path);
        H.ClearTrace();
        // A failed ASSERT inside a helper leaves only the helper, so the calling test would go on
        // to its own checks.
        ASSERT_TRUE(H.Act().Click(IDC_LOAD_FILE));
    }
};

TEST(LoadFileButton, CancellingOnlyFramesTheDialogWithModalCalls)
{
    ButtonScene s;
    s.Answers.Cancel();
    s.H.ClearTrace();
    ASSERT_TRUE(s.H.Act().Click(IDC_LOAD_FILE));
    // The list names the calls a real switch would make, so their absence shows that cancelling
    // stops before any of them.
    EXPECT_THAT(s.H.Calls({HOST_MODAL, HOST_LOCK, HOST_UNLOCK, HOST_PARAM_CHANGED, HOST_LOG, HOST_ADD_OUTPUT,
                           HOST_REMOVE_OUTPUT, HOST_PARAM_STATE, HOST_IS_RUNNING}),
                ElementsAre("HOST_MODAL 0", "HOST_MODAL 1"));
    EXPECT_EQ(s.E().FilePath[0], 0);
    ASSERT_EQ(s.Answers.OpenFileDialogs().size(), 1u);
    const OpenFileSeen seen = s.Answers.OpenFileDialogs()[0];
    EXPECT_EQ(seen.Title, "Load File");
    EXPECT_TRUE(seen.OwnerIsDialog);
    EXPECT_FALSE(seen.OwnerHasParent);
    if (seen.KnowsBytes) {
        EXPECT_FALSE(seen.HasInitialDir) << "no folder is asked for before a first choice";
    }
    // Each entry into the modal state was matched by an exit, even though no file was chosen.
    EXPECT_EQ(s.H.Host->ModalDepth(), 0);
}

// An answer armed for the open-file dialog serves that dialog alone: the next one takes the
// policy's answer, and one armed to cancel cancels.
TEST(LoadFileButton, AnArmedAnswerServesOneDialogAndThePolicyTheOthers)
{
    ScratchDir dir;
    const std::string armed = dir.File("armed.wav"), fromPolicy = dir.File("policy.wav");
    WriteWav(armed, 1, 10);
    WriteWav(fromPolicy, 2, 10);
    Harness h({}, true);
    // The policy captures fromPolicy by reference, so the string has to outlive answers; declaring
    // it earlier ensures that.
    refhost::ModalAnswers answers(h.DialogWindow(), [&fromPolicy] { return std::optional<std::string>(fromPolicy); });
    answers.Choose(armed);
    ASSERT_TRUE(h.Act().Click(IDC_LOAD_FILE));
    EXPECT_EQ(h.Effect().FilePath, armed);
    ASSERT_TRUE(h.Act().Click(IDC_LOAD_FILE));
    EXPECT_EQ(h.Effect().FilePath, fromPolicy);
    answers.Cancel();
    ASSERT_TRUE(h.Act().Click(IDC_LOAD_FILE));
    EXPECT_EQ(h.Effect().FilePath, fromPolicy) << "the third dialog was cancelled";
    // Three clicks must have opened three dialogs, so none of the answers was given without one.
    EXPECT_EQ(answers.OpenFileDialogs().size(), 3u);
}

TEST(LoadFileButton, TheWindowAboveTheDialogIsDisabledWhileAFileIsChosen)
{
    ButtonScene s;
    // Declared after the scene, so the owner is detached while the dialog still exists.
    HostOwnerWindow host(s.H.DialogWindow());
    if (!host.Handle())
        GTEST_SKIP() << "no window can own a dialog of the headless window system";
    ASSERT_TRUE(host.Enabled());
    // The button handler has two ways out, cancel and choose, and the owner must be usable again
    // after both.
    for (bool choose : {false, true}) {
        const std::string path = s.Dir.File("one.wav");
        WriteWav(path, 1, 10);
        if (choose)
            s.Answers.Choose(path);
        else
            s.Answers.Cancel();
        ASSERT_TRUE(s.H.Act().Click(IDC_LOAD_FILE));
        const auto dialogs = s.Answers.OpenFileDialogs();
        ASSERT_FALSE(dialogs.empty());
        // The record grows with each click, so the last entry is the dialog of this pass.
        EXPECT_TRUE(dialogs.back().OwnerHasParent);
        EXPECT_FALSE(dialogs.back().OwnerParentEnabled);
        EXPECT_TRUE(host.Enabled()) << "enabled again afterwards";
    }
}

TEST(LoadFileButton, AConfirmedEmptyNameClearsTheStatusAndTheTitle)
{
#if defined(_WIN32)
    GTEST_SKIP() << "the system's open-file dialog does not close on an empty name";
#endif
    ButtonScene s;
    const std::string path = s.Dir.File("one.wav");
    WriteWav(path, 1, 10);
    // A real file is loaded first, so that there are status lines and a title to clear.
    s.Load(path);
    ASSERT_FALSE(s.H.StatusLines().empty());
    s.Load("");
    EXPECT_THAT(s.H.StatusLines(), IsEmpty());
    // The title becomes a single space here, not the empty text that a missing file leaves when it
    // is set by parameter.
    EXPECT_EQ(s.H.FileTitle(), " ");
    EXPECT_EQ(s.E().Dialog.LastPath[0], 0);
    EXPECT_EQ(s.E().FilePath, path) << "nothing else changes";
    EXPECT_THAT(s.H.Calls({HOST_MODAL, HOST_LOCK, HOST_PARAM_CHANGED, HOST_LOG}),
                ElementsAre("HOST_MODAL 0", "HOST_MODAL 1"));
}

TEST(LoadFileButton, TheDialogOffersTheFilterOfTheCurrentType)
{
    // A filter is a row of description and pattern pairs, each text ended by a zero byte, with one
    // more zero closing the list. The s suffix is needed because a plain literal would be cut at
    // its first zero when it becomes a std::string. Type 9 matches no single format, so all six
    // are offered in turn.
    const struct { int32_t Type; std::vector<std::string> Descriptions; std::string Bytes; } cases[] = {
        {Wave16, {"Wave Files 16bit (*.wav)"}, "Wave Files 16bit (*.wav)\0*.wav\0\0"s},
        {Integer16, {"Integer 16bit Files (*.i16)"}, "Integer 16bit Files (*.i16)\0*.i16\0\0"s},
        {Float64, {"Float 64bit Files (*.f64;*.flt;*.dat)"}, "Float 64bit Files (*.f64;*.flt;*.dat)\0*.f64;*.flt;*.dat\0\0"s},
        {9, {"Wave Files 16bit (*.wav)", "Integer 8bit Files (*.i08)", "Integer 16bit Files (*.i16)",
             "Integer 32bit Files (*.i32)", "Float 32bit Files (*.f32)", "Float 64bit Files (*.f64;*.flt;*.dat)"},
         "Wave Files 16bit (*.wav)\0*.wav\0Integer 8bit Files (*.i08)\0*.i08\0Integer 16bit Files (*.i16)\0*.i16\0"s
         "Integer 32bit Files (*.i32)\0*.i32\0Float 32bit Files (*.f32)\0*.f32\0"s
         "Float 64bit Files (*.f64;*.flt;*.dat)\0*.f64;*.flt;*.dat\0\0"s},
    };
    for (const auto& c : cases) {
        ButtonScene s;
        // Set directly in the effect, so that 9 can be tried without depending on how the host's
        // parameter treats it.
        s.E().SelType = c.Type;
        s.Answers.Cancel();
        ASSERT_TRUE(s.H.Act().Click(IDC_LOAD_FILE));
        ASSERT_EQ(s.Answers.OpenFileDialogs().size(), 1u);
        const OpenFileSeen seen = s.Answers.OpenFileDialogs()[0];
        EXPECT_EQ(seen.FilterDescriptions, c.Descriptions) << "type " << c.Type;
        if (seen.KnowsBytes) {
            EXPECT_EQ(seen.FilterBytes, c.Bytes) << "type " << c.Type;
            EXPECT_EQ(seen.FileBufferSize, 254);
        }
    }
}

TEST(LoadFileButton, AWavFileSetsTheChannelsFromItsHeader)
{
    ButtonScene s;
    const std::string path = s.Dir.File("six.wav");
    WriteWav(path, 6, 50);
    s.Load(path);
    EXPECT_EQ(s.E().FilePath, path);
    EXPECT_EQ(s.E().WorkingDir, s.Folder);
    EXPECT_EQ(s.E().FileName, "six.wav"s);
    // List items count from zero, so six channels are item 5.
    EXPECT_EQ(s.H.ChannelItem(), 5);
    EXPECT_EQ(s.E().SelChannels, 6);
    EXPECT_EQ(s.H.ChannelPins(), 6);
    // The header fixes the count, so the user must not be able to pick another.
    EXPECT_FALSE(s.H.ChannelListEnabled());
    EXPECT_EQ(s.H.FileTitle(), "six.wav");
    // The data starts at 44: 12 bytes of RIFF header, 24 for the format chunk and 8 for the head
    // of the data chunk.
    EXPECT_THAT(s.H.StatusLines(), ElementsAre("Ext. : wav", "NumChannel : 6", "StartData  : 44"));
    EXPECT_THAT(s.H.LogLines(), ElementsAre("New FileName = " + path));
    // The order is the point. The modal state ends before anything else happens, the new channel
    // count is reported before the lock is taken, the switch runs inside it, and the three texts
    // are reported once it is released.
    EXPECT_THAT(s.H.Calls({HOST_MODAL, HOST_LOCK, HOST_UNLOCK, HOST_PARAM_CHANGED, HOST_LOG, HOST_IS_RUNNING}),
                ElementsAre("HOST_MODAL 0", "HOST_MODAL 1", "HOST_PARAM_CHANGED 7", "HOST_LOCK 0", "HOST_LOG 0", "HOST_IS_RUNNING 0", "HOST_UNLOCK 0",
                            "HOST_PARAM_CHANGED 0", "HOST_PARAM_CHANGED 8", "HOST_PARAM_CHANGED 10"));
    const auto adds = s.H.Host->TraceOf(HOST_ADD_OUTPUT);
    // One channel pin exists at the start, so a file with six channels adds five, at the indices 1
    // to 5. Each takes the place of the status pin and pushes it one further back.
    ASSERT_EQ(adds.size(), 5u);
    for (size_t i = 0; i < adds.size(); ++i) {
        EXPECT_EQ(adds[i].Index, int32_t(i + 1)) << "before the status pin";
        EXPECT_GE(adds[i].LockDepth, 1);
    }
    EXPECT_THAT(s.H.Host->Violations(), IsEmpty());
}

// Whatever state the host last heard for parameter 7, a WAV file brings its own channel count:
// the channel choice is disabled, and the host hears so when it had it enabled.
TEST(LoadFileButton, AWavFileDisablesTheChannelChoiceThatWasEnabled)
{
    ButtonScene s;
    // The remembered flag and the control are set together, to put the dialog in the state of an
    // enabled choice.
    s.E().Dialog.NumChannelEnabled = 1;
    s.E().Dialog.ChannelList.Enable(true);
    const std::string path = s.Dir.File("two.wav");
    WriteWav(path, 2, 50);
    s.Load(path);
    EXPECT_FALSE(s.H.ChannelListEnabled());
    // The pair reads as parameter 7 with Enabled 0, and it must be sent exactly once.
    EXPECT_THAT(s.H.States(), ElementsAre(std::pair<int32_t, int>(7, 0)));
    EXPECT_EQ(s.E().Dialog.NumChannelEnabled, 0);
}

// Eight channels is the most a stream carries, and the most the button takes without a message.
TEST(LoadFileButton, AnEightChannelWavFileIsTakenWhole)
{
    ButtonScene s;
    const std::string path = s.Dir.File("eight.wav");
    WriteWav(path, 8, 20);
    s.Load(path);
    EXPECT_THAT(s.Answers.MessageBoxes(), IsEmpty());
    EXPECT_EQ(s.H.ChannelItem(), 7);
    EXPECT_EQ(s.E().SelChannels, 8);
    EXPECT_EQ(s.H.ChannelPins(), 8);
    // Parameter 7 comes first because the count changed from 1 to 8.
    EXPECT_THAT(s.H.Changed(), ElementsAre(7, 0, 8, 10));
}

TEST(LoadFileButton, AWavFileOfMoreThanEightChannelsIsTakenWithAMessageAndTheOldChannels)
{
    ButtonScene s;
    const std::string path = s.Dir.File("ten.wav");
    WriteWav(path, 10, 20);
    s.Load(path);
    ASSERT_EQ(s.Answers.MessageBoxes().size(), 1u);
    const MessageBoxSeen box = s.Answers.MessageBoxes()[0];
    EXPECT_EQ(box.Text, "Max. channels number : 8");
    EXPECT_TRUE(box.OwnerIsDialog);
    EXPECT_FALSE(box.CaptionGiven);
    EXPECT_EQ(s.E().FilePath, path);
    // The file is taken but its ten channels are not, so the list stays on item 0 and one pin
    // remains. Parameter 7 has not changed and is missing from the notifications below.
    EXPECT_EQ(s.H.ChannelItem(), 0);
    EXPECT_EQ(s.E().SelChannels, 1);
    EXPECT_EQ(s.H.ChannelPins(), 1);
    EXPECT_THAT(s.H.Changed(), ElementsAre(0, 8, 10));
}

TEST(LoadFileButton, AWavFileWithoutChannelsIsNotTaken)
{
    ButtonScene s;
    // A good file comes first, so the checks below have a path, a name and a channel count that
    // could be lost.
    const std::string good = s.Dir.File("two.wav");
    WriteWav(good, 2, 20);
    s.Load(good);
    ASSERT_EQ(s.E().FilePath, good);
    // One file has a header that states zero channels, the other is ten bytes of text without any
    // header. Both must be turned down before the host hears of a change.
    for (const char* name : {"none.wav", "junk.wav"}) {
        const std::string path = s.Dir.File(name);
        if (std::string(name) == "none.wav")
            WriteWav(path, 0, 20);
        else
            WriteBytes(path, {'n', 'o', 't', ' ', 'a', ' ', 'w', 'a', 'v', 'e'});
        s.Load(path);
        EXPECT_EQ(s.E().FilePath, good) << name;
        EXPECT_EQ(s.E().FileName, "two.wav"s) << name;
        EXPECT_EQ(s.E().Streaming, 0) << name;
        EXPECT_EQ(s.H.ChannelPins(), 2) << name;
        EXPECT_EQ(s.E().SelChannels, 2) << name;
        EXPECT_THAT(s.H.Changed(), IsEmpty()) << name;
        EXPECT_THAT(s.H.LogLines(), IsEmpty()) << name;
    }
}

TEST(LoadFileButton, ForRawFilesTheChannelListDecidesThePins)
{
    ButtonScene s;
    s.H.Host->SetInt(6, Integer16);
    s.H.Host->SetInt(7, 1); // two channels
    // Starting from four channel pins makes the switch remove some, where the WAV tests only add.
    s.H.SetChannelPins(4);
    const std::string path = s.Dir.File("r.i16");
    WriteRaw(path, 100);
    s.Load(path);
    EXPECT_EQ(s.H.ChannelPins(), 2);
    const auto removes = s.H.Host->TraceOf(HOST_REMOVE_OUTPUT);
    ASSERT_EQ(removes.size(), 2u);
    // Pins are removed from the highest index down, 3 and then 2, so the lower indices stay valid.
    // The status pin moves from index 4 to 2.
    EXPECT_EQ(removes[0].Index, 3);
    EXPECT_EQ(removes[1].Index, 2);
    EXPECT_THAT(s.H.StatusLines(), ElementsAre("Ext. : i16", "NumChannel : 2", "StartData  : 0"));
    EXPECT_THAT(s.H.Changed(), ElementsAre(0, 8, 10));
}

TEST(LoadFileButton, ANameWithoutExtensionGetsTheTypesOwn)
{
    // Float64 accepts three extensions, and the completed name takes .f64, the first in its
    // filter.
    const struct { int32_t Type; const char* Extension; } cases[] = {{Integer16, ".i16"}, {Float64, ".f64"}};
    for (const auto& c : cases) {
        ButtonScene s;
        s.H.Host->SetInt(6, c.Type);
        const std::string stem = s.Dir.File("take");
        WriteRaw(stem + c.Extension, 64);
        // Only the file with the extension exists on disk, so loading the bare stem works only if
        // the extension is added before the file is looked up.
        s.Load(stem);
        EXPECT_EQ(s.E().FilePath, stem + c.Extension);
        EXPECT_EQ(s.E().FileName, "take"s + c.Extension);
    }
}

TEST(LoadFileButton, TheNextDialogOpensInTheFolderOfTheLastChoice)
{
    ButtonScene s;
    const std::string path = s.Dir.File("two.wav");
    WriteWav(path, 2, 20);
    s.Load(path);
    s.Answers.Cancel();
    ASSERT_TRUE(s.H.Act().Click(IDC_LOAD_FILE));
    const auto dialogs = s.Answers.OpenFileDialogs();
    ASSERT_EQ(dialogs.size(), 2u);
    // The folder is offered when the last path names a drive, as Windows paths do.
    const bool hasDrive = path.size() > 1 && path[1] == ':';
    EXPECT_EQ(dialogs[1].HasInitialDir, hasDrive);
    if (hasDrive) {
        std::string folder = dialogs[1].InitialDir;
        // The system may return the folder with a trailing separator, while Dir.Path() has none,
        // so it is removed before comparing.
        if (!folder.empty() && folder.back() == platform::kPathSeparator)
            folder.pop_back();
        EXPECT_EQ(folder, s.Dir.Path());
    }
}

TEST(LoadFileButton, WhileTheHostRunsTheStreamReopensWithTheChosenFile)
{
    ButtonScene s;
    const std::string first = s.Dir.File("one.wav");
    const std::string second = s.Dir.File("two.wav");
    // The files differ in channel count, so the shape of the open stream shows which of them it
    // belongs to.
    WriteWav(first, 1, 2000);
    WriteWav(second, 2, 2000);
    s.Load(first);
    s.H.Host->Start();
    ASSERT_EQ(s.E().Streaming, 1);
    s.H.Host->ProcessBlocks(2);
    // Load clears the trace first, so the lock depths checked below belong to this second switch
    // alone.
    s.Load(second);
    EXPECT_EQ(s.E().Streaming, 1);
    EXPECT_EQ(s.E().Stream.Shape().Channels, 2);
    EXPECT_EQ(s.H.ChannelPins(), 2);
    for (const refhost::TraceEntry& e : s.H.Host->TraceOf(HOST_PARAM_CHANGED))
        EXPECT_EQ(e.LockDepth, 0);
    s.H.Host->ProcessBlocks(2);
    s.H.Host->Stop();
    // The blocks processed after the switch and the stop must also have kept the host's rules.
    EXPECT_THAT(s.H.Host->Violations(), IsEmpty());
}

} // namespace
} // namespace paramtest
