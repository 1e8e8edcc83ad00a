// The control dialog as a user meets it: its initial state, the close box, the switches and
// buttons, the file-type and channel-count choices.

#include <cstring>

#include "DialogFixture.h"

namespace dialogtest {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class DialogStart : public DialogFixture, public ::testing::WithParamInterface<int32_t> {};

TEST_P(DialogStart, InitialControls)
{
    const int32_t sampleFormat = GetParam();
    Load(sampleFormat);

    EXPECT_THAT(Items(IDC_TYPE_LIST),
                ElementsAre("Wave16   ", "Integer8 ", "Integer16", "Integer32", "Float32  ", "Float64  "));
    EXPECT_EQ(Selected(IDC_TYPE_LIST), 0);
    EXPECT_TRUE(Enabled(IDC_TYPE_LIST));
    EXPECT_THAT(Items(IDC_CHANNEL_LIST), ElementsAre("1", "2", "3", "4", "5", "6", "7", "8"));
    EXPECT_EQ(Selected(IDC_CHANNEL_LIST), 0);
    EXPECT_FALSE(Enabled(IDC_CHANNEL_LIST));

    // The sorted pin lists keep the order of insertion, and each item carries its pin flag.
    EXPECT_THAT(Items(IDC_PIN_KIND), ElementsAre("Scalar", "Vector", "Play Buffer"));
    EXPECT_THAT(Items(IDC_DATA_TYPE),
                ElementsAre("Integer 8bit", "Integer 16bit", "Integer 32bit", "Float 32bit", "Double 64bit"));
    const intptr_t kinds[] = {PIN_SCALAR, PIN_VECTOR, PIN_PLAY_BUFFER};
    const intptr_t types[] = {PIN_INT8, PIN_INT16, PIN_INT32, PIN_FLOAT32, PIN_FLOAT64};
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Dialog().PinKindList.GetItemData(i), kinds[i]);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(Dialog().DataTypeList.GetItemData(i), types[i]);
    EXPECT_EQ(Selected(IDC_PIN_KIND), 2);
    EXPECT_EQ(Selected(IDC_DATA_TYPE), 0);
    EXPECT_FALSE(Enabled(IDC_DATA_TYPE));
    EXPECT_FALSE(Enabled(IDC_LENGTH));
    EXPECT_EQ(Text(IDC_LENGTH), "16");
    EXPECT_STREQ(Dialog().LengthEdit.CommittedText, "16");
    EXPECT_EQ(platform::SendMessage(Control(IDC_LENGTH), platform::msg::EmGetLimitText), 7);
    // The field's own range, which the pins' minimum of 2 would otherwise hide below.
    EXPECT_EQ(Dialog().LengthEdit.MinValue, 2.0);
    EXPECT_EQ(Dialog().LengthEdit.MaxValue, 999999.0);

    EXPECT_EQ(Checked(IDC_LOOP), 0);
    EXPECT_EQ(BarPosition(), 0);
    EXPECT_FALSE(platform::IsWindowVisible(Control(IDC_STATUS_LIST)));

    // Only a 32-bit device has another width than the Wave16 samples to adjust to.
    const bool adjust = sampleFormat == HOST_SAMPLES_32BIT;
    EXPECT_EQ(Effect().AdjustBits, adjust ? 1 : 0);
    EXPECT_EQ(Enabled(IDC_ADJUST_BITS), adjust);
    EXPECT_EQ(Checked(IDC_ADJUST_BITS), adjust ? 1 : 0);

    // The host hears of enabled states only at registration.
    EXPECT_THAT(States(), IsEmpty());
    EXPECT_EQ(Dialog().AdjustEnabled, 0);
    EXPECT_EQ(Dialog().NumChannelEnabled, 0);
    EXPECT_EQ(Dialog().TypeEnabled, 1);
}

INSTANTIATE_TEST_SUITE_P(DeviceWidths, DialogStart, ::testing::Values(HOST_SAMPLES_16BIT, HOST_SAMPLES_32BIT, 0));

using DialogUse = DialogFixture;

TEST_F(DialogUse, OnlyTheCloseBoxHidesTheWindowEachTime)
{
    Load();
    platform::WindowHandle window = Host->DialogWindow();
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        platform::ShowWindow(window, true);
        Act().Enter();
        EXPECT_TRUE(platform::IsWindowVisible(window));
        Act().Escape();
        EXPECT_TRUE(platform::IsWindowVisible(window));
        Act().CloseBox();
        EXPECT_FALSE(platform::IsWindowVisible(window));
        EXPECT_TRUE(platform::IsWindow(window));
        EXPECT_EQ(Dialog().CloseRequested, 0);
    }
}

