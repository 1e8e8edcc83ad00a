// The nine registrations and the enabled-state records, checked byte by byte as the host
// receives them.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <vector>

#include "host/PlugIn.h"
#include "params/ParamRecords.h"
#include "resource.h"
#include "support/InProcessModule.h"
#include "support/DialogUser.h"

namespace {

// ---- A host callback that keeps the raw bytes of every record before the host sees them ----

struct RawRecord {
    int32_t Opcode = 0;
    int32_t Index = 0;
    std::vector<uint8_t> Descriptor;
    std::vector<uint8_t> Detail;  // Size bytes of the detail record
    std::vector<uint8_t> Entries; // Count entries of a list
    // Tests only compare this with null; the bytes behind it are copied into Detail during the
    // call.
    const void* DetailPointer = nullptr;
    // Unlike the copied bytes, these are followed after registration has returned, so the test
    // also checks that they point into the effect.
    std::vector<const int32_t*> ValuePointers;
};

// Global, because the callback is a plain function with no argument for a recorder. gHost must be
// set before the effect makes its first call.
HostCallback gHost = nullptr;
std::vector<RawRecord> gRecords;

std::vector<uint8_t> Bytes(const void* data, size_t size)
{
    const auto* p = static_cast<const uint8_t*>(data);
    return std::vector<uint8_t>(p, p + size);
}

// Stands between the effect and the reference host: it copies the record during the call, then
// passes the same arguments on and returns the host's answer. A registration or state call with
// null data is passed on without being recorded.
int32_t TESSARON_STDCALL RecordingHost(KaEffect* effect, int32_t opcode, int32_t index, intptr_t data)
{
    if ((opcode == HOST_REGISTER_PARAM || opcode == HOST_PARAM_STATE) && data) {
        const auto* descriptor = reinterpret_cast<const ParamDescriptor*>(data);
        RawRecord record;
        record.Opcode = opcode;
        record.Index = index;
        record.Descriptor = Bytes(descriptor, sizeof(ParamDescriptor));
        record.DetailPointer = descriptor->Detail;
        if (descriptor->Detail) {
            // The first two 32-bit numbers of a detail are its kind and its size in bytes, for
            // example PARAM_DETAIL_CHOICES and 572. They are read first because the size says how
            // much to copy.
            int32_t header[2];
            std::memcpy(header, descriptor->Detail, sizeof header);
            // A size below 8 would not even cover the header just read. Outside 8 to 1024 Detail
            // stays empty, so the comparison with the expected image fails instead of a wild
            // length being copied.
            if (header[1] >= 8 && header[1] <= 1024)
                record.Detail = Bytes(descriptor->Detail, size_t(header[1]));
            if (header[0] == PARAM_DETAIL_LIST) {
                const auto* list = static_cast<const ParamList*>(descriptor->Detail);
                // The lists expected here have 8 and 6 entries. A count outside 1 to 16 leaves
                // Entries and ValuePointers empty, which the size assertions in the test then
                // report.
                if (list->Count > 0 && list->Count <= 16) {
                    record.Entries = Bytes(list->Entries, size_t(list->Count) * sizeof(ParamListEntry));
                    // Natively the packed entries leave their pointers unaligned: copy the bytes.
                    for (size_t i = 0; i < size_t(list->Count); ++i) {
                        const int32_t* value = nullptr;
                        std::memcpy(&value, &record.Entries[i * sizeof(ParamListEntry) + offsetof(ParamListEntry, Value)],
                                    sizeof value);
                        record.ValuePointers.push_back(value);
                    }
                }
            }
        }
        gRecords.push_back(record);
    }
    return gHost(effect, opcode, index, data);
}

KaEffect* TESSARON_STDCALL RecordingLoadEffect(HostCallback host, uint32_t loadArg2, uint32_t loadArg3)
{
    gHost = host;
    // The effect is given the recorder in place of the host; gHost is set first because a callback
    // during loading would be forwarded through it.
    return InProcessLoadEffect(&RecordingHost, loadArg2, loadArg3);
}

// ---- Expected images, written at the offsets the host reads ----

class Image {
public:
    // Starts as zeros, so whatever a test does not write is expected to be zero: padding, unused
    // text bytes and unset pointers. The setters rely on offset plus width staying within size.
    explicit Image(size_t size) : Data(size, 0) {}
    Image& Int(size_t offset, int32_t value) { std::memcpy(&Data[offset], &value, 4); return *this; }
    Image& Double(size_t offset, double value) { std::memcpy(&Data[offset], &value, 8); return *this; }
    Image& Byte(size_t offset, uint8_t value) { Data[offset] = value; return *this; }
    // Leaves the terminator out; the zero fill supplies it and also demands zeros from the end of
    // the text up to the next field.
    Image& Text(size_t offset, const char* text) { std::memcpy(&Data[offset], text, std::strlen(text)); return *this; }
    // A pointer's bytes are the plug-in's own addresses: take them from the actual record.
    Image& SamePointer(size_t offset, const std::vector<uint8_t>& actual)
    {
        // A record that was not captured is too short, so the zeros stay and the comparison fails
        // without a read past its end. A copied pointer matches itself, which is why the tests
        // check pointers separately.
        if (actual.size() >= offset + sizeof(void*))
            std::memcpy(&Data[offset], &actual[offset], sizeof(void*));
        return *this;
    }
    std::vector<uint8_t> Data;
};

// Plain numbers rather than offsetof, so a field that moves in the struct no longer matches the
// image. Bytes 282 and 283 belong to no offset and are expected to be 0.
constexpr size_t kEnabledAt = 280, kAuxAt = 281, kTypeAt = 284, kSizeAt = 288, kIdAt = 292, kDetailAt = 296;
constexpr size_t kEntryValueAt = 280;

std::vector<uint8_t> DescriptorImage(const RawRecord& actual, const char* name, int32_t id, int32_t type,
                                     int32_t size, uint8_t enabled, uint8_t aux)
{
    Image image(sizeof(ParamDescriptor));
    image.Text(0, name).Byte(kEnabledAt, enabled).Byte(kAuxAt, aux).Int(kTypeAt, type).Int(kSizeAt, size).Int(kIdAt, id);
    image.SamePointer(kDetailAt, actual.Descriptor);
    return image.Data;
}

std::vector<uint8_t> ChoicesImage(const char* on, const char* off)
{
    // With "Enabled Loop" as the first text, its 12 characters fill bytes 8 to 19 and bytes 20 to
    // 287 must be zero; the second text starts at 288.
    return Image(572).Int(0, PARAM_DETAIL_CHOICES).Int(4, 572).Text(8, on).Text(288, off).Data;
}

std::vector<uint8_t> ListImage(const RawRecord& actual, int32_t count)
{
    return Image(sizeof(ParamList)).Int(0, PARAM_DETAIL_LIST).Int(4, int32_t(sizeof(ParamList))).Int(8, count)
        .SamePointer(12, actual.Detail).Data;
}

std::vector<uint8_t> EntriesImage(const RawRecord& actual, const std::vector<const char*>& labels)
{
    Image image(labels.size() * sizeof(ParamListEntry));
    for (size_t i = 0; i < labels.size(); ++i) {
        image.Text(i * sizeof(ParamListEntry), labels[i]);
        image.SamePointer(i * sizeof(ParamListEntry) + kEntryValueAt, actual.Entries);
    }
    return image.Data;
}

// ---- The fixture: an in-process effect behind the reference host, with the recorder ----

class RecordedEffect : public ::testing::Test {
protected:
    void Load(int32_t sampleFormat)
    {
        gRecords.clear();
        Module = refhost::Module::InProcess(&RecordingLoadEffect, &InProcessGetInfo, &InProcessUnLoad);
        refhost::Settings settings;
        settings.SampleFormat = sampleFormat;
        Host = refhost::Instance::Create(*Module, settings);
        ASSERT_TRUE(Host);
        Effect = &AsPlugIn(*Host);
        platform::ShowWindow(Host->DialogWindow(), true);
    }
    void TearDown() override
    {
        if (Host) {
            EXPECT_THAT(Host->Violations(), ::testing::IsEmpty());
        }
        // The instance was created from *Module, so it goes first. Its violations are read above,
        // while it still exists.
        Host.reset();
        Module.reset();
        gRecords.clear();
    }
    std::vector<RawRecord> Records(int32_t opcode) const
    {
        std::vector<RawRecord> out;
        for (const RawRecord& r : gRecords)
            if (r.Opcode == opcode)
                out.push_back(r);
        return out;
    }
    // The value cells must be the effect's own, so that they stay valid while it lives.
    bool InsideEffect(const int32_t* cell) const
    {
        const auto* begin = reinterpret_cast<const uint8_t*>(Effect);
        const auto* p = reinterpret_cast<const uint8_t*>(cell);
        // The whole 4-byte cell must fit: the last start accepted is 4 bytes before the end of the
        // PlugIn object.
        return p >= begin && p + sizeof(int32_t) <= begin + sizeof(PlugIn);
    }

