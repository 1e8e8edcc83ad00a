#pragma once

// A change of the player and where it comes from. Every change runs through one routine,
// PlugIn::Transact, in three steps:
//   prepare, on the calling thread without the host's lock: the disk work (the opening of a file
//     with the start of its data, a new block buffer);
//   commit, under HOST_LOCK: pointer swaps, the host's pin calls and Streaming, nothing that waits;
//   show and notify, after HOST_UNLOCK: the controls, then the host's notifications.
// What differs between the origins is one row of kChangeOrigins.

#include <cstdint>

#include "host/PinFormat.h"
#include "stream/WavClass.h"

enum class ChangeOrigin : uint8_t {
    LoadButton,        // the dialog's "Load File ...", a file the probe read
    LoadRefused,       // the same, a file the probe could not read
    FileParameter,     // parameters 0 and 8 naming another existing file
    FileRefused,       // the same, a file the probe could not read
    MissingFile,       // parameters 0 and 8 naming no file
    TypeChoice,        // another file type, from the list or parameter 6
    ChannelChoice,     // a channel count, from the list or parameter 7
    PinsFromDialog,    // the pin controls
    PinsFromHost,      // PinFormatChanged
    PinsFromParameter, // parameter 5
    Restore,           // LoadSettings, when the channel pins must change
    Start,
    Stop,
    Seek,              // parameter 9
    SeekFromDialog,    // the position bar and the transport buttons
    BlockPosition,     // parameter 4
    AdjustSwitch,      // the "Adjust Bits" box
    AdjustParameter,   // parameter 64: kept only where bit adjustment is available
    MeterSwitch,       // parameter -1: the levels start again
    LoopSwitch,        // the "Loop" box
    LoopParameter,     // parameter 1
    Count
};

// What the file texts become at the commit.
enum class FileTexts : uint8_t {
    Keep,
    Path,      // FilePath = the new path (the caller set WorkingDir and FileName)
    PathSplit, // FilePath, WorkingDir and FileName from the new path
    Empty,     // all three emptied
};

// What happens to the stream at the commit.
enum class StreamStep : uint8_t {
    Keep,
    Close,                 // closed; freed after the unlock
    OpenIfRunning,         // the new file opened (prepared) when the host runs
    Open,                  // Start: the file of record opened (prepared)
    ReopenIfRunning,       // the pins' block length changed: a new block buffer for the open file
    ReopenIfChannelsDiffer, // a raw stream of another channel count, when the host runs
    SeekToPercent,         // moved to Change::Value percent, its landing read first
    SeekToBlock,           // moved to block (or second) Change::Value, its landing read first
};

// The value of record a change sets at its commit, from Change::Value.
enum class ValueStep : uint8_t {
    None,
    AdjustBits,
    MeterOn,   // and the levels start again from the floor
    Loop,
};

// Parameter ids a row notifies; kNoId ends a list.
constexpr int32_t kNoId = -1000;

struct ChangeOriginRow {
    ChangeOrigin Origin;
    bool TakesLock;                 // false: the commit is atomic stores, made without the lock
    bool EndsPlayback;              // Streaming is cleared first thing in the commit
    FileTexts Texts;
    const char* LogInLock;          // a log line with the path, sent under the lock (or null)
    const char* LogAfter;           // a log line with the path, sent after the notifications
    StreamStep Stream;
    ValueStep Sets;
    bool EmptyDialogFormatAddsNone; // with the status pin alone, settings of Count or Flags 0 add no pins
    bool AdjustRule;                // the availability of "Adjust Bits" is decided at the commit
    bool AdjustNotifies;            // ... and an unavailable one is notified (64)
    bool AdjustShownInLock;         // ... and shown under the lock: the dialog's own thread only,
                                    // which may touch its controls while it holds the lock
    int32_t NotifyInLock[4];        // sent under the lock, before the pins change
    int32_t NotifyAfter[4];         // sent after the unlock and the show
};

// The row of an origin.
const ChangeOriginRow& OriginRow(ChangeOrigin origin);

// One change as its origin describes it; what it does not name stays.
struct Change {
    ChangeOrigin Origin = ChangeOrigin::Count;
    const char* Path = nullptr;              // the new file (LoadButton, FileParameter)
    FileProbe Probe;                         // its probe, made off the lock
    int32_t Channels = 0;                    // the channel pins wanted; 0: the pins stay
    PinFormat DialogFormat{};                // the pin controls' format, read before
    const PinFormat* PinFormats = nullptr;   // set on every channel pin
    double LevelRef = 0;                     // Start: the level reference of the host's device
    int32_t Value = 0;                       // the seek target, or the value the row sets
};

// What the prepare step made for the commit (Transaction.cpp); freed after the unlock.
struct PreparedChange;

// What the commit found, for the show.
struct ChangeResult {
    bool AdjustAvailable = true; // when the row decides it
    PinFormat PinsNow{};         // output pin 0's format after the commit (PinsFromHost)
};
