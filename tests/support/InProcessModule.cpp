// The in-process stand-ins for the module's exports: the same construction and destruction as
// the module's own, without loading it.

#include "support/InProcessModule.h"

#include <cstring>
#include <new>

#include "host/PlugIn.h"
#include "platform/App.h"

KaEffect* TESSARON_STDCALL InProcessLoadEffect(HostCallback host, uint32_t loadArg2, uint32_t loadArg3)
{
    // Lives until the return, so it covers the whole constructor. When memory runs out, the
    // nothrow new gives null instead of an exception.
    platform::ModuleStateGuard guard;
    return new (std::nothrow) PlugIn(host, loadArg2, loadArg3);
}

void TESSARON_STDCALL InProcessGetInfo(char* name, int32_t* value, EffectInfo* info)
{
    // Each null argument is skipped. strncpy fills the rest with zeros, so `name` must have room
    // for kEffectNameSize characters.
    if (name)
        std::strncpy(name, kEffectName, kEffectNameSize);
    if (value)
        *value = kInfoValue;
    if (info) {
        info->InputCount = 0;
        info->OutputCount = 2;
        info->InfoFlag = 1;
    }
}

int32_t TESSARON_STDCALL InProcessUnLoad(KaEffect* effect)
{
    // The effect is destroyed through its own table, not deleted here; null still returns 1.
    if (effect)
        effect->Ops->Destroy(effect);
    return 1;
}

std::unique_ptr<refhost::Module> InProcessModule()
{
    return refhost::Module::InProcess(&InProcessLoadEffect, &InProcessGetInfo, &InProcessUnLoad);
}

PlugIn& AsPlugIn(refhost::Instance& host)
{
    // The cast is unchecked and holds because InProcessLoadEffect creates a PlugIn.
    return *static_cast<PlugIn*>(host.GetEffect());
}
