// The format of the channel pins: chosen in the dialog, changed by the host, written as
// parameter 5; and the availability of bit adjustment that follows the pin kind.

#include "DialogFixture.h"

namespace dialogtest {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr int kScalar = 0, kVector = 1, kPlayBuffer = 2;
constexpr int kInt8 = 0, kInt16 = 1, kInt32 = 2, kFloat32 = 3, kDouble64 = 4;
constexpr int32_t kBlock = 128;

PinFormat Format(uint32_t flags, int32_t length, int32_t count)
{
    PinFormat format{};
    format.Flags = flags;
    format.Length = length;
    format.Count = count;
    return format;
}

PinFormat StatusPin() { return Format(STATUS_PIN_FLAGS, 1, 1); }

class PinConfig : public DialogFixture {
protected:
    // Three channel pins and the status pin, as a host that restored them would have them.
    void LoadWithThreeChannels(int32_t sampleFormat = HOST_SAMPLES_16BIT)
    {
        Load(sampleFormat, kBlock);
        const PinFormat channel = Format(PIN_PLAY_BUFFER, kBlock, kBlock);
        Host->SetPins({channel, channel, channel, StatusPin()});
        Host->ClearTrace();
    }
    // Every channel pin has `format`'s flags, length and count; the status pin is untouched.
    void ExpectChannelPins(uint32_t flags, int32_t length)
    {
        const int32_t pins = Host->PinCount();
        for (int32_t pin = 0; pin < pins - 1; ++pin) {
            SCOPED_TRACE(pin);
            EXPECT_EQ(Host->PinRecord(pin).Flags, flags);
            EXPECT_EQ(Host->PinRecord(pin).Length, length);
            EXPECT_EQ(Host->PinRecord(pin).Count, length);
        }
        EXPECT_EQ(Host->PinRecord(pins - 1).Flags, STATUS_PIN_FLAGS);
        EXPECT_EQ(Host->PinRecord(pins - 1).Count, 1);
    }
    // One locked step: every channel pin set under the lock, the notifications after it.
    void ExpectOneLockedApply(size_t pins)
    {
        const auto sets = Host->TraceOf(HOST_SET_PIN_FORMAT);
        ASSERT_EQ(sets.size(), pins);
        for (size_t i = 0; i < sets.size(); ++i)
            EXPECT_EQ(sets[i].Index, int32_t(i));
        EXPECT_TRUE(AllUnderLock(HOST_SET_PIN_FORMAT));
        EXPECT_TRUE(NoneUnderLock(HOST_PARAM_CHANGED));
    }
};

struct UserChoice {
    const char* Name;
    int Kind, DataType;       // DataType -1: left as it is
    const char* Length;       // typed into the length field first; null: not typed
    uint32_t Flags;
    int32_t PinLength;
    bool DataTypeEnabled, LengthEnabled;
    const char* FieldText;
};

class PinChoice : public PinConfig, public ::testing::WithParamInterface<UserChoice> {};

TEST_P(PinChoice, AppliesToEveryChannelPinInOneLockedStep)
{
    const UserChoice& c = GetParam();
    LoadWithThreeChannels();
    ASSERT_TRUE(Act().ChooseItem(IDC_PIN_KIND, c.Kind));
    if (c.DataType >= 0) {
        ASSERT_TRUE(Act().ChooseItem(IDC_DATA_TYPE, c.DataType));
    }
    if (c.Length) {
        ASSERT_TRUE(Act().TypeAndEnter(IDC_LENGTH, c.Length));
    }
    Host->ClearTrace();
    // The last choice again, so that one apply is looked at alone.
    ASSERT_TRUE(Act().ChooseItem(IDC_PIN_KIND, c.Kind));

    ExpectChannelPins(c.Flags, c.PinLength);
    ExpectOneLockedApply(3);
    EXPECT_THAT(Changed(), ElementsAre(64, 5)); // Wave16 on a 16-bit device: nothing to adjust
    EXPECT_EQ(Enabled(IDC_DATA_TYPE), c.DataTypeEnabled);
    EXPECT_EQ(Enabled(IDC_LENGTH), c.LengthEnabled);
    EXPECT_EQ(Text(IDC_LENGTH), c.FieldText);
}

INSTANTIATE_TEST_SUITE_P(Choices, PinChoice, ::testing::Values(
    UserChoice{"VectorFloat32", kVector, kFloat32, nullptr, PIN_VECTOR | PIN_FLOAT32, 16, true, true, "16"},
    UserChoice{"VectorTyped40", kVector, kDouble64, "40", PIN_VECTOR | PIN_FLOAT64, 40, true, true, "40"},
    UserChoice{"VectorTyped1", kVector, kInt32, "1", PIN_VECTOR | PIN_INT32, 2, true, true, "2"},
    UserChoice{"ScalarInt16", kScalar, kInt16, nullptr, PIN_SCALAR | PIN_INT16, 1, true, false, "16"},
    UserChoice{"PlayBuffer", kPlayBuffer, -1, nullptr, PIN_PLAY_BUFFER, kBlock, false, false, "16"}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(PinConfig, VectorAfterAHostScalarStartsAtLengthTwo)
{
    LoadWithThreeChannels();
    PinFormat scalar = Format(PIN_SCALAR | PIN_INT16, 1, 1);
    EXPECT_EQ(Host->PinFormatChanged(&scalar), 0);
    EXPECT_EQ(Text(IDC_LENGTH), "1");
    Host->ClearTrace();

    ASSERT_TRUE(Act().ChooseItem(IDC_PIN_KIND, kVector));
    EXPECT_EQ(Text(IDC_LENGTH), "2");
    ExpectChannelPins(PIN_VECTOR | PIN_INT16, 2);
}

// Enter in the length field, as a host's dialog loop brings it: the field takes the value over
// and the dialog applies it to every channel pin, in one locked step; the dialog stays open.
TEST_F(PinConfig, EnterInTheLengthFieldAppliesItsLengthToThePins)
{
    LoadWithThreeChannels();
    ASSERT_TRUE(Act().ChooseItem(IDC_PIN_KIND, kVector));
    ASSERT_TRUE(Act().ChooseItem(IDC_DATA_TYPE, kFloat32));
    Host->ClearTrace();
    ASSERT_TRUE(Act().TypeAndEnter(IDC_LENGTH, "40"));
    ExpectChannelPins(PIN_VECTOR | PIN_FLOAT32, 40);
    ExpectOneLockedApply(3);
    EXPECT_TRUE(platform::IsWindowVisible(Host->DialogWindow()));
}

TEST_F(PinConfig, WithOnlyTheStatusPinNothingIsSetNorLocked)
{
    Load(HOST_SAMPLES_16BIT, kBlock);
    Host->SetPins({StatusPin()});
    Host->ClearTrace();
    ASSERT_TRUE(Act().ChooseItem(IDC_PIN_KIND, kVector));
    EXPECT_THAT(Actions(), ElementsAre(HOST_PARAM_CHANGED, HOST_PARAM_CHANGED));
    EXPECT_THAT(Changed(), ElementsAre(64, 5));
    // With no channel pin, the dialog's own settings are the pins the reference stands for.
    const PinFormat own = Dialog().GetDialogPinFormat();
    EXPECT_EQ(own.Flags, PIN_VECTOR | PIN_INT8);
    EXPECT_EQ(own.Length, 16);
    EXPECT_EQ(own.Count, 16);
}

TEST_F(PinConfig, DialogFormatTakesTheFieldAsItStands)
{
    Load(HOST_SAMPLES_16BIT, kBlock);
    const struct { int Kind, DataType; const char* Field; uint32_t Flags; int32_t Length; } cases[] = {
        {kPlayBuffer, kInt16, "16", PIN_PLAY_BUFFER, kBlock},
        {kScalar, kFloat32, "16", PIN_SCALAR | PIN_FLOAT32, 1},
        {kVector, kInt32, "0", PIN_VECTOR | PIN_INT32, 0}, // no minimum here
        {kVector, kInt8, "  +12xyz", PIN_VECTOR | PIN_INT8, 12},
        {kVector, kInt8, "99999999999999", PIN_VECTOR | PIN_INT8, 2147483647},
        // Only the first 15 characters are read: "000000000000001" of these 17.
        {kVector, kInt8, "00000000000000123", PIN_VECTOR | PIN_INT8, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Field);
        Dialog().PinKindList.SetCurSel(c.Kind);
        Dialog().DataTypeList.SetCurSel(c.DataType);
        platform::SetWindowText(Control(IDC_LENGTH), c.Field);
        Dialog().TakePinChoice(); // as the dialog's handlers take the controls the user left
        Host->ClearTrace();
        const PinFormat format = Dialog().GetDialogPinFormat();
        EXPECT_EQ(format.Flags, c.Flags);
        EXPECT_EQ(format.Length, c.Length);
        EXPECT_EQ(format.Count, c.Length);
        EXPECT_THAT(Actions(), IsEmpty());
    }
}

// A field that shows a negative length (a host's format shown in it) describes no pin: with only
// the status pin left, a new channel count adds none rather than pins of fewer than no elements.
TEST_F(PinConfig, ANegativeLengthInTheFieldAddsNoPins)
{
    Load(HOST_SAMPLES_16BIT, kBlock);
    Host->SetInt(6, Integer16);
    Host->SetPins({StatusPin()});
    Dialog().PinKindList.SetCurSel(kVector);
    Dialog().LengthEdit.SetText("-5");
    Dialog().TakePinChoice();
    Host->ClearTrace();
    Host->SetInt(7, 2);
    EXPECT_THAT(Host->TraceOf(HOST_ADD_OUTPUT), IsEmpty());
    EXPECT_EQ(Host->PinCount(), 1);
    EXPECT_THAT(Host->Violations(), IsEmpty());
}

// A 32-bit device with Wave16: only play buffers carry samples at the device's width.
TEST_F(PinConfig, AdjustmentFollowsThePinKind)
{
    LoadWithThreeChannels(HOST_SAMPLES_32BIT);
    Host->RegisterParameters();
    ASSERT_EQ(Dialog().AdjustEnabled, 1);
    ASSERT_EQ(Effect().AdjustBits, 1);
    Host->ClearTrace();

    ASSERT_TRUE(Act().ChooseItem(IDC_PIN_KIND, kVector));
    EXPECT_FALSE(Enabled(IDC_ADJUST_BITS));
    EXPECT_EQ(Checked(IDC_ADJUST_BITS), 0);
    EXPECT_EQ(Effect().AdjustBits, 0);
    EXPECT_THAT(States(), ElementsAre(std::make_pair(64, 0)));
    EXPECT_THAT(Changed(), ElementsAre(64, 5));
    EXPECT_TRUE(AllUnderLock(HOST_PARAM_STATE));

    Host->ClearTrace();
    ASSERT_TRUE(Act().ChooseItem(IDC_PIN_KIND, kPlayBuffer));
    EXPECT_TRUE(Enabled(IDC_ADJUST_BITS));
    EXPECT_EQ(Checked(IDC_ADJUST_BITS), 0);
    EXPECT_EQ(Effect().AdjustBits, 0);
    EXPECT_THAT(States(), ElementsAre(std::make_pair(64, 1)));
    EXPECT_THAT(Changed(), ElementsAre(5));
}

// ---- The host changes the pins itself ----

struct HostFormat {
    const char* Name;
    PinFormat Offered;
    int Kind, DataType;           // selections shown afterwards
    bool DataTypeEnabled, LengthEnabled;
    const char* FieldText;
};

class HostChange : public PinConfig, public ::testing::WithParamInterface<HostFormat> {};

TEST_P(HostChange, IsAppliedUnderTheLockAndShown)
{
    const HostFormat& c = GetParam();
    LoadWithThreeChannels();
    // Controls that differ from every case first.
    ASSERT_TRUE(Act().ChooseItem(IDC_PIN_KIND, kVector));
    ASSERT_TRUE(Act().ChooseItem(IDC_DATA_TYPE, kInt32));
    Host->ClearTrace();

    PinFormat offered = c.Offered;
    EXPECT_EQ(Host->PinFormatChanged(&offered), 0);
    ExpectChannelPins(c.Offered.Flags, c.Offered.Length);
    ExpectOneLockedApply(3);
    EXPECT_THAT(Changed(), ElementsAre(5));
    EXPECT_EQ(Selected(IDC_PIN_KIND), c.Kind);
    EXPECT_EQ(Selected(IDC_DATA_TYPE), c.DataType);
    EXPECT_EQ(Enabled(IDC_DATA_TYPE), c.DataTypeEnabled);
    EXPECT_EQ(Enabled(IDC_LENGTH), c.LengthEnabled);
    EXPECT_EQ(Text(IDC_LENGTH), c.FieldText);
}

INSTANTIATE_TEST_SUITE_P(Formats, HostChange, ::testing::Values(
    HostFormat{"PlayBuffer", Format(PIN_PLAY_BUFFER, 64, 64), kPlayBuffer, kInt32, false, false, "16"},
    HostFormat{"VectorDouble", Format(PIN_VECTOR | PIN_FLOAT64, 32, 32), kVector, kDouble64, true, true, "32"},
    HostFormat{"ScalarInt8", Format(PIN_SCALAR | PIN_INT8, 1, 1), kScalar, kInt8, true, false, "1"},
    // Two kinds at once match no item: the kind stays, the lists close as for a play buffer.
    HostFormat{"TwoKinds", Format(PIN_PLAY_BUFFER | PIN_VECTOR, 8, 8), kVector, kInt32, false, false, "16"},
    // Two data types match no item: the data type stays.
    HostFormat{"TwoTypes", Format(PIN_VECTOR | PIN_INT8 | PIN_INT16, 4, 4), kVector, kInt32, true, true, "4"}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(PinConfig, HostFormatsWithoutAWholePinAreIgnored)
{
    LoadWithThreeChannels();
    for (uint32_t flags : {PIN_VECTOR, PIN_SCALAR, PIN_FLOAT32, 0u, 4u}) {
        SCOPED_TRACE(flags);
        PinFormat offered = Format(flags, 16, 16);
        EXPECT_EQ(Host->PinFormatChanged(&offered), 0);
        EXPECT_THAT(Host->Trace(), IsEmpty());
    }
    EXPECT_EQ(Host->PinFormatChanged(nullptr), 0);
    EXPECT_THAT(Host->Trace(), IsEmpty());
    ExpectChannelPins(PIN_PLAY_BUFFER, kBlock);
}

// ---- Parameter 5 ----

struct PinParameter {
    const char* Name;
    PinFormat Written;
    uint32_t Flags;          // applied to the pins and left in the caller's record
    int32_t Length;
    int Kind, DataType;
    const char* FieldText;
};

class PinTypeParameter : public PinConfig, public ::testing::WithParamInterface<PinParameter> {};

TEST_P(PinTypeParameter, ShowsAppliesAndReturnsTheControlsFormat)
{
    const PinParameter& c = GetParam();
    LoadWithThreeChannels();
    PinFormat record = c.Written;
    record.Unused[0] = 0x5A; // the caller's own bytes stay the caller's

    EXPECT_EQ(Effect().ApplyPinTypeParameter(&record), 0);
    EXPECT_EQ(record.Flags, c.Flags);
    EXPECT_EQ(record.Length, c.Length);
    EXPECT_EQ(record.Count, c.Length);
    EXPECT_EQ(record.Unused[0], 0x5A);
    ExpectChannelPins(c.Flags, c.Length);
    ExpectOneLockedApply(3);
    EXPECT_THAT(Changed(), ElementsAre(5));
    EXPECT_EQ(Selected(IDC_PIN_KIND), c.Kind);
    EXPECT_EQ(Selected(IDC_DATA_TYPE), c.DataType);
    EXPECT_EQ(Text(IDC_LENGTH), c.FieldText);
}

INSTANTIATE_TEST_SUITE_P(Writes, PinTypeParameter, ::testing::Values(
    PinParameter{"VectorLength0", Format(PIN_VECTOR | PIN_FLOAT32, 0, 5), PIN_VECTOR | PIN_FLOAT32, 16, kVector, kFloat32, "16"},
    PinParameter{"VectorLength1", Format(PIN_VECTOR | PIN_FLOAT32, 1, 1), PIN_VECTOR | PIN_FLOAT32, 1, kVector, kFloat32, "1"},
    PinParameter{"VectorLength300", Format(PIN_VECTOR | PIN_INT16, 300, 300), PIN_VECTOR | PIN_INT16, 300, kVector, kInt16, "300"},
    PinParameter{"ScalarKeepsField", Format(PIN_SCALAR | PIN_INT32, 9, 9), PIN_SCALAR | PIN_INT32, 1, kScalar, kInt32, "16"},
    // No kind: the selected kind (Play Buffer) stays; the data type and length are shown.
    PinParameter{"NoKind", Format(PIN_INT32, 40, 40), PIN_PLAY_BUFFER, kBlock, kPlayBuffer, kInt32, "40"},
    PinParameter{"PlayBufferLength", Format(PIN_PLAY_BUFFER, 7, 64), PIN_PLAY_BUFFER, kBlock, kPlayBuffer, kInt8, "16"}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(PinConfig, PinTypeParameterEqualToPinZeroChangesNothing)
{
    LoadWithThreeChannels();
    PinFormat record = Format(PIN_PLAY_BUFFER, 5, kBlock); // only the length differs
    EXPECT_EQ(Effect().ApplyPinTypeParameter(&record), 0);
    EXPECT_EQ(record.Length, 5);
    EXPECT_THAT(Actions(), IsEmpty());
    EXPECT_EQ(Effect().ApplyPinTypeParameter(nullptr), 0);
    EXPECT_THAT(Actions(), IsEmpty());
}

} // namespace
} // namespace dialogtest
