// The control dialog: creation, control binding, initial state, its own window messages and
// the handlers of its controls.

#include "dialog/DialogPlug.h"

#include "dialog/DialogTemplate8000.h"
#include "dialog/PinItems.h"
#include "host/PlugIn.h"
#include "params/AdjustRule.h"
#include "params/ParamRecords.h"
#include "platform/App.h"
#include "resource.h"

namespace {

constexpr const char* kChannelItems[kMaxChannels] = {"1", "2", "3", "4", "5", "6", "7", "8"};


// The length field: what the user may type and the range a committed value is clamped to.
constexpr int    kLengthTextLimit = 7;
constexpr double kLengthMin = 2;
constexpr double kLengthMax = 999999;

// Seek targets of the rewind and end buttons, in percent.
constexpr platform::WParam kRewindPercent = 0;
constexpr platform::WParam kEndPercent = 99;

template <size_t N>
void InsertPinItems(const platform::ComboBox& list, const PinItem (&items)[N])
{
    for (size_t i = 0; i < N; ++i) {
        list.InsertString(int(i), items[i].Text);
        list.SetItemData(int(i), intptr_t(items[i].Value));
    }
}

} // namespace

DialogPlug::DialogPlug(PlayerModel& model)
    : Model(model), NumChannelEnabled(model.NumChannelEnabled), TypeEnabled(model.TypeEnabled),
      AdjustEnabled(model.AdjustEnabled)
{
}

DialogPlug::~DialogPlug() = default;

// Host thread, under the module's framework state; Owner is set.
bool DialogPlug::Create()
{
    return CreateModeless(kTessaronDialogTemplate, nullptr);
}

void DialogPlug::DoDataExchange()
{
    PositionBar.SubclassDlgItem(IDC_POSITION_BAR, *this);
    FileTitle.AttachDlgItem(IDC_FILE_TITLE, *this);
    StatusList.AttachDlgItem(IDC_STATUS_LIST, *this);
    LoadButton.AttachDlgItem(IDC_LOAD_FILE, *this);
    TypeList.AttachDlgItem(IDC_TYPE_LIST, *this);
    ChannelList.AttachDlgItem(IDC_CHANNEL_LIST, *this);
    LengthEdit.SubclassDlgItem(IDC_LENGTH, *this);
    PinKindList.AttachDlgItem(IDC_PIN_KIND, *this);
    DataTypeList.AttachDlgItem(IDC_DATA_TYPE, *this);
    AdjustButton.AttachDlgItem(IDC_ADJUST_BITS, *this);
}

// Runs while the window is created, still inside the effect's construction. The lists get their
// items; everything they show comes from the model.
bool DialogPlug::OnInitDialog()
{
    platform::Dialog::OnInitDialog();

    // The item index is the file-type code.
    for (const FileTypeInfo& type : kFileTypes)
        TypeList.AddString(type.ListItem);
    for (const char* item : kChannelItems)
        ChannelList.AddString(item);
    InsertPinItems(PinKindList, kPinKindItems);
    InsertPinItems(DataTypeList, kDataTypeItems);
    PositionBar.SetRange(0, 100);
    LengthEdit.LimitText(kLengthTextLimit);
    LengthEdit.SetMinValue(kLengthMin);
    LengthEdit.SetMaxValue(kLengthMax);

    Model.TypeItem = Wave16;
    Model.ChannelItem = 0;
    Model.ChannelChoiceEnabled = 0;
    Model.LoopChecked = Owner->Loop ? 1 : 0;
    Model.PositionPercent = 0;
    Model.PinKind = PIN_PLAY_BUFFER;
    Model.PinDataType = PIN_INT8;
    Model.DataTypeChoiceEnabled = 0;
    Model.LengthChoiceEnabled = 0;
    Model.SetPinLengthText("16");
    // The pins start as play buffers, so the type rule alone decides. The host hears of the
    // state when the parameters are registered.
    const bool available = AdjustAvailable(Model.TypeItem, Owner->CallHost(HOST_GET_SAMPLE_FORMAT, 1));
    Owner->AdjustBits = available ? 1 : 0;
    Model.AdjustOffered = available ? 1 : 0;
    Show(ShowType | ShowChannels | ShowLoop | ShowPosition | ShowPins | ShowAdjust);
    return true;
}

