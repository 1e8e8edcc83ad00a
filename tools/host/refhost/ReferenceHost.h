#pragma once

// The reference host: our stand-in for the host application, shared by the tests and by the
// tessaron-host command line.
//
// It loads the module through its three exports only (never by linking to its classes), owns the
// output pins (their records and buffers), answers every HOST_... opcode with real behaviour,
// records every callback in a trace and checks the plug-in as it goes:
//   - unbalanced HOST_UNLOCK, and a HOST_LOCK still held when an operation returns;
//   - HOST_ADD_OUTPUT / HOST_REMOVE_OUTPUT whose index shows that the plug-in did not re-ask
//     the pin count before the call (each call must change the count by one);
//   - pin changes while a block runs, or from inside Process;
//   - Process writing past a pin's Count elements or before its buffer (guard bytes on both
//     sides of each buffer) or changing the records it was handed;
//   - records the plug-in must zero-fill (HOST_PARAM_STATE) that are not;
//   - the dialog window outliving the effect.
// Findings are collected in Violations(), never thrown or printed.
//
// Threads: an Instance belongs to the thread that created it, its UI thread: the dialog is
// created there by LoadEffect and pumped there. Process runs on the host's processing thread
// (BeginProcessing/ProcessBlocks), each block under the host's lock, while the UI thread pumps
// the dialog's messages. The operation wrappers may be called from any thread, as a host calls
// the effect's operations on threads of its choosing; a host thread's call that sends to the
// dialog waits until the UI thread pumps (RunOnHostThread does both). The host holds no lock of
// its own around any operation but Process: the plug-in takes HOST_LOCK where it needs it.
//
// Typical use:
//     auto module = refhost::Module::Load(refhost::Module::DefaultPath());
//     auto host = refhost::Instance::Create(*module);
//     host->RegisterParameters();
//     host->SetText(0, "/data/a.i16");
//     host->Start(); host->ProcessBlocks(4); host->Stop();
//     EXPECT_THAT(host->Violations(), IsEmpty());

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "host/Effect.h"
#include "host/HostServices.h"
#include "host/PinFormat.h"
#include "params/ParamRecords.h"

namespace refhost {

namespace detail {
class LockHoldTable;
}

// ---------------------------------------------------------------------------------------------
// The module and its three exports.
class Module {
public:
    // Loads the module from `path` (LoadLibraryA / dlopen) and resolves LoadEffect,
    // GetInfoEffect and UnLoadEffect by their undecorated names. Null, with a one-line reason
    // in `error`, when the file cannot be loaded or an export is missing.
    static std::unique_ptr<Module> Load(const std::string& path, std::string* error = nullptr);

    // The module beside the running executable: <dir>/Tessaron.dll on Windows,
    // <dir>/libtessaron.so elsewhere.
    static std::string DefaultPath();

    // A module whose exports are functions linked into the calling executable (see
    // tests/support/InProcessModule.h), so that tests can look at the effect's members.
    static std::unique_ptr<Module> InProcess(LoadEffectFn load, GetInfoEffectFn getInfo, UnLoadEffectFn unload);

    ~Module(); // unloads the library; every Instance of it must be gone by then
    Module(const Module&) = delete;
    Module& operator=(const Module&) = delete;

    LoadEffectFn    LoadEffect = nullptr;
    GetInfoEffectFn GetInfoEffect = nullptr;
    UnLoadEffectFn  UnLoadEffect = nullptr;

