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
    // First of all, so that no handler of the dialog runs once we start to go: on the dialog's
    // thread the window goes at once; on a host thread its objects let go of it (after a handler
    // in progress has returned) and the window destroys itself when its thread next pumps.
    Dialog.DestroyFromAnyThread();
    // A host may unload without Stop: close the file and free the block buffer, so that no file
    // handle or buffer outlives the instance.
    Streaming = 0;
    CloseStream();
}

PinFormat PlugIn::HostPinFormat()
{
    PinFormat format{};
    CallHost(HOST_GET_PIN_FORMAT, 0, intptr_t(&format));
    return format;
}
