// The dialog's "Load File ..." button: the open-file dialog and the switch to the chosen file.

#include <cstdio>
#include <cstring>

#include "dialog/DialogPlug.h"
#include "host/PlugIn.h"
#include "params/BoundedText.h"
#include "params/FileFilters.h"
#include "params/ParamRecords.h"
#include "platform/App.h"
#include "platform/CommonDialogs.h"
#include "platform/Path.h"
#include "stream/FileType.h"

namespace {

// The open-file dialog's buffer: room for 254 characters, so a chosen path has at most 253.
constexpr size_t kChosenFileSize = 255;
constexpr size_t kChosenFileRoom = 254;
// Large enough for the six filters together.
constexpr size_t kFilterSize = 512;
constexpr size_t kFileTitleSize = 512;

} // namespace

// Dialog thread. 1 when the user confirmed a file (LastPath then holds it), 0 when the dialog
// was cancelled or failed. The dialog runs outside the host's lock, between HOST_MODAL 0 and 1,
// with the window that owns us disabled so that nothing else is clicked meanwhile.
int DialogPlug::ChooseSampleFile()
{
    int result = 1;
    char chosen[kChosenFileSize] = {};

    // The last path's folder is offered again, when it names a drive.
    char drive[platform::kPathComponentSize] = {};
    char dir[platform::kPathComponentSize] = {};
    platform::SplitPath(LastPath, drive, dir, nullptr, nullptr);
    char initialDir[2 * platform::kPathComponentSize] = {};
    const bool hasInitialDir = drive[0] && JoinText(initialDir, sizeof initialDir, drive, dir);

    const int32_t type = Owner ? Owner->SelType.load() : int32_t(Wave16);
    char filter[kFilterSize] = {};
    BuildOpenFileFilter(type, filter, sizeof filter);

    platform::OpenFileRequest request;
    request.Owner = Handle();
    request.Filter = filter;
    request.FilterIndex = 1;
    request.FileBuffer = chosen;
    request.FileBufferSize = kChosenFileRoom;
    request.InitialDir = hasInitialDir ? initialDir : nullptr;
    request.Title = "Load File";
    request.NoChangeDir = true;

    const platform::WindowHandle parent = Parent();
    platform::EnableWindow(parent, false);
    if (Owner)
        Owner->CallHost(HOST_MODAL, 0);

    const platform::OpenFileResult answer = platform::GetOpenFileName(request);
    if (!answer.Confirmed) {
        result = 0;
    } else {
        CopyText(LastPath, sizeof LastPath, chosen, sizeof chosen);
        if (LastPath[0]) {
            const FileTypeInfo* typeFilter = FileTypeOf(type);
            if (answer.ExtensionOffset == 0 && typeFilter) {
                char withExtension[sizeof LastPath];
                if (JoinText(withExtension, sizeof withExtension, LastPath, typeFilter->DefaultExtension))
                    std::memcpy(LastPath, withExtension, sizeof LastPath);
            }
            Model.ClearStatusLines();
            char line[32];
            std::snprintf(line, sizeof line, "Ext. : %s", FileTypeExtension(type));
            Model.AddStatusLine(line);
            Show(ShowStatus);
        } else {
            Model.ClearStatusLines();
            LastPath[0] = 0;
            Model.SetFileTitle(" ");
            Show(ShowStatus | ShowTitle);
        }
    }

    if (Owner)
        Owner->CallHost(HOST_MODAL, 1);
    platform::EnableWindow(parent, true);
    return result;
}

// Dialog thread: the handler of button 8000.
void DialogPlug::LoadFileClicked()
{
    platform::ModuleStateGuard guard;
    if (!Owner || !ChooseSampleFile() || !LastPath[0])
        return;
    PlugIn& effect = *Owner;

    // The probe reads the file without the lock, while the old file plays on.
    Change change;
    change.Path = LastPath;
    change.Probe = effect.ProbeFile(LastPath, nullptr);
    const FileProbe& probe = change.Probe;

    // A file that reports no channels (an unreadable or empty WAV header) is not taken, as in a
    // change by parameter: the old file stays and playback ends. The status list says why.
    char line[64];
    if (probe.Refused) {
        std::snprintf(line, sizeof line, "Refused : %s", probe.Refused);
        Model.AddStatusLine(line);
        Show(ShowStatus);
    }
    if (probe.Type < 0 || probe.Channels <= 0) {
        change.Origin = ChangeOrigin::LoadRefused;
        effect.Transact(change);
        return;
    }

    char title[kFileTitleSize] = {};
    platform::GetFileTitle(LastPath, title, sizeof title);
    Model.SetFileTitle(title);
    std::snprintf(line, sizeof line, "StartData  : %d", probe.DataStart);
    Model.AddStatusLine(line);
    std::snprintf(line, sizeof line, "NumChannel : %d", probe.Channels);
    Model.AddStatusLine(line);
    Show(ShowTitle | ShowStatus);

    // A WAV file's channel count comes from its header, not from the list.
    if (probe.Type == Wave16) {
        Model.ChannelChoiceEnabled = 0;
        Show(ShowChannels);
        SetParamEnabled(ParamId::NumChannel, false);
        if (probe.Channels > kMaxChannels) {
            platform::MessageBox(Handle(), "Max. channels number : 8", nullptr);
        } else {
            Model.ChannelItem = probe.Channels - 1;
            effect.SelChannels = probe.Channels;
            Show(ShowChannels);
            effect.ParamChanged(ParamId::NumChannel);
        }
    }

    // For a raw file the channel count of record decides the pins.
    change.Origin = ChangeOrigin::LoadButton;
    change.Channels = effect.SelChannels;
    change.DialogFormat = GetDialogPinFormat();
    effect.Transact(change);
}
