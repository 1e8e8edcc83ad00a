#pragma once

// The effect object: all state of one Tessaron instance. The host sees only the KaEffect base
// part; its operations arrive through the trampolines of EffectOps.cpp and land here.

#include <atomic>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>

#include "dialog/DialogPlug.h"
#include "host/Change.h"
#include "host/Effect.h"
#include "host/PlayerModel.h"
#include "params/ParamRecords.h"
#include "stream/Convert.h"
#include "stream/FileType.h"
#include "stream/ProgressPercent.h"
#include "stream/SampleStream.h"
#include "stream/WavClass.h"

constexpr int    kLevelChannels = 16;

// dB reference of the device's full scale: 16-bit and 32-bit hosts.
constexpr double kLevelRef16 = 90.30899869919436;  // 20 log10(32768)
constexpr double kLevelRef32 = 186.63859679394898; // 20 log10(2147483520), the largest float below 2^31

// The state of record is the PlayerModel part; the dialog shows it.
class PlugIn : public KaEffect, public PlayerModel {
public:
    // Thrown by the construction when the dialog window cannot be created.
    struct DialogUnavailable : std::exception {};

    // Host thread (LoadEffect). Creates the dialog window hidden. Throws when memory or the dialog
    // window cannot be had; LoadEffect turns that into a null pointer.
    PlugIn(HostCallback host, uint32_t loadArg2, uint32_t loadArg3);
    // Any host thread (UnLoadEffect). Lets go of the dialog first (on another thread the window
    // destroys itself when its own thread next pumps), then closes a stream the host left open.
    ~PlugIn();
    PlugIn(const PlugIn&) = delete;
    PlugIn& operator=(const PlugIn&) = delete;

    // ---- Operations of the table (EffectOps.cpp turns the host's call into these) ----
    void    GetEffectName(char* name);
    void    Start();                                   // host thread; takes the lock to open the stream
    int32_t Process(void* inputs, PinFormat** outputs, uint8_t* control); // processing thread
    void    Stop();                                    // host thread; takes the lock to close the stream
    uint8_t GetPinName(int32_t pin, int32_t selector, char* text);
    void    SetParameter(int32_t id, void* value);
    int32_t GetParameter(int32_t id, void* value);
    int32_t GetPinFormat(int32_t pin, int32_t selector, PinFormat* record);
    void*   GetDialogWindow();
    void    SaveSettings();
    void    LoadSettings();
    void    Notify(uint32_t a, uint32_t b);
    int32_t PinFormatChanged(PinFormat* format);
    void    RegisterParameters();

    // Output pins as the host reports them, the status pin included.
    int32_t GetOutputCount() { return CallHost(HOST_NUM_OUTPUTS); }
    void    Lock() { CallHost(HOST_LOCK); }
    void    Unlock() { CallHost(HOST_UNLOCK); }
    void    ParamChanged(int32_t id) { CallHost(HOST_PARAM_CHANGED, id); }
    // Output pin 0's format as the host reports it, into a zero-filled record.
    PinFormat HostPinFormat();

    // ---- Sample stream ----
    // The shape of `path` under a file type and channel count (the records unless given).
    FileProbe ProbeFile(const char* path, WavInfo* info);
    FileProbe ProbeFile(const char* path, WavInfo* info, int32_t type, int32_t channels);
    // Moves the open stream to a percentage of its length (the dialog's bar and buttons): the
    // bytes it lands on are read on this thread first, then the move is installed under the lock.
    void SeekStreamToPercent(int32_t percent);
    // Parameter 9: clamps, seeks as above, moves the position bar, notifies the host.
    void SeekToPercent(int32_t percent);
    int32_t GetBlockPosition();          // parameter 4, takes the lock
    void    SetBlockPosition(int32_t index); // parameter 4, takes the lock

    // ---- Gain and level metering ----
    void SetMeterOn(int32_t on);         // parameter -1; resets the levels under the lock
    void SetGain(double gain);           // parameter -2
    void ReadLevel(int32_t id, double* value); // ids -3 and below, takes the lock
    // Processing thread: gain and levels of the channel pins at the end of a block. Inline, so
    // that a block with metering off pays one test. `ragged`: some pin holds fewer elements than
    // pin 0, and each is metered over its own.
    void MeterBlock(PinFormat** outputs, int32_t channelPins, int32_t count, bool ragged)
    {
        if (MeterOn.load(std::memory_order_relaxed))
            MeterPins(outputs, channelPins, count, ragged);
    }
    void MeterPins(PinFormat** outputs, int32_t channelPins, int32_t count, bool ragged); // MeterBlock's work

