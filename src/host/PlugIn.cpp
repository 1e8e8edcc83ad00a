// Construction and destruction of the effect object.

#include "host/PlugIn.h"

#include "platform/App.h"

#include <exception>

PlugIn::PlugIn(HostCallback host, uint32_t loadArg2, uint32_t loadArg3)
{
    // The base part first; the dialog and the WAV reader are constructed (closed) as members,
    // and every other member has taken its value from its initialiser by now.
    InitBase(host, loadArg2, loadArg3);
    Ops = &kPlugInOps;

    platform::ModuleStateGuard guard;
    // The dialog reads Owner, Host, Loop and AdjustBits while its window is created.
    Dialog.Owner = this;
    // An effect without its dialog is no effect: LoadEffect answers the host a null pointer.
    if (!Dialog.Create() || !Dialog.Handle())
        throw DialogUnavailable();
    Streaming = 0;
}

PlugIn::~PlugIn()
{
    // A host may unload without Stop: close the file and free the block buffer, so that no file
    // handle or buffer outlives the instance.
    Streaming = 0;
    CloseStream();
    Dialog.Destroy();
}

PinFormat PlugIn::HostPinFormat()
{
    PinFormat format{};
    CallHost(HOST_GET_PIN_FORMAT, 0, intptr_t(&format));
    return format;
}