    const std::string& Path() const { return LibraryPath; } // "" for an in-process module
    void* NativeHandle() const { return Library; }

private:
    Module() = default;
    std::string LibraryPath;
    void*       Library = nullptr;
};

// ---------------------------------------------------------------------------------------------
// Deep copies of what the plug-in hands over; the plug-in's records live for one call only.

struct ListEntryCopy {
    std::string Text;
    const int32_t* ValuePointer = nullptr; // the raw pointer, kept as the host may keep it
    std::optional<int32_t> Value;          // the int32 it led to at registration
};

struct ParamCopy {
    std::string Name;
    uint8_t Enabled = 0;
    uint8_t AuxFlag = 0;
    int32_t ValueType = 0;
    int32_t ValueSize = 0;
    int32_t Id = 0;
    const void* DetailPointer = nullptr; // the raw pointer
    int32_t DetailKind = 0;              // 0 when there is no detail
    int32_t DetailSize = 0;
    bool    NameZeroFilled = true;       // every byte after the name's terminator is 0
    bool    ReservedZero = true;         // bytes 282, 283 are 0
    // PARAM_DETAIL_RANGE
    double  RangeHigh = 0.0;
    double  RangeLow = 0.0;
    uint8_t RangeFlag = 0;
    // PARAM_DETAIL_CHOICES
    std::string OnLabel;
    std::string OffLabel;
    // PARAM_DETAIL_LIST
    int32_t ListCount = 0;
    std::vector<ListEntryCopy> Entries;
};

// Copies a descriptor and its detail record. Sizes and counts are checked before anything is
// read past the descriptor; what does not hold up is described in `problem` (empty when fine).
ParamCopy CopyDescriptor(const ParamDescriptor& descriptor, std::string* problem = nullptr);

// ---------------------------------------------------------------------------------------------
// The trace.

enum class ThreadRole { Ui, Processing, Other };

struct TraceEntry {
    int32_t  Opcode = 0;
    int32_t  Index = 0;
    intptr_t Data = 0;
    int32_t  Result = 0;            // what the host answered
    ThreadRole Thread = ThreadRole::Ui;
    const char* During = "";        // the host's operation in progress: "LoadEffect", "Process",
                                    // "SetParameter", "PumpMessages", ... ("" when none)
    int32_t  DuringId = 0;          // the parameter id for "SetParameter"/"GetParameter"
    int      LockDepth = 0;         // the plug-in's HOST_LOCK depth on the calling thread
                                    // before this call
    // Decoded data, by opcode:
    std::optional<PinFormat> Pin;   // HOST_SET_PIN_FORMAT, HOST_ADD_OUTPUT, HOST_REMOVE_OUTPUT (the
                                    // record passed), HOST_GET_PIN_FORMAT (the record filled)
    std::optional<ParamCopy> Param; // HOST_REGISTER_PARAM, HOST_PARAM_STATE
    std::string Text;               // HOST_LOG
    std::vector<uint8_t> Bytes;     // HOST_SAVE_DATA (saved), HOST_LOAD_DATA (delivered)
    int32_t  PinCountAfter = 0;     // output pins after the call
    int64_t  HeldNanoseconds = 0;   // HOST_UNLOCK that let the lock go: how long this thread held it
                                    // (0 for an unlock that leaves it held, nested)
};

// ---------------------------------------------------------------------------------------------
// How long the plug-in held HOST_LOCK. A hold runs from the moment a thread has the lock at its
// outermost HOST_LOCK to the HOST_UNLOCK that lets it go (the locks nested inside are part of it),
// or to the end of the operation that left it held. It counts for the thread and for the host's
// operation that was in progress on that thread when the hold began.
struct LockHoldFigures {
    uint64_t Holds = 0;
    int64_t  LongestNs = 0;
    int64_t  TotalNs = 0;
};
struct ThreadLockHolds {
    std::string Thread;        // "UI thread", "processing thread", "host thread 2" (host threads
                               // numbered in the order they first held the lock)
    LockHoldFigures Held;
    std::string LongestDuring; // the operation of its longest hold
};
struct OperationLockHolds {
    std::string Operation;     // "SetParameter 9", "PinFormatChanged", "LoadSettings", "Start", "Stop",
                               // "dialog handler" (the UI thread pumping the dialog's messages), ...
    LockHoldFigures Held;
};
struct LockHoldReport {
    LockHoldFigures All;
    std::string LongestDuring; // the operation and the thread of the longest hold; "" when none
    std::string LongestThread;
    std::vector<ThreadLockHolds> Threads;       // in the order they first held the lock
    std::vector<OperationLockHolds> Operations; // the longest hold first
    // One line: "longest HOST_LOCK hold 30.2 ms (SetParameter 0, host thread 1); 45 holds, 312.0 ms
    // in all", or "HOST_LOCK never held".
    std::string Line() const;
    // Another instance's holds joined to these (threads and operations of one name add up).
    void Merge(const LockHoldReport& other);
};
// A length of time as the reports print it: "812 us", "30.2 ms".
std::string LockTimeText(int64_t nanoseconds);
// The holds of every instance of this process, those unloaded since the last clear included. Any
// thread.
LockHoldReport ProcessLockHolds();
void ClearProcessLockHolds();

// Name of an opcode ("HOST_LOCK"), "opcode N" for an unknown one.
std::string OpcodeName(int32_t opcode);

// Callbacks whose effect pointer led to no instance of this process (a pointer that is none of
// the effects LoadEffect returned, or one already unloaded): there is no instance to record them
// on, so they are counted here, with the opcode of the last one. Any thread.
struct StrayCallbackCount {
    uint64_t Count = 0;
    int32_t  LastOpcode = 0;
};
StrayCallbackCount StrayCallbacks();

// A watcher of the host's calls into the plug-in: told, on the thread that calls, the operation
// that thread is in whenever it changes ("" when none), so that it can name a call that never
// returns. Set once, before any instance is made.
using OperationWatcher = void (*)(const char* operation);
void WatchOperations(OperationWatcher watcher);

// The name of slot `number` (1-based) of the effect's table ("GetPinFormat"); "" out of range.
const char* EffectSlotName(int number);

// Failures inside the host's own answer to a callback (it ran out of memory, its own code threw):
// the plug-in was answered 0 through no fault of its own, so they are the host's errors, never a
// rule the plug-in broke. Counted for the whole process, with the last one said. Any thread.
struct HostFaultCount {
    uint64_t Count = 0;
    std::string Last; // "HOST_NUM_OUTPUTS: std::bad_alloc"
};
HostFaultCount HostFaults();

// ---------------------------------------------------------------------------------------------
// A host-owned output pin: its record and its buffer with guard bytes on both sides of the
// elements, so that a write before the buffer shows as well as one past its Count.
struct Pin {
    PinFormat Format{};            // Buffer points at Elements()
    std::vector<uint8_t> Storage;  // kGuardBytes guard bytes, the elements, kGuardBytes guard bytes
    size_t Bytes = 0;              // Count x element width
    uint8_t* Elements();
    const uint8_t* Elements() const;
};
constexpr size_t  kGuardBytes = 32;
constexpr uint8_t kGuardValue = 0xA5;
constexpr int32_t kMaxPins = 64;              // a runaway add is refused beyond this
// The most a pin's buffer holds: what a real host gives a pin, its longest block (65 536
// elements) of its widest element (8 bytes). A format the plug-in asks for beyond it is refused
// through the host's answer (0) and the pin keeps what it had; so 64 pins stay within 32 MiB.
constexpr size_t  kMaxPinBytes = size_t(65536) * 8;
// Whether a pin of `format` can be had: a Count of 0 or more whose elements fit kMaxPinBytes.
bool PinFits(const PinFormat& format);

// The host's project: its pins, the parameter values it holds and the plug-in's chunks.
//
// Project file: little-endian, read as hostile input (every count and size is bounded and
// checked against the end of the file; trailing bytes are refused):
//   "TSRNPROJ"  8 bytes magic
//   u32 version (1)
//   u32 block length, i32 device sample format
//   u32 pin count (<= kMaxPins),    then per pin  u32 Flags, i32 Length, i32 Count
//   u32 value count (<= 256),       then per value i32 id, u32 size (<= 1024), bytes
//   u32 chunk count (<= 4096),      then per chunk u32 size (<= 16 MiB), bytes
struct HeldValue {
    int32_t Id = 0;
    std::vector<uint8_t> Bytes;
};
struct Project {
    int32_t BlockLength = 0;
    int32_t SampleFormat = 0;
    std::vector<PinFormat> Pins;   // Buffer not kept
    std::vector<HeldValue> Values; // registered parameters, read with GetParameter at save time
    std::vector<std::vector<uint8_t>> Chunks; // HOST_SAVE_DATA, in order
};
bool WriteProjectFile(const std::string& path, const Project& project, std::string* error = nullptr);
bool ReadProjectFile(const std::string& path, Project& project, std::string* error = nullptr);
std::vector<uint8_t> EncodeProject(const Project& project);
bool DecodeProject(const uint8_t* bytes, size_t size, Project& project, std::string* error = nullptr);

// ---------------------------------------------------------------------------------------------
// Host settings of one instance.
struct Settings {
    int32_t  BlockLength = 256;                 // HOST_GET_BLOCK_LENGTH
    int32_t  SampleFormat = HOST_SAMPLES_16BIT; // HOST_GET_SAMPLE_FORMAT
    int32_t  NumInputs = 0;                     // HOST_NUM_INPUTS
    int32_t  Query2Answer = 0;                  // HOST_QUERY_2
    int32_t  Query3Answer = 0;                  // HOST_QUERY_3
    uint32_t LoadArg3 = 0;                      // LoadEffect's third argument
    bool     AcceptPinChanges = true;           // false: HOST_ADD/REMOVE_OUTPUT change nothing
    bool     TraceProcessCallbacks = true;      // false: callbacks during Process are not traced
    bool     PinFormatsFromPlugIn = true;       // ask GetPinFormat for the initial pins
};

// What a run of blocks did.
struct ProcessReport {
    int BlocksRun = 0;
    std::vector<int> StatusRose;   // 1-based blocks whose status byte went from 0 to non-zero
    bool AllReturnedOne = true;    // Process answered 1 every time
};

struct ProcessOptions {
    std::optional<uint8_t> Control = uint8_t(1); // the byte control points to; nullopt: null pointer
    bool NullOutputs = false;                     // pass a null outputs array
    // After each block the host compares every record with its own and checks every pin's
    // guard bytes. A timed run may leave that out, so that it times the plug-in and not these
    // checks (a host's own loop takes the lock and calls Process); it checks the pins once at
    // its end instead, and the plug-in's calls are checked as ever.
    bool CheckEveryBlock = true;
    // Called on the processing thread after each block, still under the host's lock, with the
    // 1-based block number; returning false ends the run early.
    std::function<bool(int block)> AfterBlock;
    // Called on the processing thread just before (true) and just after (false) each call of
    // Process, under the host's lock: what a caller measures of Process alone (its time, what
    // it allocates), without the host's own work around it.
    std::function<void(bool before)> AroundProcess;
};

// One block run on the caller's thread, for a host whose engine owns its processing thread (an
// audio server calls it once a period): what came of it.
enum class BlockOutcome {
    Ran,        // Process ran and the sink saw the pins
    LockBusy,   // another thread held the host's lock: nothing ran
    PinsDiffer, // a channel pin holds other than the frames asked for: nothing ran
    NoEffect,   // the effect is gone, or it has no channel pin
};
struct HereBlock {
    BlockOutcome Outcome = BlockOutcome::NoEffect;
    bool StatusRose = false;        // the status byte went from 0 to non-zero in this block
    bool ReturnedOne = true;        // Process answered 1
    int64_t ProcessNanoseconds = 0; // the call into the plug-in alone
};
// Called under the host's lock right after Process, with the records Process was given: their
// buffers are the host's pins, valid for this call only. `channelPins` excludes the status pin.
using BlockSink = void (*)(void* context, const PinFormat* const* pins, int32_t channelPins);

// ---------------------------------------------------------------------------------------------
// One effect instance and the host around it.
class Instance {
public:
    // Asks GetInfoEffect (the pin count of a new effect), creates those pins, calls LoadEffect
    // with the instance id as its second argument, then asks GetPinFormat (selector 1) for every
    // pin. Null, with a reason in `error`, when LoadEffect returns null or an effect whose table
    // has a null slot (the slot is named; none of the effect's operations is called).
    static std::unique_ptr<Instance> Create(Module& module, const Settings& settings = {},
                                            std::string* error = nullptr);
    ~Instance(); // Unload() unless done
    Instance(const Instance&) = delete;
    Instance& operator=(const Instance&) = delete;

