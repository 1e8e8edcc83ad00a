// The file-type and channel-count choices: the one routine for each, run by the dialog's lists
// and by parameters 6 and 7 after they selected the item. Both may run on a host thread, so each
// reads the controls before it takes the host's lock and updates them after it released it.

#include <cstdio>

#include "dialog/DialogPlug.h"
#include "host/PlugIn.h"
#include "params/ParamRecords.h"

// UI thread, or any host thread through parameter 6 after it selected the item.
void DialogPlug::OnTypeSelected()
{
    PlugIn& effect = *Owner;
    const int32_t selected = TypeList.GetCurSel();
    if (!IsFileType(selected))
        return; // no item selected: nothing was chosen
    const PinFormat dialogFormat = GetDialogPinFormat();

    if (selected != effect.SelType) {
        // A file of the old type means nothing to the new one: drop it and stop the stream, and
        // give the channel pins the channel count of record, in one locked step. The host hears
        // of the emptied file names from inside it, as before the pins change.
        Change change;
        change.Origin = ChangeOrigin::TypeChoice;
        change.Channels = effect.SelChannels;
        change.DialogFormat = dialogFormat;
        effect.Transact(change, [this](const ChangeResult&) { FileTitle.SetText(" "); });
    }
    effect.SelType = selected;
    effect.ParamChanged(ParamId::Type);

    // A WAV file brings its channel count in its header; raw files need the user's.
    const bool raw = selected != Wave16;
    ChannelList.Enable(raw);
    SetParamEnabled(ParamId::NumChannel, raw);

    const bool available = effect.AdjustAvailableNow(dialogFormat);
    if (!available)
        effect.SetAdjustBits(0);
    ShowAdjustAvailability(available);
    if (!available)
        effect.ParamChanged(ParamId::Adjust);
}

// UI thread, or any host thread through parameter 7 after it selected the item.
void DialogPlug::OnChannelsSelected()
{
    PlugIn& effect = *Owner;
    if (effect.SelType == Wave16)
        return; // the header decides
    const int32_t selected = ChannelList.GetCurSel();
    if (selected < 0 || selected >= kMaxChannels)
        return; // no item selected: nothing was chosen

    const int32_t channels = selected + 1;
    effect.SelChannels = channels;
    effect.ParamChanged(ParamId::NumChannel);
    ShowStatusLines(effect.SelType, 0, channels);
    // The block buffer was sized for the channel count of the opening, and Process reads that
    // many channels from it: a running stream with another count is reopened with the new one
    // in the same step as the pins change.
    Change change;
    change.Origin = ChangeOrigin::ChannelChoice;
    change.Channels = channels;
    change.DialogFormat = GetDialogPinFormat();
    effect.Transact(change);
}

// The hidden status list sorts its lines itself.
void DialogPlug::ShowStatusLines(int32_t type, int32_t startData, int32_t channels)
{
    char line[64];
    StatusList.ResetContent();
    std::snprintf(line, sizeof line, "Ext. : %s", FileTypeExtension(type));
    StatusList.AddString(line);
    std::snprintf(line, sizeof line, "StartData  : %d", int(startData));
    StatusList.AddString(line);
    std::snprintf(line, sizeof line, "NumChannel : %d", int(channels));
    StatusList.AddString(line);
}
