// Reading and writing parameters by id: what each id touches, what the host hears, and where
// the host's lock is taken.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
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

// The members and controls a parameter write may change.
struct Snapshot {
    uint8_t Loop, Bypass, AdjustBits;
    int32_t SelType, SelChannels, Type, NumChannel, ProgressOn, MeterOn;
    double Gain;
    std::string FilePath, FileName, WorkingDir;
    int TypeItem, ChannelItem, LoopCheck, Pins;

    // The values are filled in by position, so their order must be that of the fields above.
    // SelType and SelChannels are the choices, while Type and NumChannel come from the stream's
    // own shape. The texts become strings of their own, so a later write to the effect cannot
    // alter a snapshot already taken.
    static Snapshot Of(Harness& h)
    {
        PlugIn& e = h.Effect();
        return {e.Loop, e.Bypass, e.AdjustBits, e.SelType, e.SelChannels, e.Stream.Shape().Type, e.Stream.Shape().Channels, e.ProgressOn,
                e.MeterOn, e.Gain, e.FilePath, e.FileName, e.WorkingDir, h.TypeItem(), h.ChannelItem(),
                h.LoopCheck(), h.ChannelPins()};
    }
    // A field added to the struct must be added here as well, or a write that changes it goes
    // unnoticed. Gain is compared exactly, since an ignored write leaves the very same double.
    bool operator==(const Snapshot& o) const
    {
        return Loop == o.Loop && Bypass == o.Bypass && AdjustBits == o.AdjustBits && SelType == o.SelType
            && SelChannels == o.SelChannels && Type == o.Type && NumChannel == o.NumChannel
            && ProgressOn == o.ProgressOn && MeterOn == o.MeterOn && Gain == o.Gain && FilePath == o.FilePath
            && FileName == o.FileName && WorkingDir == o.WorkingDir && TypeItem == o.TypeItem
            && ChannelItem == o.ChannelItem && LoopCheck == o.LoopCheck && Pins == o.Pins;
    }
};

TEST(SetParameter, IdsThatNameNothingOrAValueOutsideTheListsChangeNothingAndSendNothing)
{
    Harness h;
    // With a name that is not empty, a write that cleared the text would show in the snapshot.
    h.Effect().FileName[0] = 'x';
    // Ids 2 and 10 can be read but not written, and 63 and 65 lie on either side of the writable
    // 64. The values for 6 and 7 lie below and above their lists. 1 << 20 has a zero low byte, so
    // cutting it to a byte would wrongly pick item 0.
    const struct { int32_t Id; int32_t Value; } cases[] = {
        {2, 1}, {10, 1}, {11, 1}, {63, 1}, {65, 1}, {1000, 1}, {-1000000, 1},
        {6, -1}, {6, 6}, {6, 127}, {6, 1 << 20},
        {7, -1}, {7, 8}, {7, 255},
    };
    for (const auto& c : cases) {
        const Snapshot before = Snapshot::Of(h);
        h.ClearTrace();
        int32_t value = c.Value;
        h.Host->SetParameter(c.Id, &value);
        EXPECT_TRUE(Snapshot::Of(h) == before) << "id " << c.Id << " value " << c.Value;
        EXPECT_THAT(h.Host->Trace(), IsEmpty()) << "id " << c.Id << " value " << c.Value;
    }
}

TEST(SetParameter, LoopTakesTheByteAndTheCheckBoxFollowsIt)
{
    Harness h;
    // Each byte here but 0 checks the box, yet Loop keeps the byte itself: 2 gives check 1 and
    // reads back as 2. The closing 0 shows that the box is cleared again after 255.
    const struct { uint8_t Byte; int Check; } cases[] = {{1, 1}, {0, 0}, {2, 1}, {255, 1}, {0, 0}};
    for (const auto& c : cases) {
        h.ClearTrace();
        h.Host->SetByte(1, c.Byte);
        EXPECT_EQ(h.Effect().Loop, c.Byte);
        EXPECT_EQ(h.LoopCheck(), c.Check) << int(c.Byte);
        EXPECT_THAT(h.Changed(), ElementsAre(1));
        EXPECT_EQ(h.Host->GetByte(1, 0xEE), c.Byte);
    }
}

