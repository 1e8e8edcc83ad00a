#pragma once

// The state of record of one player: what the host reads and writes through the parameters, what
// the project keeps, and what the dialog shows. The dialog is a view of it: it shows these values
// and turns the user's actions into changes of them; nothing here is read back from a control.
//
// Threads: any thread reads; the changes (PlugIn::Transact and the parameter writes) write, on the
// thread of their caller. Values another thread reads without a lock are atomics; the texts are
// guarded by TextLock, held only to copy or compose them, never across a call to the host or a
// window.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>

#include "host/PinFormat.h"

constexpr size_t kPathBufferSize = 1024;
// A status line of the dialog's list, and how many the list shows.
constexpr size_t kStatusLineSize = 64;
constexpr int    kStatusLines = 4;
constexpr size_t kFileTitleTextSize = 1024;
constexpr size_t kLengthTextSize = 16;

struct PlayerModel {
    // Any thread: the texts the dialog shows of the file, each under TextLock.
    void SetFileTitle(const char* text);
    void ClearStatusLines();
    void AddStatusLine(const char* line); // beyond kStatusLines lines, dropped
    // The status lines a raw file's channel choice and a restore show: the type's extension, the
    // data start and the channel count.
    void SetStatusLines(int32_t type, int32_t startData, int32_t channels);
    // Any thread: the length field's text of the pin choice.
    void SetPinLengthText(const char* text);
    void CopyPinLengthText(char* out, size_t size) const;

    // ---- The file: the path the stream opens and the texts of parameters 0 and 8 ----
    mutable std::mutex TextLock;
    char FilePath[kPathBufferSize] = {};
    char FileName[kPathBufferSize] = {};   // parameter 0: name with extension
    char WorkingDir[kPathBufferSize] = {}; // parameter 8: drive and directory
    // What the dialog shows of it: the file title and the status lines, composed by the change.
    char FileTitleText[kFileTitleTextSize] = {};
    char StatusLines[kStatusLines][kStatusLineSize] = {};
    int  StatusLineCount = 0;

    // ---- The type and channel count ----
    // Of record: what the stream and the pins follow.
    std::atomic<int32_t> SelType{0};
    std::atomic<int32_t> SelChannels{1};
    // What the two lists show (the item index; -1 for none). They differ from the record only
    // where a choice is shown but refused: a channel count written while the type is Wave16.
    std::atomic<int32_t> TypeItem{0};
    std::atomic<int32_t> ChannelItem{0};
    std::atomic<uint8_t> TypeChoiceEnabled{1};
    std::atomic<uint8_t> ChannelChoiceEnabled{0};

    // ---- Switches, read by Process once per block ----
    std::atomic<uint8_t> Loop{0};
    std::atomic<uint8_t> LoopChecked{0}; // the "Loop" box's check mark (a restored 2 plays but shows none)
    std::atomic<uint8_t> AdjustBits{0}; // set under the host's lock, as every change of it is
    std::atomic<uint8_t> AdjustOffered{0}; // the "Adjust Bits" box is enabled

    // ---- The position bar, in percent (0 to 100; a written parameter 9 may leave it outside) ----
    std::atomic<int32_t> PositionPercent{0};

    // ---- The pin choice: kind and data type as item values, the length as the field shows it ----
    std::atomic<uint32_t> PinKind{PIN_PLAY_BUFFER};
    std::atomic<uint32_t> PinDataType{PIN_INT8};
    std::atomic<uint8_t>  DataTypeChoiceEnabled{0};
    std::atomic<uint8_t>  LengthChoiceEnabled{0};
    char PinLengthText[kLengthTextSize] = "16"; // guarded by TextLock

    // ---- The enabled states last sent to the host for parameters 7, 6 and 64 ----
    std::atomic<int32_t> NumChannelEnabled{0};
    std::atomic<int32_t> TypeEnabled{1};
    std::atomic<int32_t> AdjustEnabled{0};
};
