// The dialog as the view of the model: each part of the model shown in its controls. Any thread
// but the processing thread; a host thread calls it after it has released the host's lock (its
// control messages run on the dialog's thread).

#include <cstring>

#include "dialog/DialogPlug.h"
#include "host/PlayerModel.h"
#include "resource.h"

namespace {

// Selects the first item whose value is `value`; without one the selection stays.
void SelectByValue(const platform::ComboBox& list, uint32_t value)
{
    const int count = list.GetCount();
    for (int i = 0; i < count; ++i) {
        if (uint32_t(list.GetItemData(i)) == value) {
            list.SetCurSel(i);
            return;
        }
    }
}

} // namespace

void DialogPlug::Show(uint32_t parts)
{
    const PlayerModel& model = Model;
    if (parts & ShowType) {
        TypeList.SetCurSel(model.TypeItem);
        TypeList.Enable(model.TypeChoiceEnabled != 0);
    }
    if (parts & ShowChannels) {
        ChannelList.SetCurSel(model.ChannelItem);
        ChannelList.Enable(model.ChannelChoiceEnabled != 0);
    }
    if (parts & ShowLoop)
        platform::SendMessage(DlgItem(IDC_LOOP), platform::msg::BmSetCheck, model.LoopChecked != 0 ? 1 : 0);
    if (parts & ShowPosition)
        PositionBar.SetPos(model.PositionPercent);
    if (parts & ShowAdjust) {
        const bool offered = model.AdjustOffered != 0;
        AdjustButton.Enable(offered);
        AdjustButton.SetCheck(offered && model.AdjustBits != 0 ? 1 : 0);
    }
    if (parts & ShowPins) {
        SelectByValue(PinKindList, model.PinKind);
        SelectByValue(DataTypeList, model.PinDataType);
        DataTypeList.Enable(model.DataTypeChoiceEnabled != 0);
        LengthEdit.Enable(model.LengthChoiceEnabled != 0);
        char length[kLengthTextSize];
        model.CopyPinLengthText(length, sizeof length);
        LengthEdit.SetText(length);
    }
    if (parts & (ShowTitle | ShowStatus)) {
        // Copied under the model's lock, shown without it.
        char title[kFileTitleTextSize];
        char lines[kStatusLines][kStatusLineSize];
        int count = 0;
        {
            std::lock_guard<std::mutex> texts(model.TextLock);
            std::memcpy(title, model.FileTitleText, sizeof title);
            count = model.StatusLineCount;
            std::memcpy(lines, model.StatusLines, sizeof lines);
        }
        if (parts & ShowStatus) {
            StatusList.ResetContent();
            for (int i = 0; i < count; ++i)
                StatusList.AddString(lines[i]);
        }
        if (parts & ShowTitle)
            FileTitle.SetText(title);
    }
}