    // UnLoadEffect; returns its result. Checks that the dialog window is gone afterwards.
    int32_t Unload();
    // Destroys the effect through slot 1 of its table instead, as a host may; the same checks.
    void DestroyThroughSlot();
    bool Loaded() const { return Effect != nullptr; }

    KaEffect* GetEffect() const { return Effect; } // the effect object
    const EffectOps& Ops() const { return *Effect->Ops; }
    uint32_t Id() const { return InstanceId; } // LoadEffect's second argument
    Module& GetModule() const { return *Owner; }

    // ---- Settings ----
    // The settings the instance was made with; the block length and the device sample format as
    // they are now. A changed block length reaches the pins only when they are described again
    // (RefreshPinFormats), as when a host reconfigures its graph. Any thread.
    const Settings& Config() const { return Setup; }
    int32_t BlockLength() const { return BlockLengthAnswer.load(); }
    int32_t SampleFormat() const { return SampleFormatAnswer.load(); }
    void SetBlockLength(int32_t length) { BlockLengthAnswer = length; }
    void SetSampleFormat(int32_t format) { SampleFormatAnswer = format; }

    // ---- The operations, each through the table (UI thread) ----
    void    GetEffectName(char name[kEffectNameSize]);
    std::string EffectName();
    void    Start();      // the plug-in's Start, then the running flag is set
    void    Stop();       // the running flag is cleared, then the plug-in's Stop
    uint8_t GetPinName(int32_t pin, int32_t selector, char* text);
    std::string PinName(int32_t pin);
    int32_t GetInputCount();
    int32_t GetOutputCount();
    int32_t HostQuery2(uint32_t a, uint32_t b);
    int32_t HostQuery3(uint32_t a, uint32_t b);
    void    SetParameter(int32_t id, void* value, uint32_t word = 0);
    int32_t GetParameter(int32_t id, void* value);
    int32_t GetPinFormat(int32_t pin, int32_t selector, PinFormat* record);
    void*   GetDialogWindow();
    void    SaveSettings();
    void    LoadSettings();
    void    Notify(uint32_t a, uint32_t b);
    int32_t PinFormatChanged(PinFormat* format);
    void    RegisterParameters();
    // Runs `call`, a call into the plug-in that the caller makes itself (through a slot's raw
    // address, as a strict host's thunk does), as the host's operation `operation`: traced under
    // that name and checked on return as every operation is (no HOST_LOCK left held).
    void    CallAs(const char* operation, const std::function<void()>& call);

