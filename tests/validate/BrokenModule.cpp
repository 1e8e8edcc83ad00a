// A small module of the host interface that keeps every rule the validator checks, or, built
// with one BREAK_... definition, breaks exactly that one rule. Four parameters (a range, a list,
// a switch with labels, a file name), two settings chunks guarded by a checksum, Process filling
// each channel pin's Count elements. No dialog.

#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "host/Effect.h"
#include "params/ParamRecords.h"

namespace {

constexpr int32_t kGainId = 1, kModeId = 2, kEnabledId = 3, kFileId = 4;
constexpr size_t kFileSize = 1024;
constexpr uint32_t kMagic = 0x42524B31; // the settings' first chunk

struct Effect : KaEffect {
    std::atomic<int32_t> Gain{50};
    std::atomic<int32_t> Mode{0};
    std::atomic<uint8_t> Enabled{1};
    std::mutex FileLock; // guards File
    char File[kFileSize] = {};
    int32_t ModeValues[3] = {0, 1, 2}; // the list's value cells, valid for the effect's life
};

// What the settings' second chunk holds.
#pragma pack(push, 1)
struct State {
    int32_t Gain;
    int32_t Mode;
    uint8_t Enabled;
    char File[kFileSize];
    uint32_t Stamp;    // 0, or with BREAK_SETTINGS_DRIFT the instance that saved it
    uint32_t Checksum; // of the bytes before it, plus one: a zero chunk never passes
};
#pragma pack(pop)

Effect* Self(KaEffect* e) { return static_cast<Effect*>(e); }
int32_t Call(KaEffect* e, int32_t opcode, int32_t index = 0, intptr_t data = 0) { return e->Host(e, opcode, index, data); }

uint32_t ChecksumOf(const State& state)
{
    const auto* bytes = reinterpret_cast<const uint8_t*>(&state);
    uint32_t sum = 1;
    for (size_t i = 0; i < offsetof(State, Checksum); ++i)
        sum = sum * 31 + bytes[i];
    return sum;
}

void TESSARON_STDCALL Destroy(KaEffect* e) { delete Self(e); }
void TESSARON_STDCALL GetEffectName(KaEffect*, char* name) { std::strncpy(name, "Broken", kEffectNameSize); }
void TESSARON_STDCALL Start(KaEffect* e)
{
#if defined(BREAK_WRONG_EFFECT)
    // A callback from a copy of the effect's base part, not from the effect.
    KaEffect copy = *e;
    copy.Host(&copy, HOST_IS_RUNNING, 0, 0);
#elif defined(BREAK_STRAY_EFFECT)
    // A callback from a member of the effect, as a base part at another offset would make it.
    e->Host(reinterpret_cast<KaEffect*>(Self(e)->File), HOST_IS_RUNNING, 0, 0);
#else
    Call(e, HOST_IS_RUNNING);
#endif
}

int32_t TESSARON_STDCALL Process(KaEffect* e, void*, PinFormat** outputs, uint8_t*)
{
    if (!outputs)
        return 1;
    const int32_t pins = Call(e, HOST_NUM_OUTPUTS);
    for (int32_t k = 0; k < pins; ++k) {
        PinFormat* pin = outputs[k];
        if (!pin || !pin->Buffer || pin->Count <= 0)
            continue;
        const size_t width = size_t(PinElementWidth(pin->Flags));
        size_t count = size_t(pin->Count);
#if defined(BREAK_WRITE_PAST_COUNT)
        if (k == 0)
            count += 1;
#endif
#if defined(BREAK_ALLOCATE_IN_PROCESS)
        std::vector<uint8_t> scratch(count * width, uint8_t(Self(e)->Gain.load()));
        std::memcpy(pin->Buffer, scratch.data(), scratch.size());
#else
        std::memset(pin->Buffer, k == pins - 1 ? 0 : int(Self(e)->Gain.load()), count * width);
#endif
    }
    return 1;
}

void TESSARON_STDCALL Stop(KaEffect* e)
{
#if defined(BREAK_UNBALANCED_UNLOCK)
    Call(e, HOST_UNLOCK);
#else
    (void)e;
#endif
}

uint8_t TESSARON_STDCALL GetPinName(KaEffect*, int32_t pin, int32_t, char* text)
{
    std::strcpy(text, pin == 0 ? "Out" : "Status");
    return 1;
}
int32_t TESSARON_STDCALL GetInputCount(KaEffect* e) { return Call(e, HOST_NUM_INPUTS); }
int32_t TESSARON_STDCALL GetOutputCount(KaEffect* e) { return Call(e, HOST_NUM_OUTPUTS); }
int32_t TESSARON_STDCALL HostQuery2(KaEffect* e, uint32_t a, uint32_t b) { return Call(e, HOST_QUERY_2, int32_t(a), intptr_t(b)); }
int32_t TESSARON_STDCALL HostQuery3(KaEffect* e, uint32_t a, uint32_t b) { return Call(e, HOST_QUERY_3, int32_t(a), intptr_t(b)); }

void TESSARON_STDCALL SetParameter(KaEffect* e, int32_t id, void* value, uint32_t)
{
    Effect* self = Self(e);
#if defined(BREAK_LOCK_HELD_ON_RETURN)
    Call(e, HOST_LOCK); // and never the unlock
#endif
    switch (id) {
    case kGainId: {
        int32_t gain;
        std::memcpy(&gain, value, sizeof gain);
        if (gain >= 0 && gain <= 100)
            self->Gain = gain;
        break;
    }
    case kModeId: {
        int32_t mode;
        std::memcpy(&mode, value, sizeof mode);
        if (mode >= 0 && mode <= 2)
            self->Mode = mode;
        break;
    }
    case kEnabledId:
        self->Enabled = *static_cast<const uint8_t*>(value) ? 1 : 0;
        break;
    case kFileId: {
        std::lock_guard<std::mutex> guard(self->FileLock);
        const char* text = static_cast<const char*>(value);
        const void* end = std::memchr(text, 0, kFileSize);
        const size_t length = end ? size_t(static_cast<const char*>(end) - text) : kFileSize - 1;
        std::memset(self->File, 0, kFileSize);
        std::memcpy(self->File, text, length);
        break;
    }
    default:
        return;
    }
    Call(e, HOST_PARAM_CHANGED, id);
}

int32_t TESSARON_STDCALL GetParameter(KaEffect* e, int32_t id, void* value)
{
    Effect* self = Self(e);
    switch (id) {
    case kGainId: { const int32_t v = self->Gain; std::memcpy(value, &v, sizeof v); break; }
    case kModeId: { const int32_t v = self->Mode; std::memcpy(value, &v, sizeof v); break; }
    case kEnabledId: *static_cast<uint8_t*>(value) = self->Enabled; break;
    case kFileId: {
        std::lock_guard<std::mutex> guard(self->FileLock);
        std::memcpy(value, self->File, kFileSize);
        break;
    }
    default: break;
    }
    return 0;
}

int32_t TESSARON_STDCALL GetPinFormat(KaEffect* e, int32_t pin, int32_t selector, PinFormat* record)
{
    if (selector != 1)
        return -1;
    const bool status = pin >= Call(e, HOST_NUM_OUTPUTS) - 1;
    const int32_t length = Call(e, HOST_GET_BLOCK_LENGTH, 0, 1);
    record->Flags = status ? STATUS_PIN_FLAGS : PIN_PLAY_BUFFER;
    record->Reserved = 0;
    record->Length = record->Count = status ? 1 : length;
    return 1;
}

void* TESSARON_STDCALL GetDialogWindow(KaEffect*) { return nullptr; }
int32_t TESSARON_STDCALL Reserved1(KaEffect*, uint32_t) { return 0; }
int32_t TESSARON_STDCALL Reserved2(KaEffect*, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t) { return 1; }
#if defined(BREAK_WRONG_POPS)
// Declared with a word more than the slot has: the callee removes 12 bytes of arguments, not 8.
int32_t TESSARON_STDCALL Reserved3(KaEffect*, uint32_t, uint32_t, uint32_t) { return 1; }
#else
int32_t TESSARON_STDCALL Reserved3(KaEffect*, uint32_t, uint32_t) { return 1; }
#endif

void TESSARON_STDCALL SaveSettings(KaEffect* e)
{
#if defined(BREAK_HANG)
    for (;;)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
#endif
    Effect* self = Self(e);
    uint32_t magic = kMagic;
    State state{};
    state.Gain = self->Gain;
    state.Mode = self->Mode;
    state.Enabled = self->Enabled;
    {
        std::lock_guard<std::mutex> guard(self->FileLock);
        std::memcpy(state.File, self->File, kFileSize);
    }
#if defined(BREAK_SETTINGS_DRIFT)
    state.Stamp = e->LoadArg2; // the instance, which a restore into another one cannot keep
#endif
    state.Checksum = ChecksumOf(state);
    Call(e, HOST_SAVE_DATA, sizeof magic, intptr_t(&magic));
    Call(e, HOST_SAVE_DATA, sizeof state, intptr_t(&state));
}

void TESSARON_STDCALL LoadSettings(KaEffect* e)
{
    Effect* self = Self(e);
    uint32_t magic = 0;
    State state{};
    Call(e, HOST_LOAD_DATA, sizeof magic, intptr_t(&magic));
    Call(e, HOST_LOAD_DATA, sizeof state, intptr_t(&state));
    if (magic != kMagic || state.Checksum != ChecksumOf(state)) {
#if defined(BREAK_CRASH_ON_DAMAGE)
        // Stands for a reader that trusts what a damaged chunk says.
        *static_cast<volatile int*>(nullptr) = 1;
#endif
        return;
    }
    if (state.Gain >= 0 && state.Gain <= 100)
        self->Gain = state.Gain;
    if (state.Mode >= 0 && state.Mode <= 2)
        self->Mode = state.Mode;
    self->Enabled = state.Enabled ? 1 : 0;
    std::lock_guard<std::mutex> guard(self->FileLock);
    std::memcpy(self->File, state.File, kFileSize);
    self->File[kFileSize - 1] = 0;
}

void TESSARON_STDCALL Reserved4(KaEffect*, uint32_t, uint32_t) {}
void TESSARON_STDCALL Notify(KaEffect*, uint32_t, uint32_t) {}
void TESSARON_STDCALL Reserved5(KaEffect*, uint32_t, uint32_t, uint32_t) {}

int32_t TESSARON_STDCALL PinFormatChanged(KaEffect* e, uint32_t, uint32_t, PinFormat* format)
{
    if (!format || !IsAcceptedPinFormat(format->Flags) || format->Count < 1 || format->Count > 65536)
        return 0;
    PinFormat applied{};
    applied.Flags = format->Flags;
    applied.Length = applied.Count = format->Count;
    Call(e, HOST_LOCK);
    for (int32_t pin = 0; pin + 1 < Call(e, HOST_NUM_OUTPUTS); ++pin)
        Call(e, HOST_SET_PIN_FORMAT, pin, intptr_t(&applied));
    Call(e, HOST_UNLOCK);
    return 0;
}

int32_t TESSARON_STDCALL Reserved6(KaEffect*, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t,
                                   uint32_t, uint32_t, uint32_t, uint32_t) { return 0; }
int32_t TESSARON_STDCALL Reserved7(KaEffect*, uint32_t, uint32_t, uint32_t, uint32_t) { return 0; }

void TESSARON_STDCALL RegisterParameters(KaEffect* e)
{
    Effect* self = Self(e);
    {
        ParamDescriptor d{};
        ParamRange range{};
        std::strcpy(d.Name, "Gain");
        d.Enabled = 1;
        d.ValueType = PARAM_INT32;
        d.ValueSize = 4;
        d.Id = kGainId;
        range.Kind = PARAM_DETAIL_RANGE;
        range.Size = sizeof range;
        range.High = 100.0;
        range.RangeFlag = 1;
        d.Detail = &range;
        Call(e, HOST_REGISTER_PARAM, 0, intptr_t(&d));
    }
    {
        ParamDescriptor d{};
        ParamListEntry entries[3] = {};
        ParamList list{};
        std::strcpy(d.Name, "Mode");
        d.Enabled = 1;
        d.ValueType = PARAM_INT32;
        d.ValueSize = 4;
        d.Id = kModeId;
        list.Kind = PARAM_DETAIL_LIST;
        list.Size = sizeof list;
        list.Count = 3;
        list.Entries = entries;
        const char* labels[3] = {"Soft", "Medium", "Hard"};
        for (int i = 0; i < 3; ++i) {
            std::strcpy(entries[i].Text, labels[i]);
            entries[i].Value = &self->ModeValues[i];
        }
#if defined(BREAK_LIST_OUT_OF_RANGE)
        self->ModeValues[2] = 3; // a list of three stands for 0, 1 and 3
#endif
        d.Detail = &list;
        Call(e, HOST_REGISTER_PARAM, 1, intptr_t(&d));
    }
    {
        ParamDescriptor d{};
        ParamChoices choices{};
        std::strcpy(d.Name, "Enabled");
        d.Enabled = 1;
        d.ValueType = PARAM_SWITCH;
        d.ValueSize = 1;
        d.Id = kEnabledId;
        choices.Kind = PARAM_DETAIL_CHOICES;
        choices.Size = sizeof choices;
#if defined(BREAK_UNTERMINATED_TEXT)
        std::memset(choices.OnLabel, 'O', sizeof choices.OnLabel); // the label fills its 280 bytes
#else
        std::strcpy(choices.OnLabel, "On");
#endif
        std::strcpy(choices.OffLabel, "Off");
        d.Detail = &choices;
        Call(e, HOST_REGISTER_PARAM, 0, intptr_t(&d));
    }
    {
        ParamDescriptor d{};
        std::strcpy(d.Name, "Sample File");
        d.Enabled = 1;
        d.ValueType = PARAM_TEXT;
        d.ValueSize = int32_t(kFileSize);
        d.Id = kFileId;
        Call(e, HOST_REGISTER_PARAM, 0, intptr_t(&d));
    }
}

using Reserved3Slot = int32_t(TESSARON_STDCALL*)(KaEffect*, uint32_t, uint32_t);
using AnyFunction = void (*)(); // a slot of another signature goes into the table through it

const EffectOps kOps = {
    Destroy, GetEffectName, Start, Process, Stop, GetPinName, GetInputCount, GetOutputCount, HostQuery2, HostQuery3,
    SetParameter, GetParameter, GetPinFormat, GetDialogWindow, Reserved1, Reserved2,
    reinterpret_cast<Reserved3Slot>(reinterpret_cast<AnyFunction>(Reserved3)), SaveSettings, LoadSettings, Reserved4, Notify, Reserved5,
    PinFormatChanged, Reserved6, Reserved7, RegisterParameters,
};

} // namespace

extern "C" {

TESSARON_EXPORT KaEffect* TESSARON_STDCALL LoadEffect(HostCallback host, uint32_t loadArg2, uint32_t loadArg3)
{
    auto* effect = new Effect;
    effect->Ops = &kOps;
    effect->Host = host;
    effect->LoadArg2 = loadArg2;
    effect->LoadArg3 = loadArg3;
    effect->Word40 = 2;
    return effect;
}

TESSARON_EXPORT void TESSARON_STDCALL GetInfoEffect(char* name, int32_t* value, EffectInfo* info)
{
    if (name)
        std::strncpy(name, "Broken", kEffectNameSize);
    if (value)
        *value = 1;
    if (info) {
        info->InputCount = 0;
        info->OutputCount = 2;
        info->InfoFlag = 1;
    }
}

TESSARON_EXPORT int32_t TESSARON_STDCALL UnLoadEffect(KaEffect* effect)
{
    if (effect)
        effect->Ops->Destroy(effect);
    return 1;
}

} // extern "C"