    std::unique_ptr<refhost::Module> Module;
    std::unique_ptr<refhost::Instance> Host;
    PlugIn* Effect = nullptr;
};

class Registration : public RecordedEffect, public ::testing::WithParamInterface<int32_t> {};
using EnabledStates = RecordedEffect;

TEST_P(Registration, NineDescriptorsByteForByteInTableOrder)
{
    const int32_t sampleFormat = GetParam();
    Load(sampleFormat);
    Host->RegisterParameters();
    const auto records = Records(HOST_REGISTER_PARAM);
    ASSERT_EQ(records.size(), 9u);

    // The new effect's type is Wave16: only a 32-bit device has other widths to adjust to.
    const uint8_t adjust = sampleFormat == HOST_SAMPLES_32BIT ? 1 : 0;

    // Index is the callback's index argument, not part of the descriptor: 1 for the two lists and
    // 0 for the other seven.
    struct Row { const char* Name; int32_t Id, Type, Size; uint8_t Enabled, Aux; int32_t Index; };
    // Row order is the order of registration and is unrelated to the id: "Position" comes first
    // with id 9, while id 0 belongs to the sixth row.
    const Row rows[9] = {
        {"Position", 9, PARAM_INT32, 4, 1, 1, 0},         {"Loop", 1, PARAM_SWITCH, 1, 1, 0, 0},
        {"Adjust", 64, PARAM_SWITCH, 1, adjust, 0, 0},    {"NumChannel", 7, PARAM_INT32, 4, 0, 0, 1},
        {"Type", 6, PARAM_INT32, 4, 1, 0, 1},             {"FileName2Read", 0, PARAM_TEXT, 1024, 1, 0, 0},
        {"Working Dir", 8, PARAM_TEXT, 1024, 1, 0, 0},    {"Pin Type", 5, PARAM_PIN_FORMAT, 60, 1, 0, 0},
        {"Status", 10, PARAM_TEXT, 1024, 0, 0, 0},
    };
    for (size_t i = 0; i < 9; ++i) {
        SCOPED_TRACE(rows[i].Name);
        EXPECT_EQ(records[i].Index, rows[i].Index);
        EXPECT_EQ(records[i].Descriptor, DescriptorImage(records[i], rows[i].Name, rows[i].Id, rows[i].Type,
                                                         rows[i].Size, rows[i].Enabled, rows[i].Aux));
        // Only the range, the two switches and the two lists carry a detail record.
        EXPECT_EQ(records[i].DetailPointer != nullptr, i <= 4);
    }

    EXPECT_EQ(records[0].Detail,
              Image(40).Int(0, PARAM_DETAIL_RANGE).Int(4, 40).Double(8, 100.0).Double(16, 0.0).Byte(24, 1).Data);
    EXPECT_EQ(records[1].Detail, ChoicesImage("Enabled Loop", "Disabled Loop"));
    EXPECT_EQ(records[2].Detail, ChoicesImage("Enabled Adjust", "Disabled Adjust"));

    EXPECT_EQ(records[3].Detail, ListImage(records[3], 8));
    EXPECT_EQ(records[3].Entries, EntriesImage(records[3], {"8", "7", "6", "5", "4", "3", "2", "1"}));
    EXPECT_EQ(records[4].Detail, ListImage(records[4], 6));
    EXPECT_EQ(records[4].Entries,
              EntriesImage(records[4], {"Float64", "Float32", "Integer32", "Integer16", "Integer8", "Wave16"}));

    // Each label leads to the value it stands for, in a cell of the effect that outlives the call.
    const std::vector<int32_t> channelValues = {7, 6, 5, 4, 3, 2, 1, 0};
    // Entry 0 of the channel list is labelled "8" and its cell holds 7, one less than the count;
    // entry 0 of the type list, "Float64", holds 5 and the last, "Wave16", holds 0.
    const std::vector<int32_t> typeValues = {5, 4, 3, 2, 1, 0};
    ASSERT_EQ(records[3].ValuePointers.size(), 8u);
    ASSERT_EQ(records[4].ValuePointers.size(), 6u);
    for (size_t i = 0; i < 8; ++i) {
        EXPECT_TRUE(InsideEffect(records[3].ValuePointers[i]));
        EXPECT_EQ(*records[3].ValuePointers[i], channelValues[i]);
    }
    for (size_t i = 0; i < 6; ++i) {
        EXPECT_TRUE(InsideEffect(records[4].ValuePointers[i]));
        EXPECT_EQ(*records[4].ValuePointers[i], typeValues[i]);
    }

    // The mirror starts from the state the host was told.
    EXPECT_EQ(Effect->Dialog.AdjustEnabled, adjust);
    // The enabled byte travels inside the registered descriptors, so registration needs no
    // separate state call.
    EXPECT_THAT(Records(HOST_PARAM_STATE), ::testing::IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(DeviceWidths, Registration, ::testing::Values(HOST_SAMPLES_16BIT, HOST_SAMPLES_32BIT, 0, 3));

// The enabled states at registration follow the rules at the moment of the call: the two list
// parameters are fixed, "Adjust" follows the chosen type.
TEST(RegistrationAfterChoices, ListStatesFixedAdjustFollowsType)
{
    struct Case { int32_t SampleFormat; int Type; uint8_t Adjust; };
    // On a 16-bit device Integer8 and Integer32 enable "Adjust" and Integer16 does not; on a
    // 32-bit device Integer16 enables it, while Integer32 and Float64 leave it disabled.
    const Case cases[] = {
        {HOST_SAMPLES_16BIT, Integer16, 0}, {HOST_SAMPLES_16BIT, Integer8, 1}, {HOST_SAMPLES_16BIT, Integer32, 1},
        {HOST_SAMPLES_32BIT, Integer32, 0}, {HOST_SAMPLES_32BIT, Integer16, 1}, {HOST_SAMPLES_32BIT, Float64, 0},
    };
    auto module = InProcessModule();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "sample format " << c.SampleFormat << ", type " << c.Type);
        refhost::Settings settings;
        settings.SampleFormat = c.SampleFormat;
        auto host = refhost::Instance::Create(*module, settings);
        ASSERT_TRUE(host);
        platform::ShowWindow(host->DialogWindow(), true);
        refhost::DialogDriver user = testsupport::DialogUser(host->DialogWindow());
        ASSERT_TRUE(user.ChooseItem(IDC_TYPE_LIST, c.Type));
        // Registration comes after the choice because the state sent is the one that holds at this
        // call. The host and its effect are new for each case, so no earlier choice carries over.
        host->RegisterParameters();
        ASSERT_EQ(host->Parameters().size(), 9u);
        EXPECT_EQ(host->FindParameter(7)->Enabled, 0);
        EXPECT_EQ(host->FindParameter(6)->Enabled, 1);
        EXPECT_EQ(host->FindParameter(64)->Enabled, c.Adjust);
        EXPECT_EQ(AsPlugIn(*host).Dialog.AdjustEnabled, c.Adjust);
        EXPECT_THAT(host->Violations(), ::testing::IsEmpty());
    }
}

// An enabled state goes out as a zero-filled descriptor holding only the state and the id,
// with index 2, and only when it differs from the last one sent.
TEST_F(EnabledStates, SentOnceAsBareDescriptors)
{
    Load(HOST_SAMPLES_16BIT);
    DialogPlug& dialog = Effect->Dialog;
    // The effect starts with 6 enabled and 7 and 64 disabled, so the first call for each of them
    // is a change. The three repeats and the call for id 5 send nothing: nine calls, five records.
    const struct { int32_t Id; bool Enabled; } changes[] = {
        {6, false}, {6, false}, {7, true}, {7, true}, {64, true}, {64, false}, {64, false}, {6, true}, {5, false},
    };
    for (const auto& change : changes)
        dialog.SetParamEnabled(change.Id, change.Enabled);

    const auto states = Records(HOST_PARAM_STATE);
    const struct { int32_t Id; uint8_t Enabled; } sent[] = {{6, 0}, {7, 1}, {64, 1}, {64, 0}, {6, 1}};
    ASSERT_EQ(states.size(), std::size(sent));
    for (size_t i = 0; i < states.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(states[i].Index, 2);
        // No SamePointer here: the detail pointer, name, type and size must all be zero.
        EXPECT_EQ(states[i].Descriptor, Image(sizeof(ParamDescriptor)).Byte(kEnabledAt, sent[i].Enabled).Int(kIdAt, sent[i].Id).Data);
    }
    EXPECT_EQ(dialog.TypeEnabled, 1);
    EXPECT_EQ(dialog.NumChannelEnabled, 1);
    EXPECT_EQ(dialog.AdjustEnabled, 0);
}

} // namespace
