/*
 * Implements an effect as free functions gathered in one operation table, which the host reaches
 * in-process through Load, GetInfo and Unload. WithFault stores a fault's number in the settings,
 * Load turns it back into the instance's Behaviour, and Process, LoadSettings, Notify and
 * RegisterParameters branch on that value. An operation that a fault does not concern runs its
 * ordinary path. Tests steer and observe a running instance through the fields of Effect, some of
 * them atomic because Process may run on another thread.
 */
#include "FakeEffect.h"

#include "FakeModuleShims.h"

#include <cstring>
#include <stdexcept>
#include <thread>

namespace fake {

namespace {

using namespace fakemodule;

Effect* Self(KaEffect* e) { return static_cast<Effect*>(e); }

// Copies the host's record of pin 0 as a template for adding or removing a channel pin. Buffer is
// cleared so that the new record does not carry pin 0's memory with it.
PinFormat PinZero(KaEffect* e)
{
    PinFormat format{};
    Call(e, HOST_GET_PIN_FORMAT, 0, intptr_t(&format));
    format.Buffer = nullptr;
    return format;
}

void TESSARON_STDCALL Destroy(KaEffect* e) { delete Self(e); }
// strncpy fills the rest of the 12 bytes with zeros, so the caller's array must hold at least 12.
void TESSARON_STDCALL GetEffectName(KaEffect*, char* name) { std::strncpy(name, "Fake", 12); }
void TESSARON_STDCALL Start(KaEffect*) {}
int32_t TESSARON_STDCALL Process(KaEffect* e, void*, PinFormat** outputs, uint8_t*)
{
    Effect* self = Self(e);
    // Set before the spin, so a test that sees InProcess true knows a block is under way and stays
    // there until HoldProcess is cleared.
    self->InProcess = true;
    while (self->HoldProcess.load())
        std::this_thread::yield();
    // Counted before the status pattern is read, so the first block is call 1, not 0.
    ++self->ProcessCalls;
    PinFormat* pin = outputs ? outputs[0] : nullptr;
    const size_t width = pin ? size_t(PinElementWidth(pin->Flags)) : 0;
    switch (self->Behaviour) {
    case Fault::WritePastCount:
        // With a Count of 64 and a width of 8 this writes 520 bytes, 8 more than the pin holds.
        std::memset(pin->Buffer, 0x11, (size_t(pin->Count) + 1) * width);
        break;
    case Fault::WriteBeforeBuffer:
        std::memset(static_cast<uint8_t*>(pin->Buffer) - width, 0x11, width);
        break;
    case Fault::ChangeRecord:
        pin->Count += 1;
        break;
    case Fault::LockInProcess:
        Call(e, HOST_LOCK);
        Call(e, HOST_UNLOCK);
        break;
    case Fault::AddInProcess: {
        PinFormat format = *pin;
        // The last output is the status pin, so its index is where a new channel pin goes in: with
        // 3 outputs, index 2.
        Call(e, HOST_ADD_OUTPUT, Call(e, HOST_NUM_OUTPUTS) - 1, intptr_t(&format));
        break;
    }
    default:
        // Also runs for faults that belong to other operations, so their blocks are still filled
        // normally.
        if (pin && pin->Buffer)
            std::memset(pin->Buffer, 0x11, size_t(pin->Count) * width);
        if (self->StatusPattern) {
            const int32_t last = Call(e, HOST_NUM_OUTPUTS) - 1;
            // Bit call - 1 supplies the byte: a pattern of 5 gives 1, 0, 1 in the first three
            // blocks and 0 afterwards. Past call 32 the shift would reach the width of the type,
            // which is undefined, so 0 is written instead.
            const int call = self->ProcessCalls.load();
            *static_cast<uint8_t*>(outputs[last]->Buffer) = call <= 32 ? (self->StatusPattern >> (call - 1)) & 1 : 0;
        }
        break;
    }
    self->InProcess = false;
    return 1;
}
void TESSARON_STDCALL Stop(KaEffect*) {}
uint8_t TESSARON_STDCALL GetPinName(KaEffect*, int32_t, int32_t, char*) { return 0; }
void TESSARON_STDCALL SetParameter(KaEffect*, int32_t, void*, uint32_t) {}
int32_t TESSARON_STDCALL GetParameter(KaEffect*, int32_t id, void* value)
{
    // For any other id the caller's buffer is left as it was.
    if (id == 1)
        *static_cast<uint8_t*>(value) = 7;
    return 0;
}
int32_t TESSARON_STDCALL GetPinFormat(KaEffect* e, int32_t pin, int32_t, PinFormat* record)
{
    // The last output is the status pin and holds one element; the pins before it are as long as a
    // block. With 3 outputs, pins 0 and 1 are play buffers and pin 2 is the status.
    const bool status = pin >= Call(e, HOST_NUM_OUTPUTS) - 1;
    record->Flags = status ? STATUS_PIN_FLAGS : PIN_PLAY_BUFFER;
    record->Length = record->Count = status ? 1 : Call(e, HOST_GET_BLOCK_LENGTH, 0, 1);
    return 1;
}
void TESSARON_STDCALL SaveSettings(KaEffect* e)
{
    // Three chunks of different sizes, which LoadSettings must request in the same order. The
    // marks at both ends of b make a shortened or shifted copy show.
    uint8_t a[4] = {1, 2, 3, 4}, b[1024] = {}, c[1] = {9};
    b[0] = 'x';
    b[1023] = 0x7F;
    Call(e, HOST_SAVE_DATA, 4, intptr_t(a));
    Call(e, HOST_SAVE_DATA, 1024, intptr_t(b));
    Call(e, HOST_SAVE_DATA, 1, intptr_t(c));
}
void TESSARON_STDCALL LoadSettings(KaEffect* e)
{
    Effect* self = Self(e);
    // Without this a second load would append to the first one's chunks.
    self->Loaded.clear();
    const int32_t sizes[3] = {self->Behaviour == Fault::LoadWrongSize ? 5 : 4, 1024, 1};
    for (int32_t size : sizes) {
        // Filled with 0xEE so that bytes the host never wrote differ from the zeros in the middle
        // of the saved chunk.
        std::vector<uint8_t> buffer(size_t(size), 0xEE);
        Call(e, HOST_LOAD_DATA, size, intptr_t(buffer.data()));
        self->Loaded.push_back(buffer);
    }
}
void TESSARON_STDCALL Notify(KaEffect* e, uint32_t, uint32_t)
{
    switch (Self(e)->Behaviour) {
    case Fault::None: {
        Call(e, HOST_LOCK);
        PinFormat format = PinZero(e);
        Call(e, HOST_ADD_OUTPUT, Call(e, HOST_NUM_OUTPUTS) - 1, intptr_t(&format));
        Call(e, HOST_UNLOCK);
        break;
    }
    case Fault::LockHeldOnReturn:
        Call(e, HOST_LOCK);
        break;
    case Fault::UnbalancedUnlock:
        Call(e, HOST_UNLOCK);
        break;
    case Fault::StaleAddIndex: {
        Call(e, HOST_LOCK);
        PinFormat format = PinZero(e);
        // Computed once on purpose: with 2 outputs it is 1, but after the first add the status pin
        // sits at 2, so the second add uses an outdated index.
        const int32_t index = Call(e, HOST_NUM_OUTPUTS) - 1;
        Call(e, HOST_ADD_OUTPUT, index, intptr_t(&format));
        Call(e, HOST_ADD_OUTPUT, index, intptr_t(&format));
        Call(e, HOST_UNLOCK);
        break;
    }
    case Fault::RemoveTooMany: {
        Call(e, HOST_LOCK);
        PinFormat format = PinZero(e);
        // The count is read again on each pass. From 2 outputs the first pass removes index 0,
        // leaving the status pin, and the second asks for index -1.
        for (int i = 0; i < 2; ++i)
            Call(e, HOST_REMOVE_OUTPUT, Call(e, HOST_NUM_OUTPUTS) - 2, intptr_t(&format));
        Call(e, HOST_UNLOCK);
        break;
    }
    case Fault::ParamStateNotZeroed: {
        ParamDescriptor state{};
        std::strcpy(state.Name, "Type");
        state.Id = 6;
        Call(e, HOST_PARAM_STATE, 2, intptr_t(&state));
        break;
    }
    case Fault::Throws:
        throw std::runtime_error("out of Notify");
    case Fault::UnterminatedLog: {
        char line[300];
        std::memset(line, 'a', sizeof line);
        Call(e, HOST_LOG, 0, intptr_t(line));
        break;
    }
    case Fault::ModalUnbalanced:
        Call(e, HOST_MODAL, 1);
        break;
    default:
        break;
    }
}
int32_t TESSARON_STDCALL PinFormatChanged(KaEffect*, uint32_t, uint32_t, PinFormat*) { return 0; }
void TESSARON_STDCALL RegisterParameters(KaEffect* e)
{
    Effect* self = Self(e);
    // Each record lives for one call only; scribbling over it afterwards must not reach the host.
    ParamDescriptor d{};
    ParamRange range{};
    std::strcpy(d.Name, "Position");
    d.Enabled = 1;
    d.AuxFlag = 1;
    d.ValueType = PARAM_INT32;
    d.ValueSize = 4;
    d.Id = 9;
    range.Kind = PARAM_DETAIL_RANGE;
    range.Size = sizeof range;
    range.High = 100.0;
    range.RangeFlag = 1;
    d.Detail = &range;
    Call(e, HOST_REGISTER_PARAM, 0, intptr_t(&d));
    std::memset(&range, 0x5A, sizeof range);

    ParamDescriptor l{};
    ParamListEntry entries[3] = {};
    ParamList list{};
    std::strcpy(l.Name, "Choice");
    l.ValueType = PARAM_INT32;
    l.ValueSize = 4;
    l.Id = 7;
    list.Kind = PARAM_DETAIL_LIST;
    list.Size = sizeof list;
    list.Count = 3;
    list.Entries = entries;
    const char* labels[3] = {"three", "two", "one"};
    for (int i = 0; i < 3; ++i) {
        std::strcpy(entries[i].Text, labels[i]);
        // Points into the effect, not into this frame, so the cells outlive the call. Labels and
        // cells pair by index: "three" with 30, "two" with 20, "one" with 10.
        entries[i].Value = &self->ListValues[i];
    }
    l.Detail = &list;
    Call(e, HOST_REGISTER_PARAM, self->Behaviour == Fault::ListWithIndex0 ? 0 : 1, intptr_t(&l));
    // Wipes the labels and the pointers but not ListValues, so a host that copied the entries can
    // still read the cells.
    std::memset(entries, 0, sizeof entries);

    ParamDescriptor c{};
    ParamChoices choices{};
    std::strcpy(c.Name, "Loop");
    c.Enabled = 1;
    c.ValueType = PARAM_SWITCH;
    c.ValueSize = 1;
    c.Id = 1;
    choices.Kind = PARAM_DETAIL_CHOICES;
    choices.Size = sizeof choices;
    std::strcpy(choices.OnLabel, "On");
    std::strcpy(choices.OffLabel, "Off");
    c.Detail = &choices;
    Call(e, HOST_REGISTER_PARAM, 0, intptr_t(&c));
    std::memset(&choices, 0, sizeof choices);
}

// The initialisers are positional and must follow the field order of EffectOps. Start and Stop, or
// SaveSettings and LoadSettings, share a signature, so swapping them would still compile.
const EffectOps kOps = {
    Destroy, GetEffectName, Start, Process, Stop, GetPinName, GetInputCount, GetOutputCount, HostQuery2, HostQuery3,
    SetParameter, GetParameter, GetPinFormat, GetDialogWindow, Reserved1, Reserved2, Reserved3, SaveSettings,
    LoadSettings, Reserved4, Notify, Reserved5, PinFormatChanged, Reserved6, Reserved7, RegisterParameters,
};

KaEffect* TESSARON_STDCALL Load(HostCallback host, uint32_t arg2, uint32_t arg3)
{
    auto* effect = NewEffect<Effect>(&kOps, host, arg2, arg3);
    // The cast checks no range: 0 is Fault::None, and a number without an enumerator takes the
    // default branches.
    effect->Behaviour = Fault(arg3);
    return effect;
}

void TESSARON_STDCALL GetInfo(char* name, int32_t* value, EffectInfo* info)
{
    FillInfo("Fake", name, value, info);
}

int32_t TESSARON_STDCALL Unload(KaEffect* effect)
{
    return UnloadEffect(effect);
}

} // namespace

std::unique_ptr<refhost::Module> MakeModule() { return refhost::Module::InProcess(&Load, &GetInfo, &Unload); }

// Takes the settings by value, so the caller's object stays unchanged and every field but LoadArg3
// is kept.
refhost::Settings WithFault(Fault fault, refhost::Settings settings)
{
    settings.LoadArg3 = uint32_t(fault);
    return settings;
}

} // namespace fake