    // Typed parameter helpers.
    void SetInt(int32_t id, int32_t value);
    void SetByte(int32_t id, uint8_t value);
    void SetDouble(int32_t id, double value);
    void SetText(int32_t id, const std::string& text); // in a zero-filled 1024-byte buffer
    void SetPinFormatParam(const PinFormat& format);   // parameter 5
    int32_t GetInt(int32_t id, int32_t initial = 0);   // buffer preset to `initial`
    uint8_t GetByte(int32_t id, uint8_t initial = 0);
    double  GetDouble(int32_t id, double initial = 0.0);
    std::string GetText(int32_t id);                   // 1024-byte zeroed buffer
    PinFormat GetPinFormatParam();                     // parameter 5, zeroed record

    // ---- Processing ----
    bool Running() const { return IsRunningFlag.load(); }
    // Runs `blocks` blocks on the processing thread while this thread pumps the dialog.
    ProcessReport ProcessBlocks(int blocks, const ProcessOptions& options = {});
    // The same in two halves, so that the UI thread can act while blocks run.
    void BeginProcessing(int blocks, const ProcessOptions& options = {});
    ProcessReport WaitProcessing(); // pumps until the run ends
    bool Processing() const { return Worker.joinable(); }
    // One block on the calling thread, which is this instance's processing thread for the call.
    // Runs only when every channel pin holds `frames` elements, and only when the host's lock is
    // free: it is tried, never waited for beyond `patienceNs` (tried again and again, without
    // sleeping), so a host thread's change that holds the lock longer costs the caller one block,
    // not a wait, while one that only installs what it prepared costs nothing. Allocates nothing
    // and makes no system call of its own; with TraceProcessCallbacks false the plug-in's questions
    // are answered without the trace's lock. The records and guard bytes are checked as after
    // every block. `sink` (may be null) reads the pins before the lock is released. Not while
    // ProcessBlocks runs; Start first.
    HereBlock ProcessBlockHere(int32_t frames, BlockSink sink, void* context, uint8_t control = 1,
                               int64_t patienceNs = 0);