TEST(SetParameter, SwitchesAndValuesWithoutNotification)
{
    Harness h;
    h.Host->SetByte(3, 1);
    EXPECT_EQ(h.Effect().Bypass, 1);
    h.Host->SetByte(3, 0);
    EXPECT_EQ(h.Effect().Bypass, 0);
    // The byte is kept as it was written: 2 plays like 0, and a pause click sets it to 0.
    h.Host->SetByte(3, 2);
    EXPECT_EQ(h.Effect().Bypass, 2);
    h.Host->SetInt(512, 0);
    EXPECT_EQ(h.Effect().ProgressOn, 0);
    h.Host->SetInt(512, 7);
    EXPECT_EQ(h.Effect().ProgressOn, 7);
    h.Host->SetDouble(-2, 0.25);
    EXPECT_EQ(h.Effect().Gain, 0.25);
    EXPECT_THAT(h.Calls({HOST_LOCK, HOST_UNLOCK}), IsEmpty()) << "these ids take no lock";
    // The levels, which blocks write, are reset under the lock.
    h.Effect().Levels[3] = 5.0;
    h.Host->SetInt(-1, 1);
    EXPECT_EQ(h.Effect().MeterOn, 1);
    for (double level : h.Effect().Levels)
        EXPECT_EQ(level, -h.Effect().LevelRef);
    EXPECT_THAT(h.Changed(), IsEmpty());
    EXPECT_THAT(h.Calls({HOST_LOCK, HOST_UNLOCK}), ElementsAre("HOST_LOCK 0", "HOST_UNLOCK 0"));
}

TEST(SetParameter, ValuesAreReadFromAnyAddress)
{
    Harness h;
    // The alignment makes the offsets certain: bytes + 1 can never suit a double, nor bytes + 3 an
    // int32_t. Without it an odd offset might land on an aligned address by chance.
    alignas(8) uint8_t bytes[16] = {};
    const double gain = 0.75;
    std::memcpy(bytes + 1, &gain, sizeof gain);
    h.Host->SetParameter(-2, bytes + 1);
    EXPECT_EQ(h.Effect().Gain, 0.75);
    const int32_t progress = 0;
    std::memcpy(bytes + 3, &progress, sizeof progress);
    h.Host->SetParameter(512, bytes + 3);
    EXPECT_EQ(h.Effect().ProgressOn, 0);
}

TEST(SetParameter, AdjustIsKeptOnlyWhereBitAdjustmentIsAvailable)
{
    // In these rows a 1 is kept only where the type is not Float32 and its sample width differs
    // from the host's: Wave16 keeps it at 32 bits but not at 16, and Integer32 loses it at 32. The
    // last row writes 0 where a 1 would stay, so the byte is not simply forced on.
    const struct { int32_t HostWidth; int32_t Type; uint8_t Written; uint8_t Kept; } cases[] = {
        {HOST_SAMPLES_16BIT, Float32, 1, 0},
        {HOST_SAMPLES_32BIT, Float32, 1, 0},
        {HOST_SAMPLES_16BIT, Wave16, 1, 0},
        {HOST_SAMPLES_32BIT, Wave16, 1, 1},
        {HOST_SAMPLES_16BIT, Integer8, 1, 1},
        {HOST_SAMPLES_32BIT, Integer32, 1, 0},
        {HOST_SAMPLES_32BIT, Wave16, 0, 0},
    };
    for (const auto& c : cases) {
        refhost::Settings settings;
        settings.SampleFormat = c.HostWidth;
        Harness h(settings);
        // The type has to be chosen first, since whether the 1 is kept depends on it. Clearing the
        // trace afterwards drops what this choice told the host.
        h.Host->SetInt(6, c.Type);
        h.ClearTrace();
        h.Host->SetByte(64, c.Written);
        EXPECT_EQ(h.Effect().AdjustBits, c.Kept) << "width " << c.HostWidth << " type " << c.Type;
        EXPECT_EQ(h.Host->GetByte(64, 0xEE), c.Kept);
        EXPECT_EQ(h.Changed().back(), 64) << "sent in both cases";
    }
}

