// The file-type and channel-count choices: the one routine for each, run by the dialog's lists
// (their handlers read what the user chose) and by parameters 6 and 7. Both may run on a host
// thread: each changes the model, runs its change through the transaction, and shows the model
// after the host's lock is released.

#include <cstdio>

#include "dialog/DialogPlug.h"
#include "host/PlugIn.h"
#include "params/ParamRecords.h"

// UI thread: the user chose in the file-type list.
void DialogPlug::OnTypeSelected()
{
    TypeChosen(TypeList.GetCurSel());
}

// UI thread: the user chose in the channel-count list.
void DialogPlug::OnChannelsSelected()
{
    ChannelsChosen(ChannelList.GetCurSel());
}

// UI thread, or any host thread through parameter 6.
void DialogPlug::TypeChosen(int32_t selected)
{
    PlugIn& effect = *Owner;
    if (!IsFileType(selected))
        return; // no item selected: nothing was chosen
    Model.TypeItem = selected;
    const PinFormat dialogFormat = GetDialogPinFormat();

    if (selected != effect.SelType) {
        // A file of the old type means nothing to the new one: drop it and stop the stream, and
        // give the channel pins the channel count of record, in one locked step. The host hears
        // of the emptied file names from inside it, as before the pins change.
        Model.SetFileTitle(" ");
        Change change;
        change.Origin = ChangeOrigin::TypeChoice;
        change.Channels = effect.SelChannels;
        change.DialogFormat = dialogFormat;
        effect.Transact(change, [this](const ChangeResult&) { Show(ShowType | ShowTitle); });
    } else {
        Show(ShowType);
    }
    effect.SelType = selected;
    effect.ParamChanged(ParamId::Type);

    // A WAV file brings its channel count in its header; raw files need the user's.
    const bool raw = selected != Wave16;
    Model.ChannelChoiceEnabled = raw ? 1 : 0;
    Show(ShowChannels);
    SetParamEnabled(ParamId::NumChannel, raw);

    const bool available = effect.AdjustAvailableNow(dialogFormat);
    if (!available)
        effect.SetAdjustBits(0);
    ShowAdjustAvailability(available);
    if (!available)
        effect.ParamChanged(ParamId::Adjust);
}

// UI thread, or any host thread through parameter 7. The list shows the choice also where the
// type refuses it.
void DialogPlug::ChannelsChosen(int32_t selected)
{
    PlugIn& effect = *Owner;
    if (selected < 0 || selected >= kMaxChannels)
        return; // no item selected: nothing was chosen
    Model.ChannelItem = selected;
    if (effect.SelType == Wave16) {
        Show(ShowChannels);
        return; // the header decides
    }

    const int32_t channels = selected + 1;
    effect.SelChannels = channels;
    Show(ShowChannels);
    effect.ParamChanged(ParamId::NumChannel);
    Model.SetStatusLines(effect.SelType, 0, channels);
    Show(ShowStatus);

    // The block buffer was sized for the channel count of the opening, and Process reads that
    // many channels from it: a running stream with another count is reopened with the new one
    // in the same step as the pins change.
    Change change;
    change.Origin = ChangeOrigin::ChannelChoice;
    change.Channels = channels;
    change.DialogFormat = GetDialogPinFormat();
    effect.Transact(change);
}

// The status lines of a choice of type, data start and channel count.
void DialogPlug::ShowStatusLines(int32_t type, int32_t startData, int32_t channels)
{
    Model.SetStatusLines(type, startData, channels);
    Show(ShowStatus);
}
