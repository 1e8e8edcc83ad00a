// The format of the channel pins: built from the dialog's pin controls and applied to the
// host's pins, shown back when the host changes the pins itself or writes parameter 5, and the
// availability of bit adjustment, which depends on the pin kind.

#include <cctype>
#include <climits>
#include <cstdio>
#include <cstring>

#include "dialog/DialogPlug.h"
#include "dialog/PinItems.h"
#include "host/PlugIn.h"
#include "params/AdjustRule.h"
#include "params/ParamRecords.h"

namespace {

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

void SetLengthNumber(PlayerModel& model, int32_t number)
{
    char text[16];
    std::snprintf(text, sizeof text, "%d", int(number));
    model.SetPinLengthText(text);
}

// The length field's number, read from its first 15 characters.
int32_t ReadLength(const PlayerModel& model)
{
    char text[16] = {};
    model.CopyPinLengthText(text, sizeof text);
    return LeadingInteger(text);
}

} // namespace

// Any thread. Changes nothing: the pin choice of the model as a format.
PinFormat DialogPlug::GetDialogPinFormat()
{
    PinFormat format;
    std::memset(&format, 0, sizeof format);
    format.Flags = Model.PinKind;
    format.Length = 1;
    if (format.Flags & PIN_PLAY_BUFFER) {
        format.Length = Owner->CallHost(HOST_GET_BLOCK_LENGTH, 0, 1);
    } else {
        if (format.Flags & PIN_VECTOR)
            format.Length = ReadLength(Model);
        format.Flags |= Model.PinDataType;
    }
    format.Count = format.Length;
    return format;
}

// UI thread: the user changed a pin list or committed a length (TakePinChoice has taken it).
PinFormat DialogPlug::ApplyPinSettings()
{
    PinFormat format;
    std::memset(&format, 0, sizeof format);
    const uint32_t kind = Model.PinKind;
    format.Flags = kind;
    format.Length = 1;
    if (kind & PIN_PLAY_BUFFER) {
        Model.DataTypeChoiceEnabled = 0;
        Model.LengthChoiceEnabled = 0;
        format.Length = Owner->CallHost(HOST_GET_BLOCK_LENGTH, 0, 1);
    } else {
        Model.DataTypeChoiceEnabled = 1;
        if (kind & PIN_VECTOR) {
            Model.LengthChoiceEnabled = 1;
            const int32_t length = ReadLength(Model);
            if (length < 2) {
                format.Length = 2;
                Model.SetPinLengthText("2");
            } else {
                format.Length = length;
            }
        } else {
            Model.LengthChoiceEnabled = 0;
        }
        format.Flags |= Model.PinDataType;
    }
    format.Count = format.Length;
    Show(ShowPins);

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
    Model.AdjustOffered = available ? 1 : 0;
    Show(ShowAdjust);
    SetParamEnabled(ParamId::Adjust, available);
}

// Any thread; no control is read. Only play buffers carry samples at the device's width.
bool PlugIn::AdjustAvailableNow(const PinFormat& dialogFormat)
{
    const PinFormat reference = GetOutputCount() > 1 ? HostPinFormat() : dialogFormat;
    return (reference.Flags & PIN_PLAY_BUFFER) != 0 && AdjustAvailable(SelType, CallHost(HOST_GET_SAMPLE_FORMAT, 1));
}

// A format of the host's pins as the pin choice, shown. A kind or data type that no item has
// leaves that choice as it was.
void DialogPlug::ShowPinFormat(const PinFormat& format)
{
    const uint32_t kind = format.Flags & PIN_KIND_MASK;
    if (IsItemValue(kPinKindItems, kind))
        Model.PinKind = kind;
    if (kind == PIN_VECTOR || kind == PIN_SCALAR) {
        Model.DataTypeChoiceEnabled = 1;
        if (IsItemValue(kDataTypeItems, format.Flags & ~PIN_KIND_MASK))
            Model.PinDataType = format.Flags & ~PIN_KIND_MASK;
        Model.LengthChoiceEnabled = kind == PIN_VECTOR ? 1 : 0;
        SetLengthNumber(Model, format.Length);
    } else {
        Model.LengthChoiceEnabled = 0;
        Model.DataTypeChoiceEnabled = 0;
    }
    Show(ShowPins);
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

    // The record as the pin choice, then the record rebuilt from the choice.
    PlayerModel& model = *this;
    if (IsItemValue(kPinKindItems, record->Flags & PIN_KIND_MASK))
        model.PinKind = record->Flags & PIN_KIND_MASK;
    if (!(record->Flags & PIN_PLAY_BUFFER)) {
        if (IsItemValue(kDataTypeItems, record->Flags & PIN_TYPE_MASK))
            model.PinDataType = record->Flags & PIN_TYPE_MASK;
        if (!(record->Flags & PIN_SCALAR))
            SetLengthNumber(model, record->Length);
    }

    const uint32_t kind = model.PinKind;
    record->Flags = kind;
    record->Length = 1;
    if (kind & PIN_PLAY_BUFFER) {
        model.DataTypeChoiceEnabled = 0;
        model.LengthChoiceEnabled = 0;
        record->Length = CallHost(HOST_GET_BLOCK_LENGTH, 0, 1);
    } else {
        model.DataTypeChoiceEnabled = 1;
        if (kind & PIN_VECTOR) {
            model.LengthChoiceEnabled = 1;
            const int32_t length = ReadLength(model);
            if (length > 0) {
                record->Length = length;
            } else {
                record->Length = 16;
                model.SetPinLengthText("16");
            }
        } else {
            model.LengthChoiceEnabled = 0;
        }
        record->Flags |= model.PinDataType;
    }
    record->Count = record->Length;
    // The controls show the choice before the lock is taken.
    Dialog.Show(DialogPlug::ShowPins);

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