    // ---- Pins (the host's records) ----
    int32_t PinCount() const;
    PinFormat PinRecord(int32_t pin) const;
    const uint8_t* PinBuffer(int32_t pin) const;
    size_t PinBytes(int32_t pin) const;
    template <class T> std::vector<T> PinSamples(int32_t pin) const
    {
        std::vector<T> out(PinBytes(pin) / sizeof(T));
        if (!out.empty())
            std::memcpy(out.data(), PinBuffer(pin), out.size() * sizeof(T));
        return out;
    }
    uint8_t StatusByte() const; // first byte of the last pin
    // Host-side pin changes (what a host does when the user rewires): under the host's lock.
    void SetPins(const std::vector<PinFormat>& formats);
    void SetPinFormatByHost(int32_t pin, const PinFormat& format);
    void FillPin(int32_t pin, uint8_t value); // every element byte; guards untouched
    // Asks GetPinFormat (selector 1) for every pin and takes the answers.
    void RefreshPinFormats();

    // ---- Lock ----
    int LockDepth() const;       // the plug-in's HOST_LOCK depth on the calling thread
    int TotalLockDepth() const;  // summed over all threads
    int LockWaiters() const { return Waiters.load(); } // threads waiting for the lock now
    bool UiThreadWaitsForLock() const { return UiWaiting.load(); }
    // How long the plug-in held HOST_LOCK, per thread and per operation, since the instance was
    // created or the holds were last cleared. Any thread.
    LockHoldReport LockHolds() const;
    void ClearLockHolds();
    // Runs on a host thread (neither the UI nor the processing thread) each time it has taken the
    // plug-in's HOST_LOCK, while it holds it: a test can make the UI thread wait for the lock
    // there, as a user's action can at any moment. Set while no operation runs.
    std::function<void()> AfterHostThreadLock;

