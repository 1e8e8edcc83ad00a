// The base effect: its construction and the default behaviour of every operation.

#include "host/Effect.h"

namespace {

// Defaults. Operations 7 to 10 ask the host and return its answer unchanged; the reserved
// operations answer what the host expects of an effect that does not implement them.
void    TESSARON_STDCALL DefaultDestroy(KaEffect*) noexcept {}
// Leaves the caller's name buffer as it was: an effect that keeps this default gives no name at
// all, not an empty one.
void    TESSARON_STDCALL DefaultGetEffectName(KaEffect*, char*) noexcept {}
void    TESSARON_STDCALL DefaultStart(KaEffect*) noexcept {}
// Answers 1 without touching the output buffers or the control byte, so whatever they held before
// the block is still there.
int32_t TESSARON_STDCALL DefaultProcess(KaEffect*, void*, PinFormat**, uint8_t*) noexcept { return 1; }
void    TESSARON_STDCALL DefaultStop(KaEffect*) noexcept {}
// The 0 goes with a text buffer left unwritten; PlugIn::GetPinName fills the buffer and answers 1.
uint8_t TESSARON_STDCALL DefaultGetPinName(KaEffect*, int32_t, int32_t, char*) noexcept { return 0; }
int32_t TESSARON_STDCALL DefaultGetInputCount(KaEffect* self) noexcept { return self->CallHost(HOST_NUM_INPUTS); }
// The host's count includes the status pin, so an effect with one channel pin gets 2 here.
int32_t TESSARON_STDCALL DefaultGetOutputCount(KaEffect* self) noexcept { return self->CallHost(HOST_NUM_OUTPUTS); }
// The two words travel as the callback's index and data. The cast of `a` keeps its 32 bits, so
// 0xFFFFFFFF arrives as index -1.
int32_t TESSARON_STDCALL DefaultHostQuery2(KaEffect* self, uint32_t a, uint32_t b) noexcept
{
    return self->CallHost(HOST_QUERY_2, int32_t(a), intptr_t(b));
}
int32_t TESSARON_STDCALL DefaultHostQuery3(KaEffect* self, uint32_t a, uint32_t b) noexcept
{
    return self->CallHost(HOST_QUERY_3, int32_t(a), intptr_t(b));
}
void    TESSARON_STDCALL DefaultSetParameter(KaEffect*, int32_t, void*, uint32_t) noexcept {}
int32_t TESSARON_STDCALL DefaultGetParameter(KaEffect*, int32_t, void*) noexcept { return 0; }
// Answers 0 and leaves the record unfilled, which differs from both answers of
// PlugIn::GetPinFormat: 1 for a known selector, -1 for another.
int32_t TESSARON_STDCALL DefaultGetPinFormat(KaEffect*, int32_t, int32_t, PinFormat*) noexcept { return 0; }
void*   TESSARON_STDCALL DefaultGetDialogWindow(KaEffect*) noexcept { return nullptr; }
int32_t TESSARON_STDCALL DefaultReserved1(KaEffect*, uint32_t) noexcept { return 0; }
// This one and the next answer 1, while the other reserved operations with a result answer 0; keep
// the values apart when editing them.
int32_t TESSARON_STDCALL DefaultReserved2(KaEffect*, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t,
                                          uint32_t) noexcept { return 1; }
int32_t TESSARON_STDCALL DefaultReserved3(KaEffect*, uint32_t, uint32_t) noexcept { return 1; }
void    TESSARON_STDCALL DefaultSaveSettings(KaEffect*) noexcept {}
void    TESSARON_STDCALL DefaultLoadSettings(KaEffect*) noexcept {}
void    TESSARON_STDCALL DefaultReserved4(KaEffect*, uint32_t, uint32_t) noexcept {}
void    TESSARON_STDCALL DefaultNotify(KaEffect*, uint32_t, uint32_t) noexcept {}
void    TESSARON_STDCALL DefaultReserved5(KaEffect*, uint32_t, uint32_t, uint32_t) noexcept {}
int32_t TESSARON_STDCALL DefaultPinFormatChanged(KaEffect*, uint32_t, uint32_t, PinFormat*) noexcept { return 0; }
int32_t TESSARON_STDCALL DefaultReserved6(KaEffect*, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t,
                                          uint32_t, uint32_t, uint32_t, uint32_t, uint32_t) noexcept { return 0; }
int32_t TESSARON_STDCALL DefaultReserved7(KaEffect*, uint32_t, uint32_t, uint32_t, uint32_t) noexcept { return 0; }
void    TESSARON_STDCALL DefaultRegisterParameters(KaEffect*) noexcept {}

} // namespace

// The entries are matched to the table's members by position alone. Neighbours of the same
// signature, such as DefaultGetInputCount and DefaultGetOutputCount, would still compile if
// swapped, and each call would then reach the wrong operation.
const EffectOps KaEffect::DefaultOps = {
    DefaultDestroy,
    DefaultGetEffectName,
    DefaultStart,
    DefaultProcess,
    DefaultStop,
    DefaultGetPinName,
    DefaultGetInputCount,
    DefaultGetOutputCount,
    DefaultHostQuery2,
    DefaultHostQuery3,
    DefaultSetParameter,
    DefaultGetParameter,
    DefaultGetPinFormat,
    DefaultGetDialogWindow,
    DefaultReserved1,
    DefaultReserved2,
    DefaultReserved3,
    DefaultSaveSettings,
    DefaultLoadSettings,
    DefaultReserved4,
    DefaultNotify,
    DefaultReserved5,
    DefaultPinFormatChanged,
    DefaultReserved6,
    DefaultReserved7,
    DefaultRegisterParameters,
};

// Runs first in the PlugIn constructor, which then puts its own table in Ops. It only stores
// values and makes no call to the host.
void KaEffect::InitBase(HostCallback host, uint32_t loadArg2, uint32_t loadArg3) noexcept
{
    // A derived effect has to replace this table: its Destroy is empty, so UnLoadEffect would free
    // nothing through it.
    Ops = &DefaultOps;
    Host = host;
    Bypass = 0;
    LoadArg2 = loadArg2;
    Word28 = 0;
    Word32 = 0;
    LoadArg3 = loadArg3;
    // Not zero like Word28 and Word32, so zero-filling the base part cannot stand in for this
    // routine.
    Word40 = 2;
}
