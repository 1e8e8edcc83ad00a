// The format of the channel pins: built from the dialog's pin controls and applied to the
// host's pins, shown back when the host changes the pins itself or writes parameter 5, and the
// availability of bit adjustment, which depends on the pin kind.

#include <cctype>
#include <climits>
#include <cstdio>
#include <cstring>

#include "dialog/DialogPlug.h"
#include "host/PlugIn.h"
#include "params/AdjustRule.h"
#include "params/ParamRecords.h"

namespace {

// The item value of the list's selection; 0 when nothing is selected, so that no pin flag
// appears from an empty choice.
uint32_t SelectedValue(const platform::ComboBox& list)
{
    const int selected = list.GetCurSel();
    return selected < 0 ? 0 : uint32_t(list.GetItemData(selected));
}

// Selects the first item whose value is `value`; without one the selection stays.
void SelectByValue(const platform::ComboBox& list, uint32_t value)
{
    const int count = list.GetCount();
    for (int i = 0; i < count; ++i) {
        if (uint32_t(list.GetItemData(i)) == value) {
            list.SetCurSel(i);
            return;
        }
    }
}

// The leading decimal integer of a text, as the standard text-to-integer conversion reads it
// (blanks, a sign, digits; 0 without digits), saturated to the int32 range instead of
// overflowing.
int32_t LeadingInteger(const char* text)
{
    while (std::isspace(static_cast<unsigned char>(*text)))
        ++text;
    const bool negative = *text == '-';
    if (*text == '-' || *text == '+')
        ++text;
    int64_t value = 0;
    while (*text >= '0' && *text <= '9') {
        value = value * 10 + (*text - '0');
        if (value > int64_t(INT32_MAX) + 1)
            value = int64_t(INT32_MAX) + 1;
        ++text;
    }
    if (negative)
        return int32_t(-value);
    return value > INT32_MAX ? INT32_MAX : int32_t(value);
}

void ShowNumber(CEditExt& field, int32_t number)
{
    char text[16];
    std::snprintf(text, sizeof text, "%d", int(number));
    field.SetText(text);
}

// The length field's number, read from its first 15 characters.
int32_t ReadLengthField(const CEditExt& field)
{
    char text[16] = {};
    field.GetText(text, sizeof text);
    return LeadingInteger(text);
}

} // namespace

// Any thread. Changes nothing.
PinFormat DialogPlug::GetDialogPinFormat()
{
    PinFormat format;
    std::memset(&format, 0, sizeof format);
    format.Flags = SelectedValue(PinKindList);
    format.Length = 1;
    if (format.Flags & PIN_PLAY_BUFFER) {
        format.Length = Owner->CallHost(HOST_GET_BLOCK_LENGTH, 0, 1);
    } else {
        if (format.Flags & PIN_VECTOR)
            format.Length = ReadLengthField(LengthEdit);
        format.Flags |= SelectedValue(DataTypeList);
    }
    format.Count = format.Length;
    return format;
}

// UI thread: the user changed a pin list or committed a length.
PinFormat DialogPlug::ApplyPinSettings()
{
    PinFormat format;
    std::memset(&format, 0, sizeof format);
    const uint32_t kind = SelectedValue(PinKindList);
    format.Flags = kind;
    format.Length = 1;
    if (kind & PIN_PLAY_BUFFER) {
        DataTypeList.Enable(false);
        LengthEdit.Enable(false);
        format.Length = Owner->CallHost(HOST_GET_BLOCK_LENGTH, 0, 1);
    } else {
        DataTypeList.Enable(true);
        if (kind & PIN_VECTOR) {
            LengthEdit.Enable(true);
            const int32_t length = ReadLengthField(LengthEdit);
            if (length < 2) {
                format.Length = 2;
                LengthEdit.SetText("2");
            } else {
                format.Length = length;
            }
        } else {
            LengthEdit.Enable(false);
        }
        format.Flags |= SelectedValue(DataTypeList);
    }
    format.Count = format.Length;

    // The pins, the stream's block buffer and the adjustment change in one step that no block
    // overlaps. This is the dialog's own thread, the one thread that may update its controls
    // while it holds the lock.
    if (int32_t(format.Flags) > 0 && Owner->GetOutputCount() > 1) {
        Change change;
        change.Origin = ChangeOrigin::PinsFromDialog;
        change.PinFormats = &format;
        change.DialogFormat = format;
        Owner->Transact(change);
        return format;
    }
    // No channel pin to change: only the availability of "Adjust Bits" follows the controls.
    const bool available = Owner->AdjustAvailableNow(format);
    if (!available)
        Owner->AdjustBits = 0;
    ShowAdjustAvailability(available);
    if (!available)
        Owner->ParamChanged(ParamId::Adjust);
    Owner->ParamChanged(ParamId::PinType);
    return format;
}

