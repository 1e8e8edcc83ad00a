// The settings kept in the host's project: three chunks of 4, 1024 and 1 bytes, saved and
// restored in the same order and sizes. A file below the host program's directory is kept
// relative to it, so that a project moved together with the host still finds its samples.

#include <cstdio>
#include <cstring>

#include "host/PlugIn.h"
#include "params/BoundedText.h"
#include "params/FileFilters.h"
#include "params/FilePins.h"
#include "params/SettingsBlock.h"
#include "platform/CommonDialogs.h"
#include "platform/FileStream.h"
#include "platform/Path.h"
#include "resource.h"
#include "stream/FileType.h"

namespace {

constexpr int kChannelItems = 8;
constexpr size_t kHostDirectorySize = platform::kPathComponentSize;
constexpr size_t kFileTitleSize = 1024;

// Targets whose absolute paths begin with the separator cannot tell a host-relative text from
// an absolute one by its first character alone.
constexpr bool kAbsolutePathsBeginWithSeparator = platform::kPathSeparator == '/';

// The full path a saved text stands for. A text beginning with the separator lies below the
// host directory. Where absolute paths begin with the separator too, the text is taken as it
// stands when only that names a file, so that a file saved outside the host directory is still
// found. False when the joined path does not fit.
bool ResolveSavedPath(char* out, size_t size, const char* text, const char* hostDirectory)
{
    if (text[0] != platform::kPathSeparator)
        return CopyText(out, size, text, kSettingsPathSize);
    const bool joined = JoinText(out, size, hostDirectory, text);
    if (kAbsolutePathsBeginWithSeparator && !(joined && platform::CanOpenForReading(out))
        && platform::CanOpenForReading(text))
        return CopyText(out, size, text, kSettingsPathSize);
    return joined;
}

// A saved list index: a signed byte naming one of `count` items, or -1 for damaged data and
// for a list that had no selection.
int ListIndexFrom(uint8_t saved, int count)
{
    const int index = int(int8_t(saved));
    return index >= 0 && index < count ? index : -1;
}

} // namespace

// Host thread, when the host saves its project. Takes no lock: nothing of the stream changes.
void PlugIn::SaveSettings()
{
    SettingsBlock block;
    std::memset(&block, 0, sizeof block);
    char hostDirectory[kHostDirectorySize] = {};

    // The full path's length, also when the block holds the relative form.
    int32_t pathLength = int32_t(BoundedLength(FilePath, sizeof FilePath));
    CallHost(HOST_SAVE_DATA, kPathLengthChunkSize, intptr_t(&pathLength));

    GetHostDirectory(hostDirectory, sizeof hostDirectory);
    // Anything not below the host directory is kept whole, up to its first 260 characters.
    if (!MakeHostRelative(FilePath, hostDirectory, block.Path))
        std::memcpy(block.Path, FilePath, BoundedLength(FilePath, platform::kMaxComposedPath));

    block.AdjustBits = AdjustBits;
    // A list without selection reports -1, which is kept as 255.
    block.TypeIndex = uint8_t(Dialog.TypeList.GetCurSel());
    block.ChannelIndex = uint8_t(Dialog.ChannelList.GetCurSel());

    CallHost(HOST_SAVE_DATA, int32_t(sizeof block), intptr_t(&block));
    CallHost(HOST_SAVE_DATA, kLoopChunkSize, intptr_t(&Loop));
}