// Enter and Escape with the focus on another control than the length field, or on the dialog
// itself, are the dialog's: Enter its OK command, which leaves the dialog as it is and forgets a
// close request; Escape its cancel command, which hides the dialog only after such a request
// (CloseRequested set here stands for one in progress). The control does not act on the key,
// and the host hears of nothing.
TEST_F(DialogUse, EnterAndEscapeOffTheFieldAreTheDialogsCommands)
{
    Load();
    platform::WindowHandle window = Host->DialogWindow();
    const struct { const char* Where; bool OnTheLoopBox; int Key; bool Shown; } cases[] = {
        {"Enter on the Loop box", true, platform::kKeyReturn, true},
        {"Enter on the dialog", false, platform::kKeyReturn, true},
        {"Escape on the Loop box", true, platform::kKeyEscape, false},
        {"Escape on the dialog", false, platform::kKeyEscape, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Where);
        platform::ShowWindow(window, true);
        Dialog().CloseRequested = 1;
        Host->ClearTrace();
        if (c.OnTheLoopBox) {
            ASSERT_TRUE(Act().PressKeyIn(IDC_LOOP, c.Key));
        } else if (c.Key == platform::kKeyReturn) {
            Act().Enter();
        } else {
            Act().Escape();
        }
        EXPECT_EQ(platform::IsWindowVisible(window), c.Shown);
        EXPECT_EQ(Dialog().CloseRequested, 0);
        EXPECT_THAT(Actions(), IsEmpty());
    }
}

TEST_F(DialogUse, LoopBoxSetsLoopAndTellsTheHost)
{
    Load();
    const struct { int Loop; } after[] = {{1}, {0}, {1}};
    for (const auto& step : after) {
        Host->ClearTrace();
        ASSERT_TRUE(Act().Click(IDC_LOOP));
        EXPECT_EQ(Effect().Loop, step.Loop);
        EXPECT_EQ(Checked(IDC_LOOP), step.Loop);
        EXPECT_THAT(Changed(), ElementsAre(1));
    }
}

TEST_F(DialogUse, PauseButtonTogglesBypassWithoutLockOrNotification)
{
    Load();
    const struct { uint8_t Before, After; } cases[] = {{0, 1}, {1, 0}, {2, 0}, {255, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.Before));
        Effect().Bypass = c.Before;
        Host->ClearTrace();
        ASSERT_TRUE(Act().Click(IDC_PAUSE));
        EXPECT_EQ(Effect().Bypass, c.After);
        EXPECT_THAT(Actions(), IsEmpty());
    }
}

TEST_F(DialogUse, AdjustBitsBoxChangesUnderTheLockThenTellsTheHost)
{
    Load(HOST_SAMPLES_32BIT);
    for (int expected : {0, 1}) {
        Host->ClearTrace();
        ASSERT_TRUE(Act().Click(IDC_ADJUST_BITS));
        EXPECT_EQ(Effect().AdjustBits, expected);
        EXPECT_THAT(Actions(), ElementsAre(HOST_LOCK, HOST_UNLOCK, HOST_PARAM_CHANGED));
        EXPECT_THAT(Changed(), ElementsAre(64));
    }
    // On a 16-bit device with Wave16 the box is disabled: no user can press it.
    Load(HOST_SAMPLES_16BIT);
    EXPECT_FALSE(Act().Click(IDC_ADJUST_BITS));
}

// Without a stream only the bar moves; the seek runs under the lock and tells the host nothing.
TEST_F(DialogUse, TransportButtonsAndBarMoveThePositionBar)
{
    Load();
    platform::PostMessage(Host->DialogWindow(), WM_SET_PROGRESS, 40);
    Act().Pump();
    EXPECT_EQ(BarPosition(), 40);

    Host->ClearTrace();
    ASSERT_TRUE(Act().Click(IDC_TO_END));
    EXPECT_EQ(BarPosition(), 99);
    ASSERT_TRUE(Act().Click(IDC_REWIND));
    EXPECT_EQ(BarPosition(), 0);
    EXPECT_THAT(Actions(), ElementsAre(HOST_LOCK, HOST_UNLOCK, HOST_LOCK, HOST_UNLOCK));

    const platform::Rect bar = platform::GetClientRect(Control(IDC_POSITION_BAR));
    const int width = bar.Right - bar.Left;
    ASSERT_GE(width, 100);
    ASSERT_TRUE(Act().PressMouse(IDC_POSITION_BAR, width / 2));
    EXPECT_EQ(BarPosition(), (width / 2) * 100 / width);
    ASSERT_TRUE(Act().PressMouse(IDC_POSITION_BAR, width - 1));
    EXPECT_EQ(BarPosition(), 99);
}

