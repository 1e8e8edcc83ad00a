// The channel pins of a new file, shared by the file switch and the restore of settings.

#include "params/FilePins.h"

#include "host/PlugIn.h"

void MatchChannelPinsToFile(PlugIn& effect, int32_t channels)
{
    const bool fromDialog = effect.GetOutputCount() <= 1;
    const PinFormat reference = fromDialog ? effect.Dialog.GetDialogPinFormat() : effect.HostPinFormat();
    if (!fromDialog || (reference.Count != 0 && reference.Flags != 0))
        effect.Dialog.MatchChannelPins(channels, reference);
}
