#pragma once

// The effect object: all state of one Tessaron instance. The host sees only the KaEffect base
// part; its operations arrive through the trampolines of EffectOps.cpp and land here.

#include <cstdarg>
#include <cstddef>
#include <cstdint>

#include "dialog/DialogPlug.h"
#include "host/Effect.h"
#include "platform/FileStream.h"
#include "stream/Convert.h"
#include "stream/FileType.h"
#include "stream/ProgressPercent.h"
#include "stream/WavClass.h"

constexpr size_t kPathBufferSize = 1024;
constexpr int    kLevelChannels = 16;

// dB reference of the device's full scale: 16-bit and 32-bit hosts.
constexpr double kLevelRef16 = 90.30899869919436;  // 20 log10(32768)
constexpr double kLevelRef32 = 186.63859679394898; // 20 log10(2147483520), the largest float below 2^31

class PlugIn : public KaEffect {
public:
    // Host thread (LoadEffect). Creates the dialog window hidden. Throws only when memory cannot be
    // had; LoadEffect turns that into a null pointer.
    PlugIn(HostCallback host, uint32_t loadArg2, uint32_t loadArg3);
    // Host thread (UnLoadEffect). Closes a stream the host left open, then destroys the dialog.
    ~PlugIn();
    PlugIn(const PlugIn&) = delete;
    PlugIn& operator=(const PlugIn&) = delete;

    // ---- Operations of the table (EffectOps.cpp turns the host's call into these) ----
    void    GetEffectName(char* name);
    void    Start();                                   // host thread, no lock: never overlaps a block
    int32_t Process(void* inputs, PinFormat** outputs, uint8_t* control); // processing thread
    void    Stop();                                    // host thread, no lock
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
    FileProbe ProbeFile(const char* path, WavInfo* info);
    // Caller holds the host's lock, or is Start/Stop/PinFormatChanged (no block runs then).
    void OpenStream();
    void CloseStream();
    // Moves the open stream to a percentage of its length; the caller holds the lock.
    void SeekStreamToPercent(int32_t percent);
    // Parameter 9: clamps, seeks under the lock, moves the position bar, notifies the host.
    void SeekToPercent(int32_t percent);
    int32_t GetBlockPosition();          // parameter 4, takes the lock
    void    SetBlockPosition(int32_t index); // parameter 4, takes the lock

    // ---- Gain and level metering ----
    void SetMeterOn(int32_t on);         // parameter -1
    void SetGain(double gain);           // parameter -2
    void ReadLevel(int32_t id, double* value); // ids -3 and below, takes the lock
    // Processing thread: gain and levels of the channel pins at the end of a block. Inline, so
    // that a block with metering off pays one test.
    void MeterBlock(PinFormat** outputs, int32_t channelPins, int32_t count)
    {
        if (MeterOn)
            MeterPins(outputs, channelPins, count);
    }
    void MeterPins(PinFormat** outputs, int32_t channelPins, int32_t count); // MeterBlock's work

    // ---- File selection and change ----
    void SetFileByParameter(const char* text);
    void ChangeFile(const char* path);
    void LogToHost(const char* format, ...);
    int32_t ApplyPinTypeParameter(PinFormat* record);

    // ---- Settings ----
    static void GetHostDirectory(char* buffer, size_t size);
    static bool MakeHostRelative(const char* path, const char* directory, char* out);

    // ---- The members, grouped by role ----

    // The control dialog; its Owner refers back to us. Lives exactly as long as we do.
    DialogPlug Dialog;

    // Path fields, written on the UI thread (file selection, parameters 0 and 8, restore).
    char FilePath[kPathBufferSize] = {};   // the file the stream opens
    char FileName[kPathBufferSize] = {};   // parameter 0: name with extension
    char WorkingDir[kPathBufferSize] = {}; // parameter 8: drive and directory

    // The open stream. Opened and closed under the host's lock (or by Start/Stop, which the host
    // never overlaps with a block); read by Process.
    platform::FileStream RawFile;
    WavClass Wav;
    WavInfo  WavFormat;

    // Switches the UI thread flips while blocks run: single bytes or words, read once per block.
    uint8_t Streaming = 0;
    uint8_t Loop = 0;
    uint8_t EndOfFile = 0;   // written by Process in every block that reads the file
    int32_t MeterOn = 0;

    // Metering: Levels written by Process, read under the lock.
    double Levels[kLevelChannels] = {};
    double Gain = 1.0;
    double LevelRef = kLevelRef16;

    // Length and progress figures of the open stream.
    int32_t  LengthFrames = 0;
    int32_t  FileBytes = 1;
    int32_t  LastPercent = 0;
    ProgressPercent Progress; // the percentage of the block's position, kept for its range
    uint32_t LastPostTick = 0;

    // Choices of the user, through the dialog or parameters.
    uint8_t AdjustBits = 0;
    int32_t SelType = 0;
    int32_t SelChannels = 1;

    // The open stream's shape, taken together from the probe when it opens.
    uint8_t* ReadBuffer = nullptr;  // one block of interleaved samples
    size_t   ReadBufferBytes = 0;   // its size, fixed at opening
    int32_t  Type = 0;
    int32_t  SampleBytes = 0;
    int32_t  StartData = 0;
    int32_t  NumChannel = 0;

    // Value cells that the host's list parameters point at; constant for our whole life.
    int32_t TypeValues[kFileTypeCount] = {5, 4, 3, 2, 1, 0};
    int32_t ChannelValues[8] = {0, 1, 2, 3, 4, 5, 6, 7};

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

    // Parameter 512: post play progress to the dialog.
    int32_t ProgressOn = 1;

    // The stdio buffer of the open stream, given to it at opening so that no read allocates.
    char*  StreamBuffer = nullptr;
    size_t StreamBufferBytes = 0;
};

// The table of operations of a PlugIn (EffectOps.cpp).
extern const EffectOps kPlugInOps;
