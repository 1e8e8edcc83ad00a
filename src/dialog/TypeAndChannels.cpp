// The file-type and channel-count choices of the dialog, and the matching of the channel pins
// to the chosen channel count.

#include <cstdio>

#include "dialog/DialogPlug.h"
#include "host/PlugIn.h"

// UI thread, or the host's thread through parameter 6 after it selected the item.
void DialogPlug::OnTypeSelected()
{
    const int32_t selected = TypeList.GetCurSel();
    if (!IsFileType(selected))
        return; // no item selected: nothing was chosen

    if (selected != Owner->Type) {
        // A file of the old type means nothing to the new one: drop it and stop the stream.
        // The file routine takes the lock again inside, which the host's lock allows.
        Owner->Lock();
        Owner->FilePath[0] = 0;
        Owner->FileName[0] = 0;
        Owner->WorkingDir[0] = 0;
        Owner->SetFileByParameter("");
        MatchChannelPins(ChannelList.GetCurSel() + 1, ReferencePinFormat());
        Owner->Unlock();
        FileTitle.SetText(" ");
    }
    Owner->Type = selected;
    Owner->SelType = selected;
    Owner->ParamChanged(6);

    // A WAV file brings its channel count in its header; raw files need the user's.
    const bool raw = selected != Wave16;
    ChannelList.Enable(raw);
    SetParamEnabled(7, raw);

    if (!CheckAdjustAvailability()) {
        Owner->Lock();
        Owner->AdjustBits = 0;
        Owner->Unlock();
        Owner->ParamChanged(64);
    }
}

// UI thread, or the host's thread through parameter 7 after it selected the item.
void DialogPlug::OnChannelsSelected()
{
    if (Owner->Type == Wave16)
        return; // the header decides
    const int32_t selected = ChannelList.GetCurSel();
    if (selected < 0 || selected > 7)
        return; // no item selected: nothing was chosen

    Owner->SelChannels = selected + 1;
    Owner->ParamChanged(7);
    ShowStatusLines(Owner->Type, 0, Owner->SelChannels);

    Owner->Lock();
    // The block buffer was sized for the channel count of the opening, and Process reads
    // that many channels from it: a running stream with another count is reopened with the new
    // one in the same locked step, never left reading past its buffer.
    const bool reopen = Owner->SelChannels != Owner->NumChannel && Owner->CallHost(HOST_IS_RUNNING) != 0;
    Owner->NumChannel = Owner->SelChannels;
    MatchChannelPins(Owner->SelChannels, ReferencePinFormat());
    if (reopen) {
        Owner->CloseStream();
        Owner->OpenStream();
    }
    Owner->Unlock();
}

// The caller holds the lock. One pin is added or removed per call, each at the place the host
// expects from the pin count at that moment; a refused call is not retried, so a host that
// ignores the requests cannot keep us looping.
void DialogPlug::MatchChannelPins(int32_t wanted, const PinFormat& reference)
{
    if (wanted < 1)
        return; // no channel count chosen
    const int32_t present = Owner->GetOutputCount() - 1;
    PinFormat format = reference;
    for (int32_t i = present; i < wanted; ++i)
        Owner->CallHost(HOST_ADD_OUTPUT, Owner->GetOutputCount() - 1, intptr_t(&format));
    for (int32_t i = wanted; i < present; ++i)
        Owner->CallHost(HOST_REMOVE_OUTPUT, Owner->GetOutputCount() - 2, intptr_t(&format));
}

// New pins take the format the channel pins have; with none left, the dialog's own settings.
PinFormat DialogPlug::ReferencePinFormat()
{
    return Owner->GetOutputCount() > 1 ? Owner->HostPinFormat() : GetDialogPinFormat();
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
