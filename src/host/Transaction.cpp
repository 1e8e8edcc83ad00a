// The one routine every change runs through, and the table of what each origin does.

#include <cstring>
#include <memory>
#include <string>

#include "host/Change.h"
#include "host/PlugIn.h"
#include "params/BoundedText.h"
#include "params/ParamRecords.h"
#include "platform/Path.h"
#include "stream/ReadAhead.h"

namespace {

constexpr const char kNewFileLog[] = "New FileName = %s";
constexpr const char kChangedFileLog[] = "File Changed. [New FileName = %s] ";

#define NONE {kNoId}

// One row per origin, in the order of ChangeOrigin.
using O = ChangeOrigin;
using T = FileTexts;
using S = StreamStep;
using V = ValueStep;
constexpr ChangeOriginRow kChangeOrigins[] = {
    // origin              lock   ends   texts         log in lock  log after        stream                     sets           empty  adjust notify shown  in lock                                                          after
    {O::LoadButton,        true,  true,  T::PathSplit, kNewFileLog, nullptr,         S::OpenIfRunning,          V::None,       false, false, false, false, NONE, {ParamId::FileName, ParamId::WorkingDir, ParamId::Status, kNoId}},
    {O::LoadRefused,       true,  true,  T::Keep,      nullptr,     nullptr,         S::Keep,                   V::None,       false, false, false, false, NONE, NONE},
    {O::FileParameter,     true,  true,  T::Path,      nullptr,     kChangedFileLog, S::OpenIfRunning,          V::None,       true,  false, false, false, NONE, {ParamId::FileName, kNoId}},
    {O::FileRefused,       true,  true,  T::Keep,      nullptr,     kChangedFileLog, S::Keep,                   V::None,       false, false, false, false, NONE, {ParamId::FileName, kNoId}},
    {O::MissingFile,       true,  true,  T::Keep,      nullptr,     nullptr,         S::Close,                  V::None,       false, false, false, false, NONE, NONE},
    {O::TypeChoice,        true,  true,  T::Empty,     nullptr,     nullptr,         S::Close,                  V::None,       false, false, false, false, {ParamId::FileName, ParamId::WorkingDir, ParamId::Status, kNoId}, NONE},
    {O::ChannelChoice,     true,  false, T::Keep,      nullptr,     nullptr,         S::ReopenIfChannelsDiffer, V::None,       false, false, false, false, NONE, NONE},
    {O::PinsFromDialog,    true,  false, T::Keep,      nullptr,     nullptr,         S::ReopenIfRunning,        V::None,       false, true,  true,  true,  NONE, {ParamId::PinType, kNoId}},
    {O::PinsFromHost,      true,  false, T::Keep,      nullptr,     nullptr,         S::ReopenIfRunning,        V::None,       false, true,  false, false, NONE, {ParamId::PinType, kNoId}},
    {O::PinsFromParameter, true,  false, T::Keep,      nullptr,     nullptr,         S::Keep,                   V::None,       false, false, false, false, NONE, {ParamId::PinType, kNoId}},
    {O::Restore,           true,  false, T::Keep,      nullptr,     nullptr,         S::Keep,                   V::None,       true,  false, false, false, NONE, NONE},
    {O::Start,             true,  false, T::Keep,      nullptr,     nullptr,         S::Open,                   V::None,       false, false, false, false, NONE, NONE},
    {O::Stop,              true,  false, T::Keep,      nullptr,     nullptr,         S::Close,                  V::None,       false, false, false, false, NONE, NONE},
    {O::Seek,              true,  false, T::Keep,      nullptr,     nullptr,         S::SeekToPercent,          V::None,       false, false, false, false, NONE, {ParamId::Position, kNoId}},
    {O::SeekFromDialog,    true,  false, T::Keep,      nullptr,     nullptr,         S::SeekToPercent,          V::None,       false, false, false, false, NONE, NONE},
    {O::BlockPosition,     true,  false, T::Keep,      nullptr,     nullptr,         S::SeekToBlock,            V::None,       false, false, false, false, NONE, NONE},
    {O::AdjustSwitch,      true,  false, T::Keep,      nullptr,     nullptr,         S::Keep,                   V::AdjustBits, false, false, false, false, NONE, {ParamId::Adjust, kNoId}},
    {O::AdjustParameter,   true,  false, T::Keep,      nullptr,     nullptr,         S::Keep,                   V::AdjustBits, false, true,  false, false, NONE, {ParamId::Adjust, kNoId}},
    {O::MeterSwitch,       true,  false, T::Keep,      nullptr,     nullptr,         S::Keep,                   V::MeterOn,    false, false, false, false, NONE, NONE},
    {O::LoopSwitch,        false, false, T::Keep,      nullptr,     nullptr,         S::Keep,                   V::Loop,       false, false, false, false, NONE, {ParamId::Loop, kNoId}},
    {O::LoopParameter,     false, false, T::Keep,      nullptr,     nullptr,         S::Keep,                   V::Loop,       false, false, false, false, NONE, {ParamId::Loop, kNoId}},
};

#undef NONE

static_assert(sizeof kChangeOrigins / sizeof kChangeOrigins[0] == size_t(ChangeOrigin::Count),
              "one row per origin");

constexpr bool RowsInOrder()
{
    for (size_t i = 0; i < size_t(ChangeOrigin::Count); ++i)
        if (kChangeOrigins[i].Origin != ChangeOrigin(i))
            return false;
    return true;
}
static_assert(RowsInOrder(), "the rows follow the order of ChangeOrigin");

} // namespace

