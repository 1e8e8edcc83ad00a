#pragma once

#include <atomic>
#include <cstdint>

#include "dialog/DialogMessages.h"
#include "dialog/EditExt.h"
#include "dialog/ProgressFile.h"
#include "host/PinFormat.h"
#include "platform/Window.h"

class PlugIn;
struct PlayerModel;

// The effect's control dialog, created hidden from template 8000 at the effect's construction
// and destroyed with it. Its handlers run on the window's thread (the host's UI thread); other
// operations read and set its controls with synchronous control messages.
class DialogPlug : public platform::Dialog {
public:
    // `model`: what the dialog shows.
    explicit DialogPlug(PlayerModel& model);
    ~DialogPlug() override;

    // Creates the window (hidden); the effect has set Owner first.
    bool Create();

    // ---- The view ----
    // The parts of the model the controls show.
    enum ShowPart : uint32_t {
        ShowType = 1 << 0,     // the file-type list: selection and enabled state
        ShowChannels = 1 << 1, // the channel-count list: selection and enabled state
        ShowLoop = 1 << 2,
        ShowPosition = 1 << 3, // the position bar
        ShowAdjust = 1 << 4,   // the "Adjust Bits" box
        ShowPins = 1 << 5,     // the pin kind, data type and length
        ShowTitle = 1 << 6,    // the file title
        ShowStatus = 1 << 7,   // the status lines
    };
    // Shows `parts` of the model. Any thread without the host's lock (the dialog's own thread may
    // hold it).
    void Show(uint32_t parts);

    // ---- Routines other parts call ----
    // The list handlers, also run by parameters 6 and 7 after they selected the item. Both do
    // nothing while their list shows no selection. A new channel count while the host runs
    // reopens the stream under the lock, so that no block reads past the block buffer.
    void OnTypeSelected();
    void OnChannelsSelected();
    // Pin configuration. ApplyPinSettings takes the lock around the pin changes; the others
    // take none, and a host thread calls them without holding it (they read or set controls).
    PinFormat GetDialogPinFormat();
    PinFormat ApplyPinSettings();
    // Asks whether bit adjustment is available now and shows the answer.
    bool CheckAdjustAvailability();
    // The "Adjust Bits" box and the enabled state of parameter 64 for an answer found already.
    void ShowAdjustAvailability(bool available);
    // Shows the host's pin format of output pin 0 in the pin controls (restore, host changes).
    void ShowPinFormat(const PinFormat& format);
    // UI thread: the pin controls as the user left them, into the model.
    void TakePinChoice();
    // The choices of a type and a channel count, from the lists (the handlers read the list) or
    // from parameters 6 and 7.
    void TypeChosen(int32_t selected);
    void ChannelsChosen(int32_t selected);
    // Sends an enabled state for parameter 6, 7 or 64 when it differs from its mirror flag.
    void SetParamEnabled(int32_t id, bool enabled);
    // File selection.
    int  ChooseSampleFile();
    void LoadFileClicked();
    // Replaces the status lines by the type's extension, the data start and the channel count.
    void ShowStatusLines(int32_t type, int32_t startData, int32_t channels);

    // ---- Framework overrides ----
    platform::LResult WindowProc(uint32_t message, platform::WParam w, platform::LParam l) override;

protected:
    void DoDataExchange() override;
    bool OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    void OnClose() override;
    void OnCommand(int id, int code) override;

public:
    // The effect; set before the window is created.
    PlugIn* Owner = nullptr;
    // 1 while a close of the window is being processed.
    uint8_t CloseRequested = 0;

    // Controls, bound by id when the window is created, in this order.
    ProgressFile         PositionBar;  // 8003
    platform::StaticText FileTitle;    // 8004
    platform::ListBox    StatusList;   // 8005
    platform::Button     LoadButton;   // 8000
    platform::ComboBox   TypeList;     // 7008
    platform::ComboBox   ChannelList;  // 7004
    CEditExt             LengthEdit;   // 4004
    platform::ComboBox   PinKindList;  // 4002
    platform::ComboBox   DataTypeList; // 4003
    platform::Button     AdjustButton; // 8012

    // What the dialog shows.
    PlayerModel& Model;
    // The model's enabled states last sent to the host for parameters 7, 6 and 64.
    // Any thread may send a state (Start and Stop on the host's, the handlers on ours).
    std::atomic<int32_t>& NumChannelEnabled;
    std::atomic<int32_t>& TypeEnabled;
    std::atomic<int32_t>& AdjustEnabled;

    // The path the open-file dialog returned last.
    char LastPath[261] = {};
};
