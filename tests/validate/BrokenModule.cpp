// A small module of the host interface that keeps every rule the validator checks, or, built
// with one BREAK_... definition, breaks exactly that one rule. Four parameters (a range, a list,
// a switch with labels, a file name), two settings chunks guarded by a checksum, Process filling
// each channel pin's Count elements. No dialog.

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#if defined(BREAK_LEAVE_PROCESS)
#if defined(_WIN32)
#include <windows.h>
#else
#include <unistd.h>
#endif
#endif

#include "host/Effect.h"
#include "params/ParamRecords.h"
#include "FakeModuleShims.h"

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
    std::atomic<bool> UnusualFile{false}; // the file is not a stereo WAV file of 16 frames or more
};

// What the WAV header of `path` says: not two channels, or fewer than 16 frames of data.
bool IsUnusualFile(const char* path)
{
    std::FILE* file = std::fopen(path, "rb");
    if (!file)
        return false;
    uint8_t header[44] = {};
    const size_t got = std::fread(header, 1, sizeof header, file);
    std::fclose(file);
    if (got < sizeof header)
        return false;
    const uint32_t channels = uint32_t(header[22]) | uint32_t(header[23]) << 8;
    const uint32_t bytes = uint32_t(header[40]) | uint32_t(header[41]) << 8 | uint32_t(header[42]) << 16 | uint32_t(header[43]) << 24;
    return channels != 2 || bytes / 4 < 16;
}

// What the settings' second chunk holds.
#pragma pack(push, 1)
struct State {
    int32_t Gain;
    int32_t Mode;
    uint8_t Enabled;
    char File[kFileSize];
    uint32_t Stamp;    // 0, or with BREAK_SETTINGS_DRIFT the instance that saved it
    uint32_t Checksum; // of the bytes before it, plus one: a zero chunk never passes
    uint8_t Last;      // 0, or with BREAK_LAST_BYTE_DRIFT the instance's lowest byte (not summed)
};
#pragma pack(pop)

using namespace fakemodule;

Effect* Self(KaEffect* e) { return static_cast<Effect*>(e); }

uint32_t ChecksumOf(const State& state)
{
    const auto* bytes = reinterpret_cast<const uint8_t*>(&state);
    uint32_t sum = 1;
    for (size_t i = 0; i < offsetof(State, Checksum); ++i)
        sum = sum * 31 + bytes[i];
    return sum;
}

void TESSARON_STDCALL Destroy(KaEffect* e)
{
#if defined(BREAK_LEAK_ON_UNLOAD)
    (void)e; // the effect object stays behind on every unload
#else
    delete Self(e);
#endif
}

void TESSARON_STDCALL GetEffectName(KaEffect*, char* name)
{
#if defined(BREAK_WRITE_OUTPUT)
    // A megabyte on standard output, where a host has no console; the last line without its end.
    static const std::string line(1023, 'x');
    for (int i = 0; i < 1024; ++i)
        std::printf(i < 1023 ? "%s\n" : "%s", line.c_str());
#endif
    std::strncpy(name, "Broken", kEffectNameSize);
}

#if defined(BREAK_LEAVE_PROCESS)
// A process of the module's own that outlives the check, and holds what it inherited.
void StartProcessOfItsOwn()
{
#if defined(_WIN32)
    char command[] = "ping -n 120 127.0.0.1";
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    if (CreateProcessA(nullptr, command, nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &info)) {
        CloseHandle(info.hThread);
        CloseHandle(info.hProcess);
    }
#else
    if (fork() == 0) {
        sleep(120);
        _exit(0);
    }
#endif
}
#endif

void TESSARON_STDCALL Start(KaEffect* e)
{
#if defined(BREAK_LEAVE_PROCESS)
    StartProcessOfItsOwn();
#endif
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
#if defined(BREAK_UNUSUAL_FILES)
    if (Self(e)->UnusualFile.load())
        return 0;
#endif
    for (int32_t k = 0; k < pins; ++k) {
        PinFormat* pin = outputs[k];
        bool skipNull = true;
#if defined(BREAK_NULL_CHANNEL_BUFFER)
        skipNull = k == pins - 1; // writes through a channel pin's null Buffer
#elif defined(BREAK_NULL_STATUS_BUFFER)
        skipNull = k != pins - 1; // writes through the status pin's null Buffer
#endif
        if (!pin || (skipNull && !pin->Buffer) || pin->Count <= 0)
            continue;
#if defined(BREAK_WRITE_BEFORE_BUFFER)
        if (k == 0)
            static_cast<uint8_t*>(pin->Buffer)[-1] = 0x5A;
#endif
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
        self->UnusualFile = IsUnusualFile(self->File);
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
#if defined(BREAK_WRONG_POPS)
// Declared with a word more than the slot has: the callee removes 12 bytes of arguments, not 8.
int32_t TESSARON_STDCALL WrongReserved3(KaEffect*, uint32_t, uint32_t, uint32_t) { return 1; }
#else
constexpr auto WrongReserved3 = fakemodule::Reserved3;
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
#if defined(BREAK_LAST_BYTE_DRIFT)
    state.Last = uint8_t(e->LoadArg2); // the instance, in the chunk's last byte alone
#endif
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

void TESSARON_STDCALL Notify(KaEffect*, uint32_t, uint32_t) {}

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


void TESSARON_STDCALL RegisterParameters(KaEffect* e)
{
#if defined(BREAK_SANITIZER_REPORT)
    // What a sanitizer that goes on after its report (a data race) writes, in a call that returns.
    std::fprintf(stderr, "==1==WARNING: ThreadSanitizer: data race (pid=1)\n");
    std::fflush(stderr);
#endif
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

#if defined(BREAK_NULL_SLOT)
constexpr auto kDialogWindowSlot = nullptr; // slot 14 left empty
#else
constexpr auto kDialogWindowSlot = GetDialogWindow;
#endif

const EffectOps kOps = {
    Destroy, GetEffectName, Start, Process, Stop, GetPinName, GetInputCount, GetOutputCount, HostQuery2, HostQuery3,
    SetParameter, GetParameter, GetPinFormat, kDialogWindowSlot, Reserved1, Reserved2,
    reinterpret_cast<Reserved3Slot>(reinterpret_cast<AnyFunction>(WrongReserved3)), SaveSettings, LoadSettings, Reserved4, Notify, Reserved5,
    PinFormatChanged, Reserved6, Reserved7, RegisterParameters,
};

} // namespace

extern "C" {

// An export that never returns.
[[maybe_unused]] static void Forever()
{
    for (;;)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
}

TESSARON_EXPORT KaEffect* TESSARON_STDCALL LoadEffect(HostCallback host, uint32_t loadArg2, uint32_t loadArg3)
{
#if defined(BREAK_EXIT_IN_LOAD)
    std::exit(0); // as a module that gives up on its host
#endif
#if defined(BREAK_HANG_IN_LOAD)
    Forever();
#endif
    auto* effect = NewEffect<Effect>(&kOps, host, loadArg2, loadArg3);
    effect->Word40 = 2;
    return effect;
}

TESSARON_EXPORT void TESSARON_STDCALL GetInfoEffect(char* name, int32_t* value, EffectInfo* info)
{
#if defined(BREAK_HANG_IN_INFO)
    Forever();
#endif
    FillInfo("Broken", name, value, info);
    if (info)
        info->InfoFlag = 1;
}

TESSARON_EXPORT int32_t TESSARON_STDCALL UnLoadEffect(KaEffect* effect)
{
#if defined(BREAK_HANG_IN_UNLOAD)
    if (effect)
        Forever();
#endif
    return UnloadEffect(effect);
}

} // extern "C"