// UI thread. The private messages are handled first; all messages then take the framework's
// normal way.
platform::LResult DialogPlug::WindowProc(uint32_t message, platform::WParam w, platform::LParam l)
{
    switch (message) {
    case WM_EDIT_COMMIT:
        TakePinChoice();
        ApplyPinSettings();
        break;
    case WM_SET_PROGRESS:
        Model.PositionPercent = int32_t(w);
        Show(ShowPosition);
        break;
    case WM_SEEK_PERCENT: {
        // Read as unsigned, so a negative request lands near the end like any other beyond 100.
        uint32_t percent = uint32_t(w);
        if (percent > 100)
            percent = 99;
        Post(WM_SET_PROGRESS, percent, 0);
        Owner->SeekStreamToPercent(int32_t(percent));
        break;
    }
    default:
        break;
    }
    return platform::Dialog::WindowProc(message, w, l);
}

// The close box asks for a close, whose default handling issues the cancel command; only a
// cancel that follows such a request hides the window, so Enter and Escape leave it open.
void DialogPlug::OnClose()
{
    CloseRequested = 1;
    platform::Dialog::OnClose();
}

void DialogPlug::OnOK()
{
    CloseRequested = 0;
}

void DialogPlug::OnCancel()
{
    if (CloseRequested == 1)
        EndDialog(platform::kIdCancel);
    CloseRequested = 0;
}

// UI thread: the notifications of the controls.
void DialogPlug::OnCommand(int id, int code)
{
    if (code == platform::notify::ButtonClicked) {
        switch (id) {
        case IDC_LOAD_FILE: {
            platform::ModuleStateGuard guard;
            LoadFileClicked();
            return;
        }
        case IDC_LOOP: {
            const bool checked = platform::SendMessage(DlgItem(IDC_LOOP), platform::msg::BmGetCheck) == 1;
            Model.LoopChecked = checked ? 1 : 0;
            Change change;
            change.Origin = ChangeOrigin::LoopSwitch;
            change.Value = checked ? 1 : 0;
            Owner->Transact(change);
            return;
        }
        case IDC_REWIND:
            Post(WM_SEEK_PERCENT, kRewindPercent, 0);
            return;
        case IDC_TO_END:
            Post(WM_SEEK_PERCENT, kEndPercent, 0);
            return;
        case IDC_PAUSE:
            // Process reads the byte once per block; any value but 0 counts as paused here.
            Owner->SetBypass(Owner->BypassNow() == 0 ? 1 : 0);
            return;
        case IDC_ADJUST_BITS: {
            Change change;
            change.Origin = ChangeOrigin::AdjustSwitch;
            change.Value = AdjustButton.GetCheck() == 1 ? 1 : 0;
            Owner->Transact(change);
            return;
        }
        default:
            break;
        }
    }
    if (code == platform::notify::SelChange) {
        switch (id) {
        case IDC_TYPE_LIST:
            OnTypeSelected();
            return;
        case IDC_CHANNEL_LIST:
            OnChannelsSelected();
            return;
        case IDC_PIN_KIND:
        case IDC_DATA_TYPE:
            TakePinChoice();
            ApplyPinSettings();
            return;
        default:
            break;
        }
    }
    platform::Dialog::OnCommand(id, code);
}

// UI thread: the user's choice in the pin controls, as they show it now, into the model.
void DialogPlug::TakePinChoice()
{
    const int kind = PinKindList.GetCurSel();
    const int dataType = DataTypeList.GetCurSel();
    Model.PinKind = kind < 0 ? 0u : uint32_t(PinKindList.GetItemData(kind));
    Model.PinDataType = dataType < 0 ? 0u : uint32_t(DataTypeList.GetItemData(dataType));
    char length[kLengthTextSize] = {};
    LengthEdit.GetText(length, int(sizeof length));
    Model.SetPinLengthText(length);
}

// Any thread the caller is on. The host hears of a state only when it differs from the last
// one sent; the mirror is set first so that a re-entrant call sends nothing twice.
void DialogPlug::SetParamEnabled(int32_t id, bool enabled)
{
    std::atomic<int32_t>* mirror = id == ParamId::NumChannel ? &NumChannelEnabled
                                 : id == ParamId::Type       ? &TypeEnabled
                                 : id == ParamId::Adjust     ? &AdjustEnabled
                                                             : nullptr;
    if (!mirror || !Owner || mirror->exchange(enabled ? 1 : 0) == (enabled ? 1 : 0))
        return;
    ParamDescriptor state{};
    state.Enabled = enabled ? 1 : 0;
    state.Id = id;
    Owner->CallHost(HOST_PARAM_STATE, 2, intptr_t(&state));
}
