// The settings in the host's project: the three chunks as saved, and the restore from them.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "EffectHarness.h"
#include "SampleFiles.h"
#include "platform/Path.h"
#include "params/SettingsBlock.h"
#include "resource.h"

namespace paramtest {
namespace {

using namespace std::string_literals;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

const std::string kSep(1, platform::kPathSeparator);

// Lowest byte first, whatever the machine's own order: 5 gives 5, 0, 0, 0.
std::vector<uint8_t> Int32Bytes(int32_t v)
{
    return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
}

// The block a save would write.
std::vector<uint8_t> Block(const std::string& text, uint8_t adjust, uint8_t type, uint8_t channels)
{
    // Bytes 0 to 1019 hold the path, 1020 to 1022 the adjust, type and channel choices, and 1023
    // stays 0.
    std::vector<uint8_t> block(1024, 0);
    // The cut at 1020 keeps a long text off the setting bytes; a text of 1020 characters or more
    // therefore has no terminator.
    std::memcpy(block.data(), text.data(), std::min(text.size(), size_t(1020)));
    block[1020] = adjust;
    block[1021] = type;
    block[1022] = channels;
    return block;
}

std::string TextOf(const std::vector<uint8_t>& block)
{
    return std::string(reinterpret_cast<const char*>(block.data()), strnlen(reinterpret_cast<const char*>(block.data()), 1020));
}

std::vector<std::vector<uint8_t>> Chunks(const std::vector<uint8_t>& block, uint8_t loop)
{
    // A save puts the path's length in the first chunk, yet it is 0 here whatever the block's
    // text, so these tests also show that the restore does not depend on it.
    return {Int32Bytes(0), block, {loop}};
}

// A path outside the host directory of exactly 260 characters.
std::string Outside260()
{
    std::string path = "C:" + kSep + "elsewhere" + kSep;
    // The prefix has 13 characters, so 247 x's bring the path to 260.
    return path + std::string(260 - path.size(), 'x');
}

// ---- Saving ----

TEST(SaveSettings, ThreeChunksOf4And1024And1Bytes)
{
    Harness h;
    std::strcpy(h.Effect().FilePath, "q.i08");
    h.Effect().AdjustBits = 1;
    h.Effect().Loop = 1;
    h.Effect().TypeItem = 3;
    h.Effect().ChannelItem = 6;
    h.Host->SaveSettings();
    const auto saves = h.Host->TraceOf(HOST_SAVE_DATA);
    ASSERT_EQ(saves.size(), 3u);
    // For a save the index argument carries the chunk's size in bytes. The first chunk holds the
    // length of "q.i08", which is 5.
    EXPECT_EQ(saves[0].Index, 4);
    EXPECT_EQ(saves[0].Bytes, Int32Bytes(5));
    EXPECT_EQ(saves[1].Index, 1024);
    EXPECT_EQ(saves[1].Bytes, Block("q.i08", 1, 3, 6));
    EXPECT_EQ(saves[2].Index, 1);
    EXPECT_EQ(saves[2].Bytes, std::vector<uint8_t>{1});
    EXPECT_THAT(h.Calls({HOST_LOCK, HOST_UNLOCK}), IsEmpty());
}

TEST(SaveSettings, AListWithoutSelectionIsSavedAs255)
{
    Harness h;
    h.Effect().TypeItem = -1;
    h.Effect().ChannelItem = -1;
    h.Host->SaveSettings();
    const auto block = h.Host->TraceOf(HOST_SAVE_DATA).at(1).Bytes;
    // -1 stored in one byte reads back as 255, an index beyond both lists, so a restore leaves the
    // selection alone.
    EXPECT_EQ(block[1021], 255);
    EXPECT_EQ(block[1022], 255);
    EXPECT_EQ(block[1023], 0);
}

TEST(SaveSettings, PathsBelowTheHostDirectoryAreSavedRelativeToIt)
{
    const std::string host = HostDirectory();
    const std::string outside = Outside260();
    struct Case { std::string Path, Saved; };
    // A shortened path keeps the separator that followed the host directory. The directory's name
    // alone, with nothing after it, is saved whole.
    const Case cases[] = {
        {host + kSep + "samples" + kSep + "a.wav", kSep + "samples" + kSep + "a.wav"},
        {host + kSep + "a.wav", kSep + "a.wav"},
        // A sibling whose name extends the host directory's name is kept whole.
        {host + "Old" + kSep + "a.wav", host + "Old" + kSep + "a.wav"},
        {host, host},
        {"", ""},
        // Only the first 260 characters of a path outside are kept.
        {outside + "tail.wav", outside},
    };
    for (const Case& c : cases) {
        Harness h;
        std::strcpy(h.Effect().FilePath, c.Path.c_str());
        h.Host->SaveSettings();
        const auto saves = h.Host->TraceOf(HOST_SAVE_DATA);
        ASSERT_EQ(saves.size(), 3u);
        // The first chunk counts the full path, not the saved text: the last case has 268
        // characters there and 260 in the block.
        EXPECT_EQ(saves[0].Bytes, Int32Bytes(int32_t(c.Path.size()))) << "the full path's length: " << c.Path;
        EXPECT_EQ(TextOf(saves[1].Bytes), c.Saved) << c.Path;
    }
}

// ---- Restoring ----

struct RestoreScene {
    // Members are destroyed in reverse order, so the harness and its effect go before the folders
    // whose files the effect may have open. Keep H after them.
    ScratchDir Below{ScratchDir::Where::BelowHost};
    ScratchDir Outside;
    Harness H;
    explicit RestoreScene(const refhost::Settings& settings = {}) : H(settings) {}
    PlugIn& E() { return H.Effect(); }
    // The block's text for a file of the folder below the host directory.
    std::string Relative(const std::string& name) const
    {
        // Cutting off the host directory leaves the separator in front: with host /h and folder
        // /h/t, a.wav becomes /t/a.wav. This needs Below to lie under HostDirectory().
        return Below.Path().substr(HostDirectory().size()) + kSep + name;
    }
    void Restore(const std::vector<uint8_t>& block, uint8_t loop = 0)
    {
        H.Host->SetLoadChunks(Chunks(block, loop));
        // Cleared just before the load, so that the notifications and calls checked afterwards
        // come from the restore and not from pins a test set up earlier.
        H.ClearTrace();
        H.Host->LoadSettings();
    }
};

TEST(LoadSettings, ARawFileBelowTheHostTakesTheChannelPinsTheHostRestored)
{
    RestoreScene s;
    s.H.SetChannelPins(3);
    WriteRaw(s.Below.File("take.i16"), 600);
    s.Restore(Block(s.Relative("take.i16"), 0, Integer16, 2));
    EXPECT_EQ(s.E().FilePath, s.Below.Path() + kSep + "take.i16");
    EXPECT_EQ(s.E().WorkingDir, s.Below.Path() + kSep);
    EXPECT_EQ(s.E().FileName, "take.i16"s);
    EXPECT_EQ(s.E().SelType, Integer16);
    EXPECT_EQ(s.E().SelChannels, 3);
    EXPECT_EQ(s.H.ChannelItem(), 2);
    EXPECT_EQ(s.H.TypeItem(), Integer16);
    EXPECT_TRUE(s.H.ChannelListEnabled());
    EXPECT_EQ(s.H.FileTitle(), "take.i16");
    EXPECT_THAT(s.H.StatusLines(), ElementsAre("Ext. : i16", "NumChannel : 3", "StartData  : 0"));
    // Ids 0, 8 and 10 are the file name, the folder and the status. The second 7 comes when a file
    // has been opened; restores that end with no file stop after 10.
    EXPECT_THAT(s.H.Changed(), ElementsAre(7, 0, 8, 10, 7));
    EXPECT_THAT(s.H.States(), ElementsAre(std::pair<int32_t, int>(7, 1)));
    // The enabled state of the channel choice goes out between the two notifications of 7.
    EXPECT_THAT(s.H.Notifications(),
                ElementsAre("changed 7", "state 7=1", "changed 0", "changed 8", "changed 10", "changed 7"));
    // The three pins already fit the file's three channels, so nothing is added or removed and no
    // lock is taken.
    EXPECT_THAT(s.H.Calls({HOST_LOCK, HOST_UNLOCK, HOST_ADD_OUTPUT, HOST_REMOVE_OUTPUT}), IsEmpty());
    EXPECT_THAT(s.H.Calls({HOST_LOAD_DATA}), ElementsAre("HOST_LOAD_DATA 4", "HOST_LOAD_DATA 1024", "HOST_LOAD_DATA 1"));
    EXPECT_EQ(s.H.Host->GetText(10), "FILE OPENED");
}

// A WAV file's header brings its channel count: a restored Wave16 choice leaves the channel list
// and parameter 7 disabled, where a raw type enables both.
TEST(LoadSettings, OnlyARawTypeEnablesTheChannelChoice)
{
    const struct { uint8_t Type; bool Enabled; } cases[] = {{Wave16, false}, {Integer16, true}};
    for (const auto& c : cases) {
        RestoreScene s;
        const std::string path = s.Outside.File("st.wav");
        WriteWav(path, 2, 30);
        ASSERT_FALSE(s.H.ChannelListEnabled());
        // The raw case has an empty path: the type alone enables the list, without a file being
        // opened.
        s.Restore(Block(c.Type == Wave16 ? path : "", 0, c.Type, 1));
        EXPECT_EQ(s.H.ChannelListEnabled(), c.Enabled) << int(c.Type);
        EXPECT_EQ(s.E().Dialog.NumChannelEnabled, c.Enabled ? 1 : 0) << int(c.Type);
        if (c.Enabled)
            EXPECT_THAT(s.H.States(), ElementsAre(std::pair<int32_t, int>(7, 1)));
        else
            EXPECT_THAT(s.H.States(), IsEmpty()) << "parameter 7 stays disabled";
    }
}

TEST(LoadSettings, AWavFileWithOnlyTheStatusPinAddsItsPinsUnderTheLock)
{
    // With a block length of 0 no pins are added, but the lock and unlock calls are still
    // expected.
    const struct { int32_t BlockLength; int32_t Pins; } cases[] = {{128, 2}, {0, 0}};
    for (const auto& c : cases) {
        refhost::Settings settings;
        settings.BlockLength = c.BlockLength;
        RestoreScene s(settings);
        s.H.SetChannelPins(0);
        const std::string path = s.Outside.File("st.wav");
        WriteWav(path, 2, 30);
        s.Restore(Block(path, 0, Wave16, 0));
        EXPECT_EQ(s.E().FilePath, path);
        // The saved channel item is 0, which means one channel; the 2 in the WAV header wins and
        // gives item 1 below.
        EXPECT_EQ(s.E().SelChannels, 2);
        // 44 is where the samples start in a plain PCM WAV file: 12 bytes for RIFF, 24 for the
        // format chunk and 8 for the data chunk's header.
        EXPECT_THAT(s.H.StatusLines(), Contains("StartData  : 44"));
        EXPECT_EQ(s.H.ChannelItem(), 1);
        EXPECT_EQ(s.H.ChannelPins(), c.Pins) << "block length " << c.BlockLength;
        std::vector<std::string> expected = {"HOST_LOCK 0"};
        for (int32_t i = 0; i < c.Pins; ++i)
            expected.push_back("HOST_ADD_OUTPUT " + std::to_string(i));
        expected.push_back("HOST_UNLOCK 0");
        EXPECT_EQ(s.H.Calls({HOST_LOCK, HOST_UNLOCK, HOST_ADD_OUTPUT}), expected);
        for (const auto& add : s.H.Host->TraceOf(HOST_ADD_OUTPUT)) {
            ASSERT_TRUE(add.Pin);
            EXPECT_EQ(add.Pin->Flags, PIN_PLAY_BUFFER) << "the dialog's settings";
            EXPECT_EQ(add.Pin->Count, c.BlockLength);
        }
        EXPECT_THAT(s.H.Changed(), ElementsAre(7, 0, 8, 10, 7));
        EXPECT_THAT(s.H.Host->Violations(), IsEmpty());
    }
}

// A host that kept only the status pin says nothing of a raw file's channels: the saved channel
// choice does, and the pins are made for it, as for a WAV file's header.
TEST(LoadSettings, ARawFileWithOnlyTheStatusPinTakesTheSavedChannelCount)
{
    RestoreScene s;
    s.H.SetChannelPins(0);
    const std::string path = s.Outside.File("take.i16");
    WriteRaw(path, 600);
    s.Restore(Block(path, 0, Integer16, 2));
    EXPECT_EQ(s.E().FilePath, path);
    // Saved item 2 means three channels, so three pins are made although the host kept none.
    EXPECT_EQ(s.E().SelChannels, 3);
    EXPECT_EQ(s.H.ChannelItem(), 2);
    EXPECT_EQ(s.H.ChannelPins(), 3);
    EXPECT_THAT(s.H.StatusLines(), Contains("NumChannel : 3"));
    EXPECT_EQ(s.H.Host->GetText(10), "FILE OPENED");

    // The restored file plays at the next start.
    s.H.Host->Start();
    EXPECT_EQ(s.E().Streaming, 1);
    s.H.Host->Stop();
    EXPECT_THAT(s.H.Host->Violations(), IsEmpty());
}

TEST(LoadSettings, MissingOrUnrecognisedFilesEndWithNoFile)
{
    RestoreScene s;
    // These three files exist, so it is their extension and not their absence that leaves the
    // effect with no file.
    WriteRaw(s.Outside.File("f.flt"), 64);
    WriteRaw(s.Outside.File("f.dat"), 64);
    WriteRaw(s.Outside.File("f.raw"), 64);
    const std::string cases[] = {
        s.Outside.File("f.flt"), s.Outside.File("f.dat"), s.Outside.File("f.raw"),
        s.Outside.File("gone.i16"), s.Relative("gone.wav"), "",
    };
    for (const std::string& text : cases) {
        // One scene serves all six cases, so the pins, the streaming flag and a status line are
        // set again for each, giving the restore something to clear or to leave alone.
        s.H.SetChannelPins(3);
        s.E().Streaming = 1;
        s.E().Dialog.StatusList.AddString("old line");
        s.Restore(Block(text, 0, Float64, 0));
        EXPECT_EQ(s.E().FilePath[0], 0) << text;
        EXPECT_EQ(s.E().Streaming, 0) << text;
        EXPECT_THAT(s.H.StatusLines(), IsEmpty()) << text;
        EXPECT_EQ(s.H.FileTitle(), " ") << text;
        EXPECT_EQ(s.H.ChannelPins(), 3) << text << ": the pins are not touched";
        EXPECT_THAT(s.H.Changed(), ElementsAre(7, 0, 8, 10)) << text;
        EXPECT_EQ(s.H.TypeItem(), Float64) << text;
    }
    // Holds for the last case, the empty text, so that case has to stay at the end of the list.
    EXPECT_EQ(s.E().FileName, ""s);
}

TEST(LoadSettings, TheFileNameParametersNameTheSavedFileEvenWhenItIsMissing)
{
    RestoreScene s;
    s.Restore(Block(s.Relative("gone.i16"), 0, Integer16, 0));
    // FilePath is empty because there is no file to play, while parameters 0 and 8 still name the
    // saved file and its folder.
    EXPECT_EQ(s.E().FilePath[0], 0);
    EXPECT_EQ(s.H.Host->GetText(0), "gone.i16");
    EXPECT_EQ(s.H.Host->GetText(8), s.Below.Path() + kSep);
    EXPECT_EQ(s.H.Host->GetText(10), "FILE NOT FOUND!!!");
}

TEST(LoadSettings, AHostWithNoDataLeavesTheBuffersZero)
{
    RestoreScene s;
    s.E().Loop = 1;
    s.E().Dialog.TypeList.SetCurSel(4);
    s.E().Dialog.ChannelList.SetCurSel(5);
    s.H.Host->SetLoadChunks({});
    s.H.ClearTrace();
    s.H.Host->LoadSettings();
    // Without data the block is all zeros, and 0 names the first item of both lists, so the
    // presets 4 and 5 are replaced. Loop, by contrast, keeps its 1.
    EXPECT_EQ(s.H.TypeItem(), 0);
    EXPECT_EQ(s.H.ChannelItem(), 0);
    EXPECT_EQ(s.E().Loop, 1) << "kept";
    EXPECT_EQ(s.E().FilePath[0], 0);
    EXPECT_EQ(s.H.FileTitle(), " ");
    EXPECT_THAT(s.H.Changed(), ElementsAre(7, 0, 8, 10));
}

TEST(LoadSettings, ListIndexesThatNameNoItemAreSkipped)
{
    // The type list has items 0 to 5 and the channel list 0 to 7, so 6 and 8 are the first values
    // past the end. 127 and 128 lie on either side of a byte's sign bit. The presets 4 and 5 show
    // that a skipped index leaves the selection alone.
    const struct { uint8_t Type, Channels; int TypeItem, ChannelItem; bool ChannelSent; } cases[] = {
        {6, 8, 4, 5, false}, {127, 127, 4, 5, false}, {128, 128, 4, 5, false}, {255, 255, 4, 5, false},
        {5, 7, 5, 7, true}, {0, 0, 0, 0, true},
    };
    for (const auto& c : cases) {
        RestoreScene s;
        s.E().Dialog.TypeList.SetCurSel(4);
        s.E().Dialog.ChannelList.SetCurSel(5);
        s.Restore(Block("", 0, c.Type, c.Channels));
        EXPECT_EQ(s.H.TypeItem(), c.TypeItem) << int(c.Type);
        EXPECT_EQ(s.H.ChannelItem(), c.ChannelItem) << int(c.Channels);
        const std::vector<int32_t> changed = s.H.Changed();
        ASSERT_FALSE(changed.empty());
        EXPECT_EQ(changed.front() == 7, c.ChannelSent) << int(c.Channels);
    }
}

TEST(LoadSettings, LoopTakesTheByteAndOnlyOneChecksTheBox)
{
    // Loop stores the byte as it is, but the box is checked for 1 alone: 2 gives Loop 2 and an
    // empty box.
    const struct { uint8_t Byte; int Check; } cases[] = {{0, 0}, {1, 1}, {2, 0}, {255, 0}};
    for (const auto& c : cases) {
        RestoreScene s;
        s.Restore(Block("", 0, 0, 0), c.Byte);
        EXPECT_EQ(s.E().Loop, c.Byte);
        EXPECT_EQ(s.H.LoopCheck(), c.Check) << int(c.Byte);
    }
}

TEST(LoadSettings, AdjustBitsIsRestoredOnlyWhereItIsAvailable)
{
    // A saved 7 restores as 1. On the 16-bit host a Wave16 choice has nothing to adjust, so a
    // saved 1 comes back as 0.
    const struct { int32_t HostWidth; uint8_t Saved; uint8_t Restored; } cases[] = {
        {HOST_SAMPLES_32BIT, 1, 1}, {HOST_SAMPLES_32BIT, 7, 1}, {HOST_SAMPLES_32BIT, 0, 0}, {HOST_SAMPLES_16BIT, 1, 0},
    };
    for (const auto& c : cases) {
        refhost::Settings settings;
        settings.SampleFormat = c.HostWidth;
        RestoreScene s(settings);
        const std::string path = s.Outside.File("a.wav");
        WriteWav(path, 1, 10);
        s.Restore(Block(path, c.Saved, Wave16, 0));
        EXPECT_EQ(s.E().AdjustBits, c.Restored) << c.HostWidth << " " << int(c.Saved);
    }
}

TEST(LoadSettings, ThePinControlsFollowTheRestoredPins)
{
    RestoreScene s;
    s.H.SetChannelPins(1, PIN_VECTOR | PIN_FLOAT32, 32);
    s.Restore(Block("", 0, 0, 0));
    PlugIn& e = s.E();
    // Compared by item data, not by index, so the check does not depend on the order of the list.
    // The pin's combined flags are split, the vector part to one list and the float part to the
    // other.
    EXPECT_EQ(e.Dialog.PinKindList.GetItemData(e.Dialog.PinKindList.GetCurSel()), intptr_t(PIN_VECTOR));
    EXPECT_EQ(e.Dialog.DataTypeList.GetItemData(e.Dialog.DataTypeList.GetCurSel()), intptr_t(PIN_FLOAT32));
    EXPECT_TRUE(e.Dialog.DataTypeList.IsEnabled());
    EXPECT_TRUE(e.Dialog.LengthEdit.IsEnabled());
    char length[16] = {};
    e.Dialog.LengthEdit.GetText(length, sizeof length);
    EXPECT_STREQ(length, "32");
}

TEST(LoadSettings, SavedTextsAreReadWithinTheirBytes)
{
    RestoreScene s;
    // 1020 path characters and no terminator before the setting bytes.
    std::vector<uint8_t> block(1024, 'p');
    block[1020] = 0;
    block[1021] = Integer8;
    block[1022] = 1;
    block[1023] = 0;
    s.Restore(block);
    EXPECT_EQ(s.E().FilePath[0], 0) << "no such file";
    EXPECT_EQ(s.H.TypeItem(), Integer8);
    EXPECT_EQ(s.H.ChannelItem(), 1);
    EXPECT_EQ(s.H.FileTitle(), " ");
    // A relative text that does not fit after the host directory is no file either.
    std::vector<uint8_t> relative = Block(kSep + std::string(1018, 'r'), 0, Integer8, 1);
    s.Restore(relative);
    EXPECT_EQ(s.E().FilePath[0], 0);
    EXPECT_EQ(s.H.FileTitle(), " ");
}

// A saved path whose directory is longer than its 261 bytes is taken as no path: the file-name
// parameters are not left with a cut directory that names some other folder.
TEST(LoadSettings, APathWithAPartLongerThan260CharactersIsTakenAsNoPath)
{
    RestoreScene s;
    // The one folder name of 366 characters passes the limit of 260 by itself, whatever the
    // scratch folder's length.
    const std::string path = s.Outside.Path() + kSep + std::string(366, 'd') + kSep + "a.i16";
    s.Restore(Block(path, 0, Integer16, 1));
    EXPECT_STREQ(s.E().FilePath, "");
    // Unlike a file that is merely missing, which parameters 0 and 8 still name, here both are
    // empty.
    EXPECT_EQ(s.H.Host->GetText(8), "");
    EXPECT_EQ(s.H.Host->GetText(0), "");
    EXPECT_EQ(s.H.Host->GetText(10), "FILE NOT FOUND!!!");
}

// Two separators begin a network path: it is restored as it stands, not below the host.
TEST(LoadSettings, ANetworkPathIsRestoredAsItStands)
{
    RestoreScene s;
    const std::string share = kSep + kSep + "server" + kSep + "share" + kSep;
    s.Restore(Block(share + "a.wav", 0, Wave16, 0));
    // The share need not exist: parameters 0 and 8 show how the text was split, and the test does
    // not look at FilePath.
    EXPECT_EQ(s.H.Host->GetText(8), share);
    EXPECT_EQ(s.H.Host->GetText(0), "a.wav");
}

TEST(LoadSettings, AnAbsolutePathOutsideTheHostIsRestoredUnchanged)
{
    RestoreScene s;
    const std::string path = s.Outside.File("out.i08");
    WriteRaw(path, 64);
    s.Restore(Block(path, 0, Integer8, 0));
    EXPECT_EQ(s.E().FilePath, path);
    EXPECT_EQ(s.E().SelType, Integer8);
}

} // namespace
} // namespace paramtest
