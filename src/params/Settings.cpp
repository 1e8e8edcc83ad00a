// The settings kept in the host's project: three chunks of 4, 1024 and 1 bytes, saved and
// restored in the same order and sizes. A file below the host program's directory is kept
// relative to it, so that a project moved together with the host still finds its samples.

#include <cstring>

#include "host/PlugIn.h"
#include "params/BoundedText.h"
#include "params/FileFilters.h"
#include "params/ParamRecords.h"
#include "params/SettingsBlock.h"
#include "platform/CommonDialogs.h"
#include "platform/FileStream.h"
#include "platform/Path.h"
#include "resource.h"
#include "stream/FileType.h"

namespace {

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
    // Two separators begin a network path (\\server\share\...): a file of its own, never one
    // below the host directory.
    const bool network = text[0] == platform::kPathSeparator && text[1] == platform::kPathSeparator;
    if (text[0] != platform::kPathSeparator || network)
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

// Any host thread, when the host saves its project. Takes no lock: nothing of the stream changes.
void PlugIn::SaveSettings()
{
    SettingsBlock block;
    std::memset(&block, 0, sizeof block);
    char hostDirectory[kHostDirectorySize] = {};
    char filePath[kPathBufferSize];
    CopyFilePath(filePath, sizeof filePath);
    const uint8_t adjustBits = AdjustBits;

    // The full path's length, also when the block holds the relative form.
    int32_t pathLength = int32_t(BoundedLength(filePath, sizeof filePath));
    CallHost(HOST_SAVE_DATA, kPathLengthChunkSize, intptr_t(&pathLength));

    GetHostDirectory(hostDirectory, sizeof hostDirectory);
    // Anything not below the host directory is kept whole, up to its first 260 characters.
    if (!MakeHostRelative(filePath, hostDirectory, block.Path))
        std::memcpy(block.Path, filePath, BoundedLength(filePath, platform::kMaxComposedPath));

    block.AdjustBits = adjustBits;
    // The lists' choices; one without selection (-1) is kept as 255.
    block.TypeIndex = uint8_t(TypeItem.load());
    block.ChannelIndex = uint8_t(ChannelItem.load());

    CallHost(HOST_SAVE_DATA, int32_t(sizeof block), intptr_t(&block));
    uint8_t loop = Loop;
    CallHost(HOST_SAVE_DATA, kLoopChunkSize, intptr_t(&loop));
}

// Any host thread, when the host loads a project. Nothing here changes the open stream: it keeps
// its shape until it opens again. Only the pin changes at the end take the lock; the model is
// restored and the dialog shows it outside the lock.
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
    char filePath[kPathBufferSize];
    if (!ResolveSavedPath(filePath, sizeof filePath, savedText, hostDirectory))
        filePath[0] = 0;
    char drive[platform::kPathComponentSize] = {};
    char dir[platform::kPathComponentSize] = {};
    char name[platform::kPathComponentSize] = {};
    char ext[platform::kPathComponentSize] = {};
    // A path with a part longer than its 261 bytes is taken as no path, as one that does not fit:
    // a cut directory would name some other one.
    if (!platform::SplitPath(filePath, drive, dir, name, ext)) {
        filePath[0] = 0;
        platform::SplitPath(filePath, drive, dir, name, ext);
    }
    {
        std::lock_guard<std::mutex> texts(TextLock);
        CopyText(FilePath, sizeof FilePath, filePath, sizeof filePath);
    }

    const uint8_t savedAdjust = block.AdjustBits;
    const int savedType = ListIndexFrom(block.TypeIndex, kFileTypeCount);
    const int savedChannels = ListIndexFrom(block.ChannelIndex, kMaxChannels);
    uint8_t loop = Loop;
    CallHost(HOST_LOAD_DATA, kLoopChunkSize, intptr_t(&loop));
    Loop = loop;

    // The lists show the type and the channel count of record.
    if (savedChannels >= 0) {
        ChannelItem = savedChannels;
        SelChannels = savedChannels + 1;
        Dialog.Show(DialogPlug::ShowChannels);
        ParamChanged(ParamId::NumChannel);
    }
    if (savedType >= 0) {
        TypeItem = savedType;
        SelType = savedType;
        if (savedType > 0)
            ChannelChoiceEnabled = 1;
        Dialog.Show(DialogPlug::ShowType | DialogPlug::ShowChannels);
        if (savedType > 0)
            Dialog.SetParamEnabled(ParamId::NumChannel, true);
    }

    {
        std::lock_guard<std::mutex> texts(TextLock);
        JoinText(WorkingDir, sizeof WorkingDir, drive, dir);
        JoinText(FileName, sizeof FileName, name, ext);
    }
    ParamChanged(ParamId::FileName);
    ParamChanged(ParamId::WorkingDir);
    ParamChanged(ParamId::Status);

    // The pin controls follow the channel pins the host restored. With the status pin alone,
    // output pin 0 is the status pin, whose format is no choice for channel pins: the controls
    // keep the settings new pins are then made with.
    if (GetOutputCount() > 1)
        Dialog.ShowPinFormat(HostPinFormat());

    LoopChecked = loop == 1 ? 1 : 0;
    Dialog.Show(DialogPlug::ShowLoop);

    AdjustBits = savedAdjust != 0 ? 1 : 0;
    if (!Dialog.CheckAdjustAvailability())
        AdjustBits = 0;

    const int32_t type = filePath[0] && platform::CanOpenForReading(filePath)
                             ? FileTypeFromNameEnding(filePath, sizeof filePath)
                             : -1;
    if (type < 0) {
        // The missing-file outcome: no file until the user chooses one.
        {
            std::lock_guard<std::mutex> texts(TextLock);
            FilePath[0] = 0;
        }
        Streaming = 0;
        ClearStatusLines();
        SetFileTitle(" ");
        Dialog.Show(DialogPlug::ShowStatus | DialogPlug::ShowTitle);
        return;
    }

    TypeItem = type;
    SelType = type;
    Dialog.Show(DialogPlug::ShowType);
    // A raw file has as many channels as the host restored channel pins; a host that kept only
    // the status pin says nothing of them, and the saved channel choice does. The probe is the
    // restored file's shape for the dialog and the pins; the open stream keeps its own.
    const int32_t restoredPins = GetOutputCount() - 1;
    const int32_t rawChannels = restoredPins > 0 ? restoredPins : (savedChannels >= 0 ? savedChannels + 1 : SelChannels.load());
    const FileProbe probe = ProbeFile(filePath, nullptr, type, rawChannels);

    char title[kFileTitleSize] = {};
    platform::GetFileTitle(filePath, title, sizeof title);
    SetStatusLines(probe.Type, probe.DataStart, probe.Channels);
    SetFileTitle(title);
    Dialog.Show(DialogPlug::ShowStatus | DialogPlug::ShowTitle);

    // A header of more than kMaxChannels channels leaves the channel list and the pins as they
    // were, as the Load button does.
    const bool channelsFit = probe.Channels >= 1 && probe.Channels <= kMaxChannels;
    if (channelsFit) {
        ChannelItem = probe.Channels - 1;
        SelChannels = probe.Channels;
    }
    TypeItem = probe.Type;
    SelType = probe.Type;
    Dialog.Show(DialogPlug::ShowType | DialogPlug::ShowChannels);
    ParamChanged(ParamId::NumChannel);

    if (!channelsFit || GetOutputCount() - 1 == probe.Channels)
        return;
    Change change;
    change.Origin = ChangeOrigin::Restore;
    change.Channels = probe.Channels;
    change.DialogFormat = Dialog.GetDialogPinFormat();
    Transact(change);
}