TEST_F(DialogUse, SeekRequestsAboveOneHundredLandAt99)
{
    Load();
    const struct { platform::WParam Percent; int Bar; } cases[] = {
        {0, 0}, {55, 55}, {100, 100}, {101, 99}, {platform::WParam(-5), 99}, {0xFFFFFFFFu, 99},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Percent);
        platform::PostMessage(Host->DialogWindow(), WM_SEEK_PERCENT, c.Percent);
        Act().Pump();
        EXPECT_EQ(BarPosition(), c.Bar);
    }
}

// ---- File type ----

struct TypeChange {
    int32_t SampleFormat;
    std::vector<int32_t> Changed;               // notifications, in order
    std::vector<std::pair<int32_t, int>> States; // enabled states sent
    uint8_t AdjustBits;
};

class TypeChoice : public DialogFixture, public ::testing::WithParamInterface<TypeChange> {};

// Leaving Wave16 drops the file, stops the stream, makes the pins match the channel list and
// opens the channel choice; Integer16 has something to adjust only on a 32-bit device.
TEST_P(TypeChoice, LeavingWave16ClearsTheFileAndOpensTheChannelChoice)
{
    const TypeChange& expected = GetParam();
    Load(expected.SampleFormat);
    PlugIn& effect = Effect();
    std::strcpy(effect.FilePath, "old.wav");
    std::strcpy(effect.FileName, "old.wav");
    std::strcpy(effect.WorkingDir, "dir");
    // Three channels, chosen before: the count of record and the list that shows it.
    effect.SelChannels = 3;
    Dialog().ChannelList.SetCurSel(2);
    Host->ClearTrace();

    ASSERT_TRUE(Act().ChooseItem(IDC_TYPE_LIST, Integer16));

    EXPECT_EQ(effect.SelType, Integer16);
    EXPECT_STREQ(effect.FilePath, "");
    EXPECT_STREQ(effect.FileName, "");
    EXPECT_STREQ(effect.WorkingDir, "");
    EXPECT_EQ(effect.Streaming, 0);
    EXPECT_EQ(Text(IDC_FILE_TITLE), " ");
    EXPECT_EQ(Host->PinCount(), 4);
    EXPECT_TRUE(Enabled(IDC_CHANNEL_LIST));
    EXPECT_EQ(Changed(), expected.Changed);
    EXPECT_EQ(States(), expected.States);
    EXPECT_EQ(effect.AdjustBits, expected.AdjustBits);

    // The pins change inside the one lock the type change holds.
    EXPECT_TRUE(AllUnderLock(HOST_ADD_OUTPUT));
    EXPECT_EQ(Host->TraceOf(HOST_ADD_OUTPUT).size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(DeviceWidths, TypeChoice, ::testing::Values(
    TypeChange{HOST_SAMPLES_16BIT, {0, 8, 10, 6, 64}, {{7, 1}}, 0},
    TypeChange{HOST_SAMPLES_32BIT, {0, 8, 10, 6}, {{7, 1}, {64, 1}}, 1}));

// Start disables the type and channel lists, the controls themselves and not only their
// parameters; Stop enables them again, but the channel list stays off for Wave16.
TEST_F(DialogUse, StartDisablesAndStopEnablesTheTypeAndChannelLists)
{
    Load();
    ASSERT_TRUE(Act().ChooseItem(IDC_TYPE_LIST, Integer16));
    ASSERT_TRUE(Enabled(IDC_CHANNEL_LIST));
    Host->Start();
    EXPECT_FALSE(Enabled(IDC_TYPE_LIST));
    EXPECT_FALSE(Enabled(IDC_CHANNEL_LIST));
    Host->Stop();
    EXPECT_TRUE(Enabled(IDC_TYPE_LIST));
    EXPECT_TRUE(Enabled(IDC_CHANNEL_LIST));

    ASSERT_TRUE(Act().ChooseItem(IDC_TYPE_LIST, Wave16));
    Host->Start();
    Host->Stop();
    EXPECT_TRUE(Enabled(IDC_TYPE_LIST));
    EXPECT_FALSE(Enabled(IDC_CHANNEL_LIST));
    EXPECT_THAT(Host->Violations(), IsEmpty());
}

TEST_F(DialogUse, ChoosingTheSameTypeKeepsTheFileButRunsTheChecks)
{
    Load(HOST_SAMPLES_16BIT);
    std::strcpy(Effect().FilePath, "kept.wav");
    Host->ClearTrace();
    ASSERT_TRUE(Act().ChooseItem(IDC_TYPE_LIST, Wave16));
    EXPECT_STREQ(Effect().FilePath, "kept.wav");
    EXPECT_THAT(Changed(), ElementsAre(6, 64));
    EXPECT_FALSE(Enabled(IDC_CHANNEL_LIST));
    EXPECT_THAT(Host->TraceOf(HOST_LOCK), ::testing::SizeIs(1)); // the adjustment only

    // Back to Wave16 from a raw type: the channel choice closes again, once.
    ASSERT_TRUE(Act().ChooseItem(IDC_TYPE_LIST, Float32));
    Host->ClearTrace();
    ASSERT_TRUE(Act().ChooseItem(IDC_TYPE_LIST, Wave16));
    EXPECT_FALSE(Enabled(IDC_CHANNEL_LIST));
    EXPECT_THAT(States(), ElementsAre(std::make_pair(7, 0)));
}

TEST_F(DialogUse, TypeHandlerIgnoresAListWithoutSelection)
{
    Load();
    std::strcpy(Effect().FilePath, "kept.wav");
    Dialog().TypeList.SetCurSel(-1);
    Host->ClearTrace();
    Dialog().OnTypeSelected();
    EXPECT_THAT(Host->Trace(), IsEmpty());
    EXPECT_EQ(Effect().SelType, Wave16);
    EXPECT_STREQ(Effect().FilePath, "kept.wav");
}

// ---- Channel count ----

TEST_F(DialogUse, ChannelChoiceMatchesThePinsOneByOne)
{
    Load();
    ASSERT_TRUE(Act().ChooseItem(IDC_TYPE_LIST, Integer16));
    ASSERT_EQ(Host->PinCount(), 2);
    Host->ClearTrace();

    ASSERT_TRUE(Act().ChooseItem(IDC_CHANNEL_LIST, 2));
    EXPECT_EQ(Effect().SelChannels, 3);
    EXPECT_THAT(Changed(), ElementsAre(7));
    // The host hears of parameter 7 before the pins are matched to it.
    EXPECT_THAT(Actions(), ::testing::IsSupersetOf({HOST_PARAM_CHANGED, HOST_ADD_OUTPUT}));
    const std::vector<int32_t> actions = Actions();
    EXPECT_LT(std::find(actions.begin(), actions.end(), HOST_PARAM_CHANGED) - actions.begin(),
              std::find(actions.begin(), actions.end(), HOST_ADD_OUTPUT) - actions.begin());
    EXPECT_THAT(StatusLines(), ElementsAre("Ext. : i16", "NumChannel : 3", "StartData  : 0"));
    const auto added = Host->TraceOf(HOST_ADD_OUTPUT);
    ASSERT_EQ(added.size(), 2u);
    EXPECT_EQ(added[0].Index, 1); // before the status pin, as the pin count stood then
    EXPECT_EQ(added[1].Index, 2);
    for (const auto& call : added)
        EXPECT_EQ(call.Pin->Flags, PIN_PLAY_BUFFER); // the format of pin 0
    EXPECT_TRUE(AllUnderLock(HOST_ADD_OUTPUT));
    EXPECT_TRUE(NoneUnderLock(HOST_PARAM_CHANGED));
    EXPECT_EQ(Host->PinCount(), 4);

    Host->ClearTrace();
    ASSERT_TRUE(Act().ChooseItem(IDC_CHANNEL_LIST, 0));
    const auto removed = Host->TraceOf(HOST_REMOVE_OUTPUT);
    ASSERT_EQ(removed.size(), 2u);
    EXPECT_EQ(removed[0].Index, 2); // the last channel pin, as the pin count stood then
    EXPECT_EQ(removed[1].Index, 1);
    EXPECT_EQ(Host->PinCount(), 2);
    EXPECT_EQ(Host->PinRecord(1).Flags, STATUS_PIN_FLAGS);
}

TEST_F(DialogUse, ChannelHandlerLeavesWave16AndEmptyListsAlone)
{
    Load();
    // Wave16: the header decides; the handler runs as a host write of parameter 7 would run it.
    Dialog().ChannelList.SetCurSel(3);
    Host->ClearTrace();
    Dialog().OnChannelsSelected();
    EXPECT_THAT(Host->Trace(), IsEmpty());
    EXPECT_EQ(Effect().SelChannels, 1);

    ASSERT_TRUE(Act().ChooseItem(IDC_TYPE_LIST, Integer8));
    const int32_t pins = Host->PinCount();
    Dialog().ChannelList.SetCurSel(-1);
    Host->ClearTrace();
    Dialog().OnChannelsSelected();
    EXPECT_THAT(Host->Trace(), IsEmpty());
    EXPECT_EQ(Effect().SelChannels, 1);
    EXPECT_EQ(Host->PinCount(), pins);
}

} // namespace
} // namespace dialogtest