TEST(SetParameter, TypeAndChannelsGoThroughTheListsAsAUserChoiceWould)
{
    Harness h;
    h.Host->SetInt(6, Integer16);
    EXPECT_EQ(h.TypeItem(), Integer16);
    EXPECT_EQ(h.Effect().SelType, Integer16);
    EXPECT_EQ(h.Host->GetInt(6, -5), Integer16);
    h.ClearTrace();
    // The value is an index from 0, while SelChannels and the pins are counts: 2 means three
    // channels, and reading id 7 gives the index 2 again.
    h.Host->SetInt(7, 2);
    EXPECT_EQ(h.ChannelItem(), 2);
    EXPECT_EQ(h.Effect().SelChannels, 3);
    EXPECT_EQ(h.Host->GetInt(7, -5), 2);
    EXPECT_EQ(h.ChannelPins(), 3);
    EXPECT_THAT(h.Changed(), ElementsAre(7));
}

TEST(SetParameter, ANegativeStreamPositionOnlyTakesAndReleasesTheLock)
{
    Harness h;
    h.ClearTrace();
    h.Host->SetInt(4, -1);
    EXPECT_THAT(h.Calls({HOST_LOCK, HOST_UNLOCK, HOST_PARAM_CHANGED}), ElementsAre("HOST_LOCK 0", "HOST_UNLOCK 0"));
}

TEST(SetParameter, PositionMovesTheBarAndTellsTheHost)
{
    Harness h;
    h.ClearTrace();
    h.Host->SetInt(9, 40);
    EXPECT_EQ(h.Host->GetInt(9, -5), 40);
    EXPECT_THAT(h.Changed(), ElementsAre(9));
}

TEST(GetParameter, AnswersZeroAndWritesOnlyTheIdsItKnows)
{
    Harness h;
    h.Effect().Loop = 1;
    h.Effect().EndOfFile = 1;
    h.Effect().AdjustBits = 1;
    h.Effect().SelType = Float32;
    std::strcpy(h.Effect().FileName, "a.f32");
    std::strcpy(h.Effect().WorkingDir, "dir/");
    // Parameters 7 and 9 read what the dialog shows: the channel list's choice and the bar's
    // position.
    h.Effect().ChannelItem = 5;
    h.Effect().PositionPercent = 42;
    // Bytes is the length of the value, and integers appear low byte first: 42 is {42, 0, 0, 0}.
    // Texts include their terminating 0.
    const struct { int32_t Id; int Bytes; std::vector<uint8_t> Expected; } cases[] = {
        {1, 1, {1}},
        {2, 1, {1}},
        {64, 1, {1}},
        {6, 4, {4, 0, 0, 0}},
        {7, 4, {5, 0, 0, 0}},
        {9, 4, {42, 0, 0, 0}},
        {4, 4, {0, 0, 0, 0}},
        {0, 6, {'a', '.', 'f', '3', '2', 0}},
        {8, 5, {'d', 'i', 'r', '/', 0}},
        // The buffer is left as it was.
        {3, 0, {}}, {512, 0, {}}, {-1, 0, {}}, {-2, 0, {}}, {11, 0, {}}, {1000, 0, {}},
    };
    for (const auto& c : cases) {
        uint8_t buffer[1024];
        std::memset(buffer, 0xCC, sizeof buffer);
        EXPECT_EQ(h.Host->GetParameter(c.Id, buffer), 0) << "id " << c.Id;
        EXPECT_EQ(std::vector<uint8_t>(buffer, buffer + c.Bytes), c.Expected) << "id " << c.Id;
        // For the rows with no bytes this looks at buffer[0], which shows that the answer 0 came
        // without a write.
        EXPECT_EQ(buffer[c.Bytes], 0xCC) << "id " << c.Id << ": nothing written past the value";
    }
}

TEST(GetParameter, PinTypeIsTheHostsFormatOfTheFirstPin)
{
    Harness h;
    h.SetChannelPins(2, PIN_VECTOR | PIN_FLOAT32, 16);
    h.ClearTrace();
    const PinFormat format = h.Host->GetPinFormatParam();
    EXPECT_EQ(format.Flags, PIN_VECTOR | PIN_FLOAT32);
    EXPECT_EQ(format.Count, 16);
    EXPECT_THAT(h.Calls({HOST_GET_PIN_FORMAT}), ElementsAre("HOST_GET_PIN_FORMAT 0"));
}