// Host thread, when the host loads a project. Only the pin changes at the end take the lock.
void PlugIn::LoadSettings()
{
    SettingsBlock block;
    std::memset(&block, 0, sizeof block);
    char hostDirectory[kHostDirectorySize] = {};

    int32_t pathLength = 0; // not needed: the block's text says it all
    CallHost(HOST_LOAD_DATA, kPathLengthChunkSize, intptr_t(&pathLength));
    GetHostDirectory(hostDirectory, sizeof hostDirectory);
    CallHost(HOST_LOAD_DATA, int32_t(sizeof block), intptr_t(&block));

    // The saved text is read within its 1020 bytes, terminated or not. A path that does not fit
    // is taken as no path: the restore then ends as for a missing file.
    char savedText[kSettingsPathSize + 1];
    CopyText(savedText, sizeof savedText, block.Path, kSettingsPathSize);
    if (!ResolveSavedPath(FilePath, sizeof FilePath, savedText, hostDirectory))
        FilePath[0] = 0;

    const uint8_t savedAdjust = block.AdjustBits;
    const int savedType = ListIndexFrom(block.TypeIndex, kFileTypeCount);
    const int savedChannels = ListIndexFrom(block.ChannelIndex, kChannelItems);
    CallHost(HOST_LOAD_DATA, kLoopChunkSize, intptr_t(&Loop));

    if (savedChannels >= 0) {
        Dialog.ChannelList.SetCurSel(savedChannels);
        ParamChanged(7);
    }
    if (savedType >= 0) {
        Dialog.TypeList.SetCurSel(savedType);
        Type = Dialog.TypeList.GetCurSel();
        if (Type > 0) {
            Dialog.ChannelList.Enable(true);
            Dialog.SetParamEnabled(7, true);
        }
    }

    {
        char drive[platform::kPathComponentSize] = {};
        char dir[platform::kPathComponentSize] = {};
        char name[platform::kPathComponentSize] = {};
        char ext[platform::kPathComponentSize] = {};
        platform::SplitPath(FilePath, drive, dir, name, ext);
        JoinText(WorkingDir, sizeof WorkingDir, drive, dir);
        JoinText(FileName, sizeof FileName, name, ext);
    }
    ParamChanged(0);
    ParamChanged(8);
    ParamChanged(10);

    // The pin controls follow the channel pins the host restored. With the status pin alone,
    // output pin 0 is the status pin, whose format is no choice for channel pins: the controls
    // keep the settings new pins are then made with.
    if (GetOutputCount() > 1)
        Dialog.ShowPinFormat(HostPinFormat());

    platform::SendMessage(Dialog.DlgItem(IDC_LOOP), platform::msg::BmSetCheck, Loop == 1 ? 1 : 0);

    AdjustBits = savedAdjust != 0 ? 1 : 0;
    if (!Dialog.CheckAdjustAvailability())
        AdjustBits = 0;

    const int32_t type = FilePath[0] && platform::CanOpenForReading(FilePath)
                             ? FileTypeFromNameEnding(FilePath, sizeof FilePath)
                             : -1;
    if (type < 0) {
        // The missing-file outcome: no file until the user chooses one.
        FilePath[0] = 0;
        Streaming = 0;
        Dialog.StatusList.ResetContent();
        Dialog.FileTitle.SetText(" ");
        return;
    }

    Dialog.TypeList.SetCurSel(type);
    SelType = type;
    // A raw file has as many channels as the host restored channel pins.
    SelChannels = GetOutputCount() - 1;

    const FileProbe probe = ProbeFile(FilePath, &WavFormat);
    Type = probe.Type;
    SampleBytes = probe.SampleBytes;
    StartData = probe.DataStart;
    NumChannel = probe.Channels;

    Dialog.StatusList.ResetContent();
    char line[64];
    std::snprintf(line, sizeof line, "Ext. : %s", FileTypeExtension(Type));
    Dialog.StatusList.AddString(line);
    std::snprintf(line, sizeof line, "NumChannel : %d", NumChannel);
    Dialog.StatusList.AddString(line);
    std::snprintf(line, sizeof line, "StartData  : %d", StartData);
    Dialog.StatusList.AddString(line);

    char title[kFileTitleSize] = {};
    platform::GetFileTitle(FilePath, title, sizeof title);
    Dialog.FileTitle.SetText(title);

    Dialog.ChannelList.SetCurSel(NumChannel - 1);
    Dialog.TypeList.SetCurSel(Type);
    SelChannels = NumChannel;
    SelType = Type;
    ParamChanged(7);

    if (GetOutputCount() - 1 == NumChannel)
        return;
    Lock();
    MatchChannelPinsToFile(*this, NumChannel);
    Unlock();
}
