// Start and Stop of a run, and the descriptions of the effect and its pins.

#include <cstdio>
#include <cstring>

#include "host/PlugIn.h"
#include "params/ParamRecords.h"
#include "platform/App.h"

void PlugIn::GetEffectName(char* name)
{
    if (name)
        std::strncpy(name, kEffectName, kEffectNameSize);
}

uint8_t PlugIn::GetPinName(int32_t pin, int32_t, char* text)
{
    // The longest text, "Out -2147483648 ", is 16 characters.
    if (text)
        std::snprintf(text, 17, "Out %d ", static_cast<int>(pin));
    return 1;
}

int32_t PlugIn::GetPinFormat(int32_t pin, int32_t selector, PinFormat* record)
{
    if (selector != 1)
        return -1;
    const int32_t outputs = GetOutputCount();
    const int32_t blockLength = CallHost(HOST_GET_BLOCK_LENGTH, 0, 1);
    if (!record)
        return 1;
    // Negative pins compare as channel pins: the test is signed.
    if (pin < outputs - 1) {
        record->Flags = PIN_PLAY_BUFFER;
        record->Length = blockLength;
        record->Count = blockLength;
    } else {
        record->Flags = STATUS_PIN_FLAGS;
        record->Length = 1;
        record->Count = 1;
    }
    record->Reserved = 0;
    return 1;
}

void* PlugIn::GetDialogWindow()
{
    platform::ModuleStateGuard guard;
    return Dialog.Handle();
}

void PlugIn::Notify(uint32_t, uint32_t b)
{
    if (b == 1)
        ParamChanged(ParamId::PinType);
}

// Any host thread. A host may start while its processing thread still runs blocks: the file is
// opened before the lock is taken and installed under it; the lists are disabled before it.
void PlugIn::Start()
{
    platform::ModuleStateGuard guard;
    EndOfFile = 0;
    TypeChoiceEnabled = 0;
    ChannelChoiceEnabled = 0;
    Dialog.Show(DialogPlug::ShowType | DialogPlug::ShowChannels);
    Dialog.SetParamEnabled(ParamId::NumChannel, false);
    Dialog.SetParamEnabled(ParamId::Type, false);
    Change change;
    change.Origin = ChangeOrigin::Start;
    change.LevelRef = CallHost(HOST_GET_SAMPLE_FORMAT, 1) == HOST_SAMPLES_32BIT ? kLevelRef32 : kLevelRef16;
    Transact(change);
}

// Any host thread. The stream is taken out under the lock and closed after it is released, as
// the lists are enabled.
void PlugIn::Stop()
{
    platform::ModuleStateGuard guard;
    Change change;
    change.Origin = ChangeOrigin::Stop;
    Transact(change);
    TypeChoiceEnabled = 1;
    ChannelChoiceEnabled = 1;
    Dialog.Show(DialogPlug::ShowType | DialogPlug::ShowChannels);
    Dialog.SetParamEnabled(ParamId::NumChannel, true);
    Dialog.SetParamEnabled(ParamId::Type, true);
    // A WAV file's channel count comes from its header: the list stays off when the type list
    // shows Wave16.
    if (TypeItem == Wave16) {
        ChannelChoiceEnabled = 0;
        Dialog.Show(DialogPlug::ShowChannels);
        Dialog.SetParamEnabled(ParamId::NumChannel, false);
    }
}
