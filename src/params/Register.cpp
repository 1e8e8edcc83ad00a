// The nine parameters the effect publishes to the host.

#include <cstring>

#include "host/PlugIn.h"
#include "params/AdjustRule.h"
#include "params/ParamRecords.h"

namespace {

void CopyText(char (&target)[kParamTextSize], const char* text)
{
    std::strncpy(target, text, kParamTextSize - 1);
}

// Every record handed to the host is zero-filled first, so reserved bytes and unused text
// reach the host as zeros.
void Describe(ParamDescriptor& descriptor, const char* name, int32_t id, int32_t valueType, int32_t valueSize,
              bool enabled, void* detail = nullptr)
{
    std::memset(&descriptor, 0, sizeof descriptor);
    CopyText(descriptor.Name, name);
    descriptor.Enabled = enabled ? 1 : 0;
    descriptor.ValueType = valueType;
    descriptor.ValueSize = valueSize;
    descriptor.Id = id;
    descriptor.Detail = detail;
}

void FillChoices(ParamChoices& choices, const char* on, const char* off)
{
    std::memset(&choices, 0, sizeof choices);
    choices.Kind = PARAM_DETAIL_CHOICES;
    choices.Size = int32_t(sizeof(ParamChoices));
    CopyText(choices.OnLabel, on);
    CopyText(choices.OffLabel, off);
}

// One entry per label, each pointing at the value cell at the same position of `cells`.
template <size_t N>
void FillList(ParamList& list, ParamListEntry (&entries)[N], const char* const (&labels)[N], int32_t* const (&cells)[N])
{
    std::memset(entries, 0, sizeof entries);
    for (size_t i = 0; i < N; ++i) {
        CopyText(entries[i].Text, labels[i]);
        entries[i].Value = cells[i];
    }
    std::memset(&list, 0, sizeof list);
    list.Kind = PARAM_DETAIL_LIST;
    list.Size = int32_t(sizeof(ParamList));
    list.Count = int32_t(N);
    list.Entries = entries;
}

// Registration indexes: the host takes list parameters with index 1.
constexpr int32_t kPlainIndex = 0;
constexpr int32_t kListIndex = 1;

} // namespace

// Host thread. The records live for this call only and the host copies what it keeps; the
// value cells the list entries point at are the effect's own and outlive every registration.
void PlugIn::RegisterParameters()
{
    ParamDescriptor descriptor;
    auto send = [&](int32_t index) { CallHost(HOST_REGISTER_PARAM, index, intptr_t(&descriptor)); };

    ParamRange range;
    std::memset(&range, 0, sizeof range);
    range.Kind = PARAM_DETAIL_RANGE;
    range.Size = int32_t(sizeof(ParamRange));
    range.High = 100.0;
    range.Low = 0.0;
    range.RangeFlag = 1;
    Describe(descriptor, "Position", ParamId::Position, PARAM_INT32, 4, true, &range);
    descriptor.AuxFlag = 1;
    send(kPlainIndex);

    ParamChoices choices;
    FillChoices(choices, "Enabled Loop", "Disabled Loop");
    Describe(descriptor, "Loop", ParamId::Loop, PARAM_SWITCH, 1, true, &choices);
    send(kPlainIndex);

    // The host learns the state the rule gives now; the mirror starts from the same state.
    const bool adjustAvailable = AdjustAvailable(SelType, CallHost(HOST_GET_SAMPLE_FORMAT, 1));
    Dialog.AdjustEnabled = adjustAvailable ? 1 : 0;
    FillChoices(choices, "Enabled Adjust", "Disabled Adjust");
    Describe(descriptor, "Adjust", ParamId::Adjust, PARAM_SWITCH, 1, adjustAvailable, &choices);
    send(kPlainIndex);

    // The value of "NumChannel" is the channel count less one: the label "8" leads to 7.
    static constexpr const char* kChannelLabels[kMaxChannels] = {"8", "7", "6", "5", "4", "3", "2", "1"};
    int32_t* channelCells[kMaxChannels];
    for (int32_t i = 0; i < kMaxChannels; ++i)
        channelCells[i] = &ChannelValues[kMaxChannels - 1 - i];
    ParamListEntry channelEntries[kMaxChannels];
    ParamList list;
    FillList(list, channelEntries, kChannelLabels, channelCells);
    Describe(descriptor, "NumChannel", ParamId::NumChannel, PARAM_INT32, 4, false, &list);
    send(kListIndex);

    // The value of "Type" is the file-type code: the labels run from Float64 down, as TypeValues
    // holds the codes.
    const char* typeLabels[kFileTypeCount];
    int32_t* typeCells[kFileTypeCount];
    for (int32_t i = 0; i < kFileTypeCount; ++i) {
        typeCells[i] = &TypeValues[i];
        typeLabels[i] = kFileTypes[TypeValues[i]].Name;
    }
    ParamListEntry typeEntries[kFileTypeCount];
    FillList(list, typeEntries, typeLabels, typeCells);
    Describe(descriptor, "Type", ParamId::Type, PARAM_INT32, 4, true, &list);
    send(kListIndex);

    Describe(descriptor, "FileName2Read", ParamId::FileName, PARAM_TEXT, 1024, true);
    send(kPlainIndex);
    Describe(descriptor, "Working Dir", ParamId::WorkingDir, PARAM_TEXT, 1024, true);
    send(kPlainIndex);
    Describe(descriptor, "Pin Type", ParamId::PinType, PARAM_PIN_FORMAT, 60, true);
    send(kPlainIndex);
    Describe(descriptor, "Status", ParamId::Status, PARAM_TEXT, 1024, false);
    send(kPlainIndex);
}
