// The module's three exports and its application object.

#include <cstring>

#include "host/PlugIn.h"
#include "platform/App.h"

namespace {

// The module's application object: the framework's default initialisation, then success, so
// that loading the module never fails on its account.
class CTessaronApp : public platform::App {
public:
    bool InitInstance() override
    {
        platform::App::InitInstance();
        return true;
    }
};

CTessaronApp TheApp;

} // namespace

extern "C" {

// Host thread. Creates one effect object; a null pointer when it cannot be had.
TESSARON_EXPORT KaEffect* TESSARON_STDCALL LoadEffect(HostCallback host, uint32_t loadArg2, uint32_t loadArg3)
{
    platform::ModuleStateGuard guard;
    // The object and its dialog's windows may fail to be had: the host then gets a null pointer,
    // never an exception.
    try {
        return new PlugIn(host, loadArg2, loadArg3);
    } catch (...) {
        return nullptr;
    }
}

// Any thread; needs no effect object.
TESSARON_EXPORT void TESSARON_STDCALL GetInfoEffect(char* name, int32_t* value, EffectInfo* info)
{
    if (name)
        std::strncpy(name, kEffectName, kEffectNameSize);
    if (value)
        *value = kInfoValue;
    if (info) {
        info->InputCount = 0;
        info->OutputCount = 2; // one channel pin and the status pin
        info->InfoFlag = 1;
    }
}

// Host thread. Destroys the effect through its table's destructor.
TESSARON_EXPORT int32_t TESSARON_STDCALL UnLoadEffect(KaEffect* effect)
{
    if (effect)
        effect->Ops->Destroy(effect);
    return 1;
}

} // extern "C"
