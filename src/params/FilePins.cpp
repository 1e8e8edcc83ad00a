// The channel pins of a file: one routine for every change that makes them match a channel count.

#include "host/PlugIn.h"

// The lock is held. One pin is added or removed per call, each at the place the host expects
// from the pin count at that moment; a refused call is not retried, so a host that ignores the
// requests cannot keep us looping.
void PlugIn::MatchChannelPins(int32_t wanted, const PinFormat& dialogFormat, bool emptyDialogFormatAddsNone)
{
    // No channel count chosen, or more channels than a stream carries: the pins stay. A header
    // may claim 65535 channels; no single change asks the host for more than kMaxChannels pins.
    if (wanted < 1 || wanted > kMaxChannels)
        return;
    const bool fromDialog = GetOutputCount() <= 1;
    PinFormat format = fromDialog ? dialogFormat : HostPinFormat();
    // With the status pin alone, output pin 0's format is the status pin's: new pins take the
    // dialog's settings, and settings that describe no pin add none. A negative length in the
    // field (shown from a host's format) describes no pin for any origin: no pin holds fewer
    // than no elements.
    if (fromDialog && (format.Count < 0 || (emptyDialogFormatAddsNone && (format.Count == 0 || format.Flags == 0))))
        return;
    const int32_t present = GetOutputCount() - 1;
    for (int32_t i = present; i < wanted; ++i)
        CallHost(HOST_ADD_OUTPUT, GetOutputCount() - 1, intptr_t(&format));
    for (int32_t i = wanted; i < present; ++i)
        CallHost(HOST_REMOVE_OUTPUT, GetOutputCount() - 2, intptr_t(&format));
}
