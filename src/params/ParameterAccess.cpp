// Reading and writing parameters by id: each id maps to one member, one dialog control or one
// routine of the effect. The dispatch itself takes no lock; the routines that touch the stream,
// the pins or the levels take the host's lock themselves.

#include <cstring>

#include "host/PlugIn.h"
#include "params/ParamRecords.h"
#include "params/BoundedText.h"
#include "platform/FileStream.h"
#include "resource.h"
#include "stream/FileType.h"

namespace {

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

// Any host thread. Parameters 1, 6, 7, 9 and 64 change the model, which the dialog then shows;
// no control is touched while the lock is held.
void PlugIn::SetParameter(int32_t id, void* value)
{
    if (!value)
        return;
    switch (id) {
    case ParamId::FileName:
    case ParamId::WorkingDir: {
        // The host's text is read within its 1024-byte buffer, terminated or not.
        char text[kPathBufferSize + 1];
        CopyText(text, sizeof text, static_cast<const char*>(value), kPathBufferSize);
        SetFileByParameter(text);
        break;
    }
    case ParamId::Loop: {
        const uint8_t loop = ReadValue<uint8_t>(value);
        Change change;
        change.Origin = ChangeOrigin::LoopParameter;
        change.Value = loop;
        Transact(change, [this, loop](const ChangeResult&) {
            LoopChecked = loop != 0 ? 1 : 0;
            Dialog.Show(DialogPlug::ShowLoop);
        });
        break;
    }
    case ParamId::Bypass:
        SetBypass(ReadValue<uint8_t>(value));
        break;
    case ParamId::BlockPosition:
        SetBlockPosition(ReadValue<int32_t>(value));
        break;
    case ParamId::PinType:
        ApplyPinTypeParameter(static_cast<PinFormat*>(value));
        break;
    case ParamId::Type: {
        // A value that names no list item is refused: nothing changes and nothing is sent.
        const int32_t type = ReadValue<int32_t>(value);
        if (!IsFileType(type))
            break;
        Dialog.TypeChosen(type);
        break;
    }
    case ParamId::NumChannel: {
        const int32_t index = ReadValue<int32_t>(value);
        if (index < 0 || index >= kMaxChannels)
            break;
        Dialog.ChannelsChosen(index);
        break;
    }
    case ParamId::Position:
        SeekToPercent(ReadValue<int32_t>(value));
        break;
    case ParamId::Adjust: {
        // Kept under the lock where bit adjustment is available; the check box is set after it.
        Change change;
        change.Origin = ChangeOrigin::AdjustParameter;
        change.Value = ReadValue<uint8_t>(value);
        change.DialogFormat = Dialog.GetDialogPinFormat();
        Transact(change);
        break;
    }
    case ParamId::Progress:
        ProgressOn = ReadValue<int32_t>(value);
        break;
    case ParamId::Meter:
        SetMeterOn(ReadValue<int32_t>(value));
        break;
    case ParamId::Gain:
        SetGain(ReadValue<double>(value));
        break;
    default:
        break; // 2, 10 and every unknown id: nothing
    }
}

// Any host thread. Always 0; the buffer is written only for the ids below.
int32_t PlugIn::GetParameter(int32_t id, void* value)
{
    if (!value)
        return 0;
    if (id <= ParamId::FirstLevel) {
        double level = 0.0;
        ReadLevel(id, &level);
        WriteValue(value, level);
        return 0;
    }
    switch (id) {
    case ParamId::FileName:
    case ParamId::WorkingDir: {
        char text[kPathBufferSize];
        {
            std::lock_guard<std::mutex> texts(TextLock);
            CopyText(text, sizeof text, id == ParamId::FileName ? FileName : WorkingDir, kPathBufferSize);
        }
        WriteText(value, text);
        break;
    }
    case ParamId::Loop:
        WriteValue<uint8_t>(value, Loop);
        break;
    case ParamId::EndOfFile:
        WriteValue<uint8_t>(value, EndOfFile);
        break;
    case ParamId::Adjust:
        WriteValue<uint8_t>(value, AdjustBits);
        break;
    case ParamId::BlockPosition:
        WriteValue<int32_t>(value, GetBlockPosition());
        break;
    case ParamId::PinType:
        // The host fills its own buffer with output pin 0's format.
        CallHost(HOST_GET_PIN_FORMAT, 0, intptr_t(value));
        break;
    case ParamId::Type:
        WriteValue<int32_t>(value, SelType);
        break;
    case ParamId::NumChannel:
        WriteValue<int32_t>(value, ChannelItem);
        break;
    case ParamId::Position:
        WriteValue<int32_t>(value, PositionPercent);
        break;
    case ParamId::Status: {
        // The status follows the two parameter texts, not the open stream. A joined path that
        // does not fit names no file.
        char path[kPathBufferSize] = {};
        bool joined;
        {
            std::lock_guard<std::mutex> texts(TextLock);
            joined = JoinText(path, sizeof path, WorkingDir, FileName);
        }
        const bool found = joined && platform::CanOpenForReading(path);
        WriteText(value, found ? kFileOpened : kFileNotFound);
        break;
    }
    default:
        break; // 3, 512, -1, -2 and every unknown id: the buffer is left as it was
    }
    return 0;
}