// What the prepare step made, handed to the commit and freed after the unlock.
struct PreparedChange {
    PreparedStream Opening;
    bool HasOpening = false;
    std::string OpeningPath;     // the path the opening is of
    int32_t OpeningType = -1;    // the type and channel count of record it was probed under
    int32_t OpeningChannels = 0;
    int32_t OpeningFrames = 0;   // the block length it was prepared for
    std::unique_ptr<PreparedBlockBuffer> Buffer;
    PreparedSeek Seek;
};

const ChangeOriginRow& OriginRow(ChangeOrigin origin)
{
    return kChangeOrigins[size_t(origin)];
}

// Any thread, without the lock: the opening of `path` as the stream would open it now, for
// `blockFrames` frames a block. Opens nothing when the opening cannot succeed.
static void PrepareOpeningOf(PlugIn& self, PreparedChange& prepared, const char* path, const FileProbe& probe,
                             int32_t blockFrames)
{
    prepared.HasOpening = true;
    prepared.OpeningPath = path ? path : "";
    prepared.OpeningType = self.SelType;
    prepared.OpeningChannels = self.SelChannels;
    prepared.OpeningFrames = blockFrames;
    if (blockFrames <= 0 || !path || !path[0])
        return;
    prepared.Opening = self.Stream.Prepare(path, probe, blockFrames);
}

// The block length the pins will have once `change` has set them: pin 0's Count, or the dialog's
// while the status pin is alone.
static int32_t BlockFramesAfter(PlugIn& self, const Change& change)
{
    if (change.PinFormats)
        return change.PinFormats->Count;
    return self.GetOutputCount() > 1 ? self.HostPinFormat().Count : change.DialogFormat.Count;
}

// The lock is held. Takes the open stream out and hands it back, to be freed after the unlock: the
// files close and the buffers go there, never under the lock. Streaming and the shape stay.
std::shared_ptr<StreamFiles> PlugIn::CloseStream()
{
    return Stream.TakeOut();
}

// The lock is held, the stream closed. Opens the stream of record here, disk work and all: only
// for an opening prepared for what has changed since (a change that raced another one, or a host
// that did not take the pins it was given).
void PlugIn::OpenStream()
{
    EndOfFile = 0;
    Streaming = 0;
    LastPercent = 0;
    char path[kPathBufferSize];
    CopyFilePath(path, sizeof path);
    const int32_t blockFrames = GetOutputCount() > 1 ? HostPinFormat().Count : 0;
    if (blockFrames <= 0 || path[0] == '\0')
        return;
    Stream.Install(Stream.Prepare(path, ProbeFile(path, nullptr), blockFrames));
    if (Stream.HoldsBuffers()) {
        Streaming = 1;
        Dialog.Post(WM_SET_PROGRESS, 0, 0);
    }
}

// The lock is held. The stream of record opened from what was prepared when it still is what the
// opening would be now, else by OpenStream. Hands back what was open before.
std::shared_ptr<StreamFiles> PlugIn::InstallOpening(PreparedChange& prepared)
{
    char path[kPathBufferSize];
    CopyFilePath(path, sizeof path);
    const int32_t blockFrames = GetOutputCount() > 1 ? HostPinFormat().Count : 0;
    const bool current = prepared.HasOpening && blockFrames > 0 && path[0] != '\0' && prepared.OpeningPath == path
                      && prepared.OpeningType == SelType && prepared.OpeningChannels == SelChannels
                      && prepared.OpeningFrames == blockFrames;
    prepared.HasOpening = false;
    std::shared_ptr<StreamFiles> old = CloseStream();
    if (!current) {
        OpenStream();
        return old;
    }
    EndOfFile = 0;
    Streaming = 0;
    LastPercent = 0;
    Stream.Install(std::move(prepared.Opening));
    if (Stream.HoldsBuffers()) {
        Streaming = 1;
        Dialog.Post(WM_SET_PROGRESS, 0, 0);
    }
    return old;
}

