#pragma once

// What every hand-made module of the tests fills the same way: the operations of the table that
// only ask the host or answer a constant, and the bodies of the three exports. Header-only, so a
// fake module built as its own library (a DLL of the validator's tests) takes it as it is, and so
// does an effect that a test hosts in its own process. A fake module that breaks a rule through
// one of these slots writes that slot itself.

#include <cstdint>
#include <cstring>

#include "host/Effect.h"

namespace fakemodule {

inline int32_t Call(KaEffect* e, int32_t opcode, int32_t index = 0, intptr_t data = 0)
{
    return e->Host(e, opcode, index, data);
}

// The operations that pass the question on to the host.
inline int32_t TESSARON_STDCALL GetInputCount(KaEffect* e) { return Call(e, HOST_NUM_INPUTS); }
inline int32_t TESSARON_STDCALL GetOutputCount(KaEffect* e) { return Call(e, HOST_NUM_OUTPUTS); }
inline int32_t TESSARON_STDCALL HostQuery2(KaEffect* e, uint32_t a, uint32_t b) { return Call(e, HOST_QUERY_2, int32_t(a), intptr_t(b)); }
inline int32_t TESSARON_STDCALL HostQuery3(KaEffect* e, uint32_t a, uint32_t b) { return Call(e, HOST_QUERY_3, int32_t(a), intptr_t(b)); }

// The operations a module without a dialog answers with a constant.
inline void* TESSARON_STDCALL GetDialogWindow(KaEffect*) { return nullptr; }
inline int32_t TESSARON_STDCALL Reserved1(KaEffect*, uint32_t) { return 0; }
inline int32_t TESSARON_STDCALL Reserved2(KaEffect*, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t) { return 1; }
inline int32_t TESSARON_STDCALL Reserved3(KaEffect*, uint32_t, uint32_t) { return 1; }
inline void TESSARON_STDCALL Reserved4(KaEffect*, uint32_t, uint32_t) {}
inline void TESSARON_STDCALL Reserved5(KaEffect*, uint32_t, uint32_t, uint32_t) {}
inline int32_t TESSARON_STDCALL Reserved6(KaEffect*, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t,
                                          uint32_t, uint32_t, uint32_t, uint32_t) { return 0; }
inline int32_t TESSARON_STDCALL Reserved7(KaEffect*, uint32_t, uint32_t, uint32_t, uint32_t) { return 0; }

// LoadEffect's body: a new effect of the module's own type, tied to its table and its host.
template <class EffectType>
EffectType* NewEffect(const EffectOps* ops, HostCallback host, uint32_t loadArg2, uint32_t loadArg3)
{
    auto* effect = new EffectType;
    effect->Ops = ops;
    effect->Host = host;
    effect->LoadArg2 = loadArg2;
    effect->LoadArg3 = loadArg3;
    return effect;
}

// GetInfoEffect's body: the module's name, one effect, no inputs and two outputs (a channel pin
// and the status pin). Every argument may be null.
inline void FillInfo(const char* effectName, char* name, int32_t* value, EffectInfo* info)
{
    if (name)
        std::strncpy(name, effectName, kEffectNameSize);
    if (value)
        *value = 1;
    if (info) {
        info->InputCount = 0;
        info->OutputCount = 2;
    }
}

// UnLoadEffect's body: the effect destroys itself through its own table.
inline int32_t UnloadEffect(KaEffect* effect)
{
    if (effect)
        effect->Ops->Destroy(effect);
    return 1;
}

} // namespace fakemodule