TEST(GetParameter, LevelsOfChannelsThatAreNotThereAreTiny)
{
    Harness h;
    h.SetChannelPins(0);
    // The level is set while its channel has no pin, so the tiny answer must come from the pin
    // count and not from the stored value.
    h.Effect().Levels[0] = -12.5;
    EXPECT_EQ(h.Host->GetDouble(-3, 7.0), 1e-18) << "only the status pin";
    h.SetChannelPins(1);
    h.ClearTrace();
    EXPECT_EQ(h.Host->GetDouble(-3, 7.0), -12.5);
    EXPECT_THAT(h.Calls({HOST_LOCK, HOST_UNLOCK}), ElementsAre("HOST_LOCK 0", "HOST_UNLOCK 0"));
    // Ids run downwards from -3, the channel being -3 - id: -4 is channel 1, the first one missing
    // when there is one channel pin.
    EXPECT_EQ(h.Host->GetDouble(-4, 7.0), 1e-18);
    // With 20 channel pins, the pin count cannot be what refuses channel 16.
    h.SetChannelPins(20);
    EXPECT_EQ(h.Host->GetDouble(-19, 7.0), 1e-18) << "channel 16";
    // Here -3 - id is 2147483645, which fits an int32_t, whereas negating the id first would
    // overflow.
    EXPECT_EQ(h.Host->GetDouble(INT32_MIN, 7.0), 1e-18);
}

TEST(GetParameter, ReadingTakesNoLockButForPositionAndLevels)
{
    Harness h;
    h.ClearTrace();
    for (int32_t id : {0, 8, 1, 2, 64, 6, 7, 9, 10, 3, 512, -1, -2}) {
        uint8_t buffer[1024] = {};
        h.Host->GetParameter(id, buffer);
    }
    EXPECT_THAT(h.Calls({HOST_LOCK, HOST_UNLOCK}), IsEmpty());
    h.Host->GetInt(4);
    EXPECT_THAT(h.Calls({HOST_LOCK, HOST_UNLOCK}), ElementsAre("HOST_LOCK 0", "HOST_UNLOCK 0"));
}

TEST(StatusParameter, FollowsTheTwoParameterTextsNotTheStream)
{
    ScratchDir dir;
    const std::string file = dir.File("a.i16");
    WriteRaw(file, 64);
    Harness h;
    EXPECT_EQ(h.Host->GetText(10), "FILE NOT FOUND!!!") << "both texts empty";

    // The directory brings its own separator at the end, and the name follows it directly. Both
    // texts are written straight into the members, without selecting a file.
    std::strcpy(h.Effect().WorkingDir, (dir.Path() + platform::kPathSeparator).c_str());
    std::strcpy(h.Effect().FileName, "a.i16");
    EXPECT_EQ(h.Host->GetText(10), "FILE OPENED");
    std::strcpy(h.Effect().FileName, "b.i16");
    EXPECT_EQ(h.Host->GetText(10), "FILE NOT FOUND!!!");
    std::strcpy(h.Effect().FileName, "a.i16");
    std::remove(file.c_str());
    // The texts are the same as when the file was found, so the answer comes from looking at the
    // disk on each read.
    EXPECT_EQ(h.Host->GetText(10), "FILE NOT FOUND!!!") << "the file went away";
}

TEST(StatusParameter, AJoinedPathThatDoesNotFitNamesNoFile)
{
    Harness h;
    // Each text nearly fills its own buffer; together they are far beyond the join's 1024 bytes.
    std::memset(h.Effect().WorkingDir, 'd', kPathBufferSize - 1);
    h.Effect().WorkingDir[kPathBufferSize - 1] = 0;
    std::memset(h.Effect().FileName, 'f', kPathBufferSize - 1);
    h.Effect().FileName[kPathBufferSize - 1] = 0;
    EXPECT_EQ(h.Host->GetText(10), "FILE NOT FOUND!!!");
    EXPECT_EQ(h.Effect().WorkingDir[kPathBufferSize - 1], 0);
}

} // namespace
} // namespace paramtest