    // ---- Dialog ----
    void* DialogWindow() const { return Dialog; } // as GetDialogWindow answered at creation
    // UI thread: runs posted messages until none is left. A dialog that an unload on another
    // thread left behind must be gone once they ran.
    int PumpUI();
    // UI thread: runs `work` on a new host thread while this thread pumps the dialog, as a host's
    // user-interface loop goes on while its other threads call the effect. False when `work` has
    // not ended within `timeout` (a deadlock): a violation is recorded and the thread is left
    // behind, blocked.
    bool RunOnHostThread(std::function<void()> work, std::chrono::milliseconds timeout = std::chrono::seconds(20));

    // ---- Project ----
    // Any thread. A save or restore on one thread takes its chunks apart from those of another:
    // SaveProject collects the chunks of its own SaveSettings, RestoreProject hands its own
    // chunks to its LoadSettings; SaveSettings and LoadSettings called alone use the shared ones.
    std::vector<std::vector<uint8_t>> SavedChunks() const;
    void ClearSavedChunks();
    void SetLoadChunks(std::vector<std::vector<uint8_t>> chunks); // resets the load cursor
    size_t LoadCursor() const;
    Project SaveProject();                    // SaveSettings, held values, pins
    void RestoreProject(const Project& project); // settings, pins, held values, LoadSettings
    bool SaveProjectFile(const std::string& path, std::string* error = nullptr);
    bool LoadProjectFile(const std::string& path, std::string* error = nullptr);
    std::vector<HeldValue> HeldValues() const;

    // ---- What the plug-in told the host ----
    std::vector<std::string> Log() const;
    const std::vector<ParamCopy>& Parameters() const { return Registered; } // in registration order
    const ParamCopy* FindParameter(int32_t id) const; // valid until the id is registered again
    std::optional<uint8_t> EnabledState(int32_t id) const; // registration, then HOST_PARAM_STATE
    int ModalDepth() const;                                  // HOST_MODAL 0 minus 1

    // ---- Trace and checks ----
    std::vector<TraceEntry> Trace() const;
    std::vector<TraceEntry> TraceOf(int32_t opcode) const;
    void ClearTrace();
    std::vector<std::string> Violations() const;
    void ClearViolations();

    // The callback given to LoadEffect. Finds the instance by the effect's LoadArg2.
    static int32_t TESSARON_STDCALL Callback(KaEffect* effect, int32_t opcode, int32_t index, intptr_t data);

private:
    Instance(Module& module, const Settings& settings);
    int32_t Destroy(bool throughSlot);
    int32_t Dispatch(KaEffect* effect, int32_t opcode, int32_t index, intptr_t data);
    int32_t Answer(int32_t opcode, int32_t index, intptr_t data, TraceEntry& entry, ThreadRole role);
    bool InstantAnswer(int32_t opcode, int32_t& result) const;
    int32_t ChangePins(int32_t opcode, int32_t index, intptr_t data, TraceEntry& entry, ThreadRole role);
    int32_t RegisterParam(int32_t index, intptr_t data, TraceEntry& entry);
    int32_t ParamState(int32_t index, intptr_t data, TraceEntry& entry);
    void Violation(const std::string& what);
    void AfterCall(const char* operation);
    void AllocatePin(Pin& pin, const PinFormat& format);
    bool GuardsIntact(const Pin& pin) const;
    std::string GuardDamage(Pin& pin, size_t index, int block); // describes and repairs it
    void CheckPinsAfterBlock(const PinFormat* records, size_t count, int block);
    void RunBlocks(int blocks, ProcessOptions options);
    ThreadRole RoleOfCallingThread() const;
    int& DepthOfCallingThread();
    void LockForPlugIn();
    // The host's own lock around its pins: counted as a waiter, so the processing thread lets
    // it in between blocks instead of taking the lock back at once.
    std::unique_lock<std::recursive_mutex> TakeHostLock() const;
    // False when this thread holds no HOST_LOCK; `heldNs` gets the hold's length when this unlock
    // let the lock go, else 0.
    bool UnlockForPlugIn(int64_t* heldNs = nullptr);
    void ReleaseLeftoverLocks(const char* operation);
    struct OperationScope;