    // ---- Changes of the file choice and of the pins ----
    // Any thread but the processing thread, without the lock. The one routine of every change
    // (Change.h): prepares off the lock, commits under it, then runs `show` and notifies the host.
    // A routine that the host may call on a thread of its own reads the dialog's controls before
    // and sets them in `show`: a thread other than the dialog's own that sent to a window while
    // holding the lock could wait for ever on a dialog that waits for the lock.
    ChangeResult Transact(const Change& change, const std::function<void(const ChangeResult&)>& show = {});
    void SetFileByParameter(const char* text);
    void ChangeFile(const char* path);
    void LogToHost(const char* format, ...);
    int32_t ApplyPinTypeParameter(PinFormat* record);
    // The lock is held. Adds or removes channel pins until there are `wanted`, each with output
    // pin 0's format, or `dialogFormat` (read from the controls before the lock) while no channel
    // pin is left; `emptyDialogFormatAddsNone`: a dialog format with Count or Flags 0 changes
    // nothing. A count outside 1 to kMaxChannels changes nothing: no change asks for more pins.
    void MatchChannelPins(int32_t wanted, const PinFormat& dialogFormat, bool emptyDialogFormatAddsNone);
    // Any thread without the lock. Sets "Adjust Bits" under the lock, as every change of it takes it.
    void SetAdjustBits(uint8_t on)
    {
        Lock();
        AdjustBits = on;
        Unlock();
    }
    // Any thread, no control touched. Whether bit adjustment is available for the type of record
    // and the pins as they are now (or `dialogFormat` while no channel pin is left): the one place
    // the rule is applied.
    bool AdjustAvailableNow(const PinFormat& dialogFormat);
    // Any thread: the reads of the file that Process made itself over our whole life (a block the
    // read-ahead did not hold: a host faster than the disk).
    uint32_t ProcessFileReads() const { return Stream.BlockReadsFromFile(); }
    // Any thread. A copy of FilePath.
    void CopyFilePath(char* out, size_t size) const;

    // ---- The steps of a change (Transaction.cpp); the lock is held ----
    // Takes the open stream out; the caller frees what it hands back after the unlock.
    std::shared_ptr<StreamFiles> CloseStream();
    // Opens the stream of record here, under the lock: only when what was prepared no longer fits.
    void OpenStream();
    // The stream of record opened from what was prepared; hands back what was open, to be freed
    // after the unlock.
    std::shared_ptr<StreamFiles> InstallOpening(PreparedChange& prepared);
    // A running stream whose pins changed keeps its file and takes the prepared block buffer.
    std::shared_ptr<StreamFiles> ReopenForPins(PreparedChange& prepared);
    void SetFileTexts(const char* path, bool split);
    // Where a seek lands: a percentage of the length, block (or second) `index` of parameter 4;
    // -1 when nothing moves.
    static int64_t PercentTarget(const StreamShape& shape, const WavInfo& header, int32_t percent);
    int64_t BlockTarget(const StreamShape& shape, const WavInfo& header, int32_t index);

    // ---- Settings ----
    static void GetHostDirectory(char* buffer, size_t size);
    static bool MakeHostRelative(const char* path, const char* directory, char* out);

    // ---- The members, grouped by role ----

    // The control dialog, the view of the model; its Owner refers back to us. Lives exactly as
    // long as we do.
    DialogPlug Dialog{*this};

    // The open stream, with its shape fixed from opening to closing. Prepared on any thread,
    // installed, closed and moved only while no block runs (the host's lock); read by Process.
    SampleStream Stream;
    std::atomic<uint8_t> Streaming{0}; // a stream is open and Process plays it; changed under the lock

    // Switches other threads flip while blocks run; Process reads each once per block (Loop and
    // AdjustBits are the model's).
    std::atomic<uint8_t> EndOfFile{0};  // written by Process in every block that reads the file
    std::atomic<int32_t> MeterOn{0};
    std::atomic<double>  Gain{1.0};
    std::atomic<int32_t> ProgressOn{1}; // parameter 512: post play progress to the dialog

    // Metering: Levels written by Process, read and reset under the lock; LevelRef set by Start
    // under the lock.
    double Levels[kLevelChannels] = {};
    double LevelRef = kLevelRef16;

    // Progress of the open stream: Process, and the opening under the lock.
    int32_t  LastPercent = 0;
    ProgressPercent Progress; // the percentage of the block's position, kept for its range
    uint32_t LastPostTick = 0;

    // Value cells that the host's list parameters point at; constant for our whole life.
    int32_t TypeValues[kFileTypeCount] = {5, 4, 3, 2, 1, 0};
    int32_t ChannelValues[kMaxChannels] = {0, 1, 2, 3, 4, 5, 6, 7};

    // Processing thread only: the conversion loop of the last block, kept while the file type, the
    // pins' flags, "Adjust Bits", the host's sample format and the channel count stay the same.
    struct ConversionChoice {
        int32_t Type = -1;
        uint32_t Flags = 0;
        bool Adjust = false;
        int32_t HostSampleFormat = 0;
        int32_t Channels = 0;
        ConvertBlockFn Loop = nullptr;
    } LastConversion;
};

// The table of operations of a PlugIn (EffectOps.cpp).
extern const EffectOps kPlugInOps;
