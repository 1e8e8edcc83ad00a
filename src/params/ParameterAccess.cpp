// Reading and writing parameters by id: each id maps to one member, one dialog control or one
// routine of the effect. The dispatch itself takes no lock; the routines that touch the stream,
// the pins or the levels take the host's lock themselves.

#include <cstring>

#include "host/PlugIn.h"
#include "params/BoundedText.h"
#include "platform/FileStream.h"
#include "resource.h"
#include "stream/FileType.h"

namespace {

constexpr int kChannelItems = 8;
constexpr char kFileOpened[] = "FILE OPENED";
constexpr char kFileNotFound[] = "FILE NOT FOUND!!!";

// The host's value may sit at any address: read and write it bytewise.
template <typename T>
T ReadValue(const void* value)
{
    T result;
    std::memcpy(&result, value, sizeof result);
    return result;
}

template <typename T>
void WriteValue(void* value, T result)
{
    std::memcpy(value, &result, sizeof result);
}

// Copies a terminated member text into the caller's 1024-byte buffer.
void WriteText(void* value, const char* text)
{
    std::memcpy(value, text, BoundedLength(text, kPathBufferSize - 1) + 1);
}

} // namespace

// Host thread. Parameters 1, 6, 7, 9 and 64 act on dialog controls, which exist for our whole life.
void PlugIn::SetParameter(int32_t id, void* value)
{
    if (!value)
        return;
    switch (id) {
    case 0:
    case 8: {
        // The host's text is read within its 1024-byte buffer, terminated or not.
        char text[kPathBufferSize + 1];
        CopyText(text, sizeof text, static_cast<const char*>(value), kPathBufferSize);
        SetFileByParameter(text);
        break;
    }
    case 1:
        Loop = ReadValue<uint8_t>(value);
        platform::SendMessage(Dialog.DlgItem(IDC_LOOP), platform::msg::BmSetCheck, Loop != 0 ? 1 : 0);
        ParamChanged(1);
        break;
    case 3:
        Bypass = ReadValue<uint8_t>(value);
        break;
    case 4:
        SetBlockPosition(ReadValue<int32_t>(value));
        break;
    case 5:
        ApplyPinTypeParameter(static_cast<PinFormat*>(value));
        break;
    case 6: {
        // A value that names no list item is refused: nothing changes and nothing is sent.
        const int32_t type = ReadValue<int32_t>(value);
        if (!IsFileType(type))
            break;
        Dialog.TypeList.SetCurSel(type);
        Dialog.OnTypeSelected();
        break;
    }
    case 7: {
        const int32_t index = ReadValue<int32_t>(value);
        if (index < 0 || index >= kChannelItems)
            break;
        Dialog.ChannelList.SetCurSel(index);
        Dialog.OnChannelsSelected();
        break;
    }
    case 9:
        SeekToPercent(ReadValue<int32_t>(value));
        break;
    case 64:
        AdjustBits = ReadValue<uint8_t>(value);
        if (!Dialog.CheckAdjustAvailability())
            AdjustBits = 0;
        ParamChanged(64);
        break;
    case 512:
        ProgressOn = ReadValue<int32_t>(value);
        break;
    case -1:
        SetMeterOn(ReadValue<int32_t>(value));
        break;
    case -2:
        SetGain(ReadValue<double>(value));
        break;
    default:
        break; // 2, 10 and every unknown id: nothing
    }
}

// Host thread. Always 0; the buffer is written only for the ids below.
int32_t PlugIn::GetParameter(int32_t id, void* value)
{
    if (!value)
        return 0;
    if (id <= -3) {
        double level = 0.0;
        ReadLevel(id, &level);
        WriteValue(value, level);
        return 0;
    }
    switch (id) {
    case 0:
        WriteText(value, FileName);
        break;
    case 8:
        WriteText(value, WorkingDir);
        break;
    case 1:
        WriteValue<uint8_t>(value, Loop);
        break;
    case 2:
        WriteValue<uint8_t>(value, EndOfFile);
        break;
    case 64:
        WriteValue<uint8_t>(value, AdjustBits);
        break;
    case 4:
        WriteValue<int32_t>(value, GetBlockPosition());
        break;
    case 5:
        // The host fills its own buffer with output pin 0's format.
        CallHost(HOST_GET_PIN_FORMAT, 0, intptr_t(value));
        break;
    case 6:
        WriteValue<int32_t>(value, SelType);
        break;
    case 7:
        WriteValue<int32_t>(value, Dialog.ChannelList.GetCurSel());
        break;
    case 9:
        WriteValue<int32_t>(value, Dialog.PositionBar.GetPos());
        break;
    case 10: {
        // The status follows the two parameter texts, not the open stream. A joined path that
        // does not fit names no file.
        char path[kPathBufferSize] = {};
        const bool found = JoinText(path, sizeof path, WorkingDir, FileName) && platform::CanOpenForReading(path);
        WriteText(value, found ? kFileOpened : kFileNotFound);
        break;
    }
    default:
        break; // 3, 512, -1, -2 and every unknown id: the buffer is left as it was
    }
    return 0;
}