    // Who we are.
    Module* Owner;
    KaEffect* Effect = nullptr;
    uint32_t InstanceId;
    Settings Setup;
    std::atomic<int32_t> BlockLengthAnswer;  // HOST_GET_BLOCK_LENGTH, asked by blocks too
    std::atomic<int32_t> SampleFormatAnswer; // HOST_GET_SAMPLE_FORMAT
    std::thread::id UiThread;
    // The effect the first callback during LoadEffect carried, before the host knows the effect:
    // it must be the one LoadEffect then returns.
    std::atomic<KaEffect*> EffectDuringLoad{nullptr};
    void* Dialog = nullptr;
    // A dialog window that an unload on a host thread left to its own thread: gone once the UI
    // thread has pumped.
    std::atomic<void*> LeftDialog{nullptr};

    // Pins: changed on any thread under HostLock, read by the processing thread under it.
    mutable std::recursive_mutex HostLock;
    std::vector<Pin> Pins;
    std::atomic<int32_t> PinCountCache{0}; // HOST_NUM_OUTPUTS answers without waiting for a block

    // The plug-in's HOST_LOCK depth per thread, and waiters the processing thread lets in.
    mutable std::mutex DepthMutex;
    std::map<std::thread::id, int> Depths;
    std::atomic<int> DepthsHeld{0}; // the sum of Depths: 0 lets a returning call skip the lookup
    mutable std::atomic<int> Waiters{0}; // threads waiting for HostLock, the plug-in's or the host's own calls
    std::atomic<bool> UiWaiting{false}; // the UI thread waits for the plug-in's HOST_LOCK
    // How long the plug-in held it (LockHolds.h), under DepthMutex.
    std::unique_ptr<detail::LockHoldTable> Holds;

    // Run state.
    std::atomic<bool> IsRunningFlag{false};
    std::atomic<bool> BlockRunning{false};
    std::thread Worker;
    std::thread::id WorkerThread;
    std::atomic<bool> WorkerDone{false};
    ProcessReport WorkerReport;
    // Blocks run on the caller's thread (ProcessBlockHere): the records handed to Process, kept
    // here so that a block allocates nothing, and the blocks run so far. That thread's only.
    PinFormat HereRecords[kMaxPins] = {};
    PinFormat* HereOutputs[kMaxPins] = {};
    int HereBlocks = 0;

    // Records of what the plug-in sent; guarded by RecordMutex (callbacks come from two threads).
    mutable std::mutex RecordMutex;
    std::vector<TraceEntry> TraceLog;
    std::vector<std::string> Problems;
    static constexpr size_t kViolationsKept = 4096;
    uint64_t ProblemsNotKept = 0;
    std::vector<std::string> LogLines;
    std::vector<ParamCopy> Registered;
    std::map<int32_t, uint8_t> Enabled;
    int Modal = 0;

    // Project data, guarded by RecordMutex: chunks saved by HOST_SAVE_DATA, and those
    // HOST_LOAD_DATA hands out.
    std::vector<std::vector<uint8_t>> Saved;
    std::vector<std::vector<uint8_t>> ToLoad;
    size_t NextLoad = 0;
    std::vector<HeldValue> Held;
};

// Byte helpers for tests that look at the raw effect object. The offsets of the 32-bit host
// hold on win32 only; natively take them from offsetof(KaEffect, ...).
inline uint32_t EffectWord(const KaEffect* effect, size_t offset)
{
    uint32_t word;
    std::memcpy(&word, reinterpret_cast<const uint8_t*>(effect) + offset, sizeof word);
    return word;
}
inline uint8_t EffectByte(const KaEffect* effect, size_t offset)
{
    return reinterpret_cast<const uint8_t*>(effect)[offset];
}

} // namespace refhost