// Any thread; takes no lock. Never changes AdjustBits: each caller clears it when the answer is
// false. A host thread must not hold the lock here: the controls are updated.
bool DialogPlug::CheckAdjustAvailability()
{
    const bool available = Owner->AdjustAvailableNow(GetDialogPinFormat());
    ShowAdjustAvailability(available);
    return available;
}

// Any thread without the lock: the "Adjust Bits" box and the enabled state of parameter 64.
void DialogPlug::ShowAdjustAvailability(bool available)
{
    AdjustButton.Enable(available);
    AdjustButton.SetCheck(available && Owner->AdjustBits != 0 ? 1 : 0);
    SetParamEnabled(ParamId::Adjust, available);
}

// Any thread; no control is read. Only play buffers carry samples at the device's width.
bool PlugIn::AdjustAvailableNow(const PinFormat& dialogFormat)
{
    const PinFormat reference = GetOutputCount() > 1 ? HostPinFormat() : dialogFormat;
    return (reference.Flags & PIN_PLAY_BUFFER) != 0 && AdjustAvailable(SelType, CallHost(HOST_GET_SAMPLE_FORMAT, 1));
}

// Shows a format of the host's pins in the pin controls. A kind or data type that no item
// has leaves that list as it was.
void DialogPlug::ShowPinFormat(const PinFormat& format)
{
    const uint32_t kind = format.Flags & PIN_KIND_MASK;
    SelectByValue(PinKindList, kind);
    if (kind == PIN_VECTOR || kind == PIN_SCALAR) {
        DataTypeList.Enable(true);
        SelectByValue(DataTypeList, format.Flags & ~PIN_KIND_MASK);
        LengthEdit.Enable(kind == PIN_VECTOR);
        ShowNumber(LengthEdit, format.Length);
    } else {
        LengthEdit.Enable(false);
        DataTypeList.Enable(false);
    }
}

// Slot 23: any host thread. The host reallocates a pin's buffer when its format changes, so the
// pin changes, the reopening and the adjustment happen in one locked step, as the dialog's own
// changes do; the controls are read before it and updated after it.
int32_t PlugIn::PinFormatChanged(PinFormat* format)
{
    if (!format || !IsAcceptedPinFormat(format->Flags))
        return 0;

    const PinFormat offered = *format;
    Change change;
    change.Origin = ChangeOrigin::PinsFromHost;
    change.PinFormats = &offered;
    change.DialogFormat = Dialog.GetDialogPinFormat();
    // Show what the host made of it, not what it offered.
    Transact(change, [this](const ChangeResult& result) { Dialog.ShowPinFormat(result.PinsNow); });
    return 0;
}

// Parameter 5, from SetParameter on any host thread. The record is overwritten with the format
// the controls then describe, which is the one applied; the controls are set before the lock.
int32_t PlugIn::ApplyPinTypeParameter(PinFormat* record)
{
    if (!record)
        return 0;
    const PinFormat current = HostPinFormat();
    if (record->Count == current.Count && record->Flags == current.Flags)
        return 0;

    DialogPlug& dialog = Dialog;
    SelectByValue(dialog.PinKindList, record->Flags & PIN_KIND_MASK);
    if (!(record->Flags & PIN_PLAY_BUFFER)) {
        SelectByValue(dialog.DataTypeList, record->Flags & PIN_TYPE_MASK);
        if (!(record->Flags & PIN_SCALAR))
            ShowNumber(dialog.LengthEdit, record->Length);
    }

    const uint32_t kind = SelectedValue(dialog.PinKindList);
    record->Flags = kind;
    record->Length = 1;
    if (kind & PIN_PLAY_BUFFER) {
        dialog.DataTypeList.Enable(false);
        dialog.LengthEdit.Enable(false);
        record->Length = CallHost(HOST_GET_BLOCK_LENGTH, 0, 1);
    } else {
        dialog.DataTypeList.Enable(true);
        if (kind & PIN_VECTOR) {
            dialog.LengthEdit.Enable(true);
            const int32_t length = ReadLengthField(dialog.LengthEdit);
            if (length > 0) {
                record->Length = length;
            } else {
                record->Length = 16;
                dialog.LengthEdit.SetText("16");
            }
        } else {
            dialog.LengthEdit.Enable(false);
        }
        record->Flags |= SelectedValue(dialog.DataTypeList);
    }
    record->Count = record->Length;

    // The host reallocates each pin's buffer: no block may run meanwhile. The stream is not
    // reopened: a block longer than its buffer is silenced until the next opening.
    Change change;
    change.Origin = ChangeOrigin::PinsFromParameter;
    const PinFormat applied = *record;
    if (int32_t(record->Flags) > 0) {
        change.PinFormats = &applied;
        Transact(change);
    } else {
        ParamChanged(ParamId::PinType);
    }
    return 0;
}