// The lock is held. A running stream whose pins changed: the open file and what was read stay,
// the new block buffer is swapped in and playing starts again from the start of the data, which
// is in memory. Without an open file, or with a buffer that does not fit the pins, the stream is
// opened as Start opens it.
std::shared_ptr<StreamFiles> PlugIn::ReopenForPins(PreparedChange& prepared)
{
    const int32_t blockFrames = GetOutputCount() > 1 ? HostPinFormat().Count : 0;
    if (prepared.Buffer && prepared.Buffer->BlockFrames == blockFrames && Stream.HoldsBuffers()
        && Stream.InstallBlockBuffer(*prepared.Buffer)) {
        EndOfFile = 0;
        LastPercent = 0;
        Stream.Restart(false); // the readers are woken after the unlock
        Streaming = 1;
        Dialog.Post(WM_SET_PROGRESS, 0, 0);
        return nullptr;
    }
    return InstallOpening(prepared);
}

// Any thread but the processing thread, without the lock.
ChangeResult PlugIn::Transact(const Change& change, const std::function<void(const ChangeResult&)>& show)
{
    const ChangeOriginRow& row = OriginRow(change.Origin);
    ChangeResult result;

    // ---- Prepare: the disk work, on this thread, while blocks go on ----
    PreparedChange prepared;
    switch (row.Stream) {
    case StreamStep::OpenIfRunning:
        PrepareOpeningOf(*this, prepared, change.Path, change.Probe, BlockFramesAfter(*this, change));
        break;
    case StreamStep::Open: {
        char path[kPathBufferSize];
        CopyFilePath(path, sizeof path);
        const int32_t blockFrames = GetOutputCount() > 1 ? HostPinFormat().Count : 0;
        PrepareOpeningOf(*this, prepared, path, ProbeFile(path, nullptr), blockFrames);
        break;
    }
    case StreamStep::ReopenIfRunning:
        if (change.PinFormats) {
            prepared.Buffer = Stream.PrepareBlockBuffer(change.PinFormats->Count);
            if (!prepared.Buffer) {
                char path[kPathBufferSize];
                CopyFilePath(path, sizeof path);
                PrepareOpeningOf(*this, prepared, path, ProbeFile(path, nullptr), change.PinFormats->Count);
            }
        }
        break;
    case StreamStep::ReopenIfChannelsDiffer:
        if (change.Channels != Stream.ShapeNow().Channels) {
            char path[kPathBufferSize];
            CopyFilePath(path, sizeof path);
            PrepareOpeningOf(*this, prepared, path, ProbeFile(path, nullptr, SelType, change.Channels),
                             BlockFramesAfter(*this, change));
        }
        break;
    case StreamStep::SeekToPercent:
        if (Streaming)
            prepared.Seek = Stream.PrepareSeekToOffset(PercentTarget(Stream.ShapeNow(), Stream.HeaderNow(), change.Value));
        break;
    case StreamStep::SeekToBlock:
        if (change.Value >= 0)
            prepared.Seek = Stream.PrepareSeekToOffset(BlockTarget(Stream.ShapeNow(), Stream.HeaderNow(), change.Value));
        break;
    default:
        break;
    }

    // ---- Commit: swaps and the host's pin calls, under the lock ----
    std::shared_ptr<StreamFiles> old;
    if (row.TakesLock)
        Lock();
    switch (row.Sets) {
    case ValueStep::AdjustBits:
        AdjustBits = uint8_t(change.Value);
        break;
    case ValueStep::MeterOn:
        MeterOn.store(change.Value, std::memory_order_relaxed);
        for (double& level : Levels)
            level = -LevelRef;
        break;
    case ValueStep::Loop:
        Loop = uint8_t(change.Value);
        break;
    default:
        break;
    }
    if (row.EndsPlayback)
        Streaming = 0;
    if (change.Origin == ChangeOrigin::Start)
        LevelRef = change.LevelRef;
    if (row.Texts == FileTexts::Empty) {
        std::lock_guard<std::mutex> texts(TextLock);
        FilePath[0] = 0;
        FileName[0] = 0;
        WorkingDir[0] = 0;
    }
    if (row.Stream == StreamStep::Close)
        old = CloseStream();
    for (const int32_t id : row.NotifyInLock) {
        if (id == kNoId)
            break;
        ParamChanged(id);
    }
    bool reopenForChannels = false;
    if (row.Stream == StreamStep::ReopenIfChannelsDiffer)
        reopenForChannels = change.Channels != Stream.Shape().Channels && CallHost(HOST_IS_RUNNING) != 0;
    if (change.Channels > 0)
        MatchChannelPins(change.Channels, change.DialogFormat, row.EmptyDialogFormatAddsNone);
    if (change.PinFormats) {
        PinFormat record = *change.PinFormats;
        const int32_t channelPins = GetOutputCount() - 1;
        for (int32_t pin = 0; pin < channelPins; ++pin)
            CallHost(HOST_SET_PIN_FORMAT, pin, intptr_t(&record));
    }
    if (row.Texts == FileTexts::Path || row.Texts == FileTexts::PathSplit)
        SetFileTexts(change.Path, row.Texts == FileTexts::PathSplit);
    if (row.LogInLock)
        LogToHost(row.LogInLock, change.Path);
    switch (row.Stream) {
    case StreamStep::OpenIfRunning:
        if (CallHost(HOST_IS_RUNNING) != 0)
            old = InstallOpening(prepared);
        break;
    case StreamStep::Open:
        old = InstallOpening(prepared);
        break;
    case StreamStep::ReopenIfRunning:
        if (CallHost(HOST_IS_RUNNING) != 0)
            old = ReopenForPins(prepared);
        break;
    case StreamStep::ReopenIfChannelsDiffer:
        if (reopenForChannels) {
            old = InstallOpening(prepared);
        }
        break;
    case StreamStep::SeekToPercent:
        // Only while a stream plays; a seek prepared for a stream replaced meanwhile moves from
        // the shape as it is now.
        if (Streaming && !Stream.InstallSeek(prepared.Seek, false))
            Stream.SeekTo(PercentTarget(Stream.Shape(), Stream.WavHeader(), change.Value), false);
        break;
    case StreamStep::SeekToBlock:
        if (change.Value >= 0) {
            const int64_t target = BlockTarget(Stream.Shape(), Stream.WavHeader(), change.Value);
            if (prepared.Seek.Offset != target || !Stream.InstallSeek(prepared.Seek, false))
                Stream.SeekTo(target, false);
        }
        break;
    default:
        break;
    }
    if (row.AdjustRule) {
        result.AdjustAvailable = AdjustAvailableNow(change.DialogFormat);
        if (!result.AdjustAvailable)
            AdjustBits = 0;
        if (row.AdjustShownInLock)
            Dialog.ShowAdjustAvailability(result.AdjustAvailable);
    }
    if (change.Origin == ChangeOrigin::PinsFromHost)
        result.PinsNow = HostPinFormat();
    if (row.TakesLock)
        Unlock();

    // ---- After the unlock: the readers hear of a move, what was replaced goes, the dialog shows,
    // the host hears ----
    // A wake is a system call and may hand this thread's core to a reader: never while the lock is
    // held. A move that it did not reach in time is seen at the readers' next look.
    if (row.Stream == StreamStep::SeekToPercent || row.Stream == StreamStep::SeekToBlock
        || row.Stream == StreamStep::ReopenIfRunning)
        ReadAhead::WakeReaders();
    old.reset();
    prepared = PreparedChange{};
    if (row.AdjustRule && !row.AdjustShownInLock)
        Dialog.ShowAdjustAvailability(result.AdjustAvailable);
    if (show)
        show(result);
    if (row.AdjustNotifies && !result.AdjustAvailable)
        ParamChanged(ParamId::Adjust);
    for (const int32_t id : row.NotifyAfter) {
        if (id == kNoId)
            break;
        ParamChanged(id);
    }
    if (row.LogAfter)
        LogToHost(row.LogAfter, change.Path);
    return result;
}

// The lock is held. FilePath = `path`; `split`: WorkingDir and FileName from it too.
void PlugIn::SetFileTexts(const char* path, bool split)
{
    std::lock_guard<std::mutex> texts(TextLock);
    CopyText(FilePath, sizeof FilePath, path, kPathBufferSize);
    if (!split)
        return;
    char drive[platform::kPathComponentSize] = {};
    char dir[platform::kPathComponentSize] = {};
    char name[platform::kPathComponentSize] = {};
    char ext[platform::kPathComponentSize] = {};
    // A chosen path of at most 257 characters always splits; nothing cut is ever stored.
    if (platform::SplitPath(path, drive, dir, name, ext)) {
        JoinText(WorkingDir, sizeof WorkingDir, drive, dir);
        JoinText(FileName, sizeof FileName, name, ext);
    }
}
