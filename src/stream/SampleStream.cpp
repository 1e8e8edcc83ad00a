// The open stream: opening against its probe, the block reads with their end-of-file rules, and
// positioning.

#include "stream/SampleStream.h"

#include <cstdint>
#include <cstring>
#include <new>

#include "platform/Path.h"
#include "stream/Checked.h"
#include "stream/FileType.h"
#include "stream/StreamBuffer.h"

namespace {

// Sizes and positions of the file are 64-bit; a block buffer of 2 GiB or more is refused rather
// than misread.
constexpr uint64_t kLargestBlockBytes = INT32_MAX;

using Origin = platform::FileStream::Origin;

// Where the stdio buffer starts within its allocation. Each block is copied from that buffer into
// the block buffer; when the block buffer lies just beyond the copy's source modulo 4 KiB, the
// processor takes every load of the copy for one that may depend on the stores just made, and
// the copy runs several times slower. Half a page of distance keeps the two apart for every
// block length that is a multiple of 4 KiB in bytes (the file position advances by whole blocks
// from the data offset).
constexpr size_t kPage = 4096;
size_t StdioBufferShift(const void* stdioAllocation, const void* blockBuffer, int32_t dataOffset)
{
    const uintptr_t apart = uintptr_t(blockBuffer) - uintptr_t(stdioAllocation) - uintptr_t(dataOffset);
    return size_t((apart - kPage / 2) % kPage);
}

} // namespace

namespace {
std::atomic<int> StreamFilesAlive{0};
} // namespace

StreamFiles::StreamFiles()
{
    StreamFilesAlive.fetch_add(1, std::memory_order_relaxed);
}

int StreamFiles::Alive()
{
    return StreamFilesAlive.load(std::memory_order_relaxed);
}

StreamFiles::~StreamFiles()
{
    StreamFilesAlive.fetch_sub(1, std::memory_order_relaxed);
    // The files let go of the read-ahead as they close; its reader may still be reading into its
    // ring, which it then frees itself.
    RawFile.Close();
    Wav.Close();
    Ahead.Stop();
    delete[] ReadBuffer;
    // Only once no file reads through it any more.
    delete[] StreamBuffer;
}

namespace {

// The checks of an opening, in order; false at the first that fails. `shape` holds the probe's
// figures and receives the length figures of an opening that succeeds.
bool OpenChecked(StreamFiles& files, StreamShape& shape, WavInfo& header, const char* path, int32_t blockFrames,
                 bool readAhead)
{
    if (!path || !path[0] || blockFrames <= 0 || !IsFileType(shape.Type))
        return false;
    if (!FileTypeAcceptsExtension(shape.Type, platform::PathExtension(path)))
        return false;
    if (shape.Type == Wave16 && shape.SampleBytes != 2)
        return false;

    const bool raw = IsRawFileType(shape.Type);
    if (raw && !files.RawFile.Open(path))
        return false;

    // The block buffer, sized from the probe's shape (the WAV header read again below must agree).
    uint64_t frameBytes = 0, blockBytes = 0;
    if (shape.Channels <= 0 || shape.SampleBytes <= 0
        || !CheckedMul(uint64_t(shape.Channels), uint64_t(shape.SampleBytes), frameBytes)
        || !CheckedMul(frameBytes, uint64_t(blockFrames), blockBytes) || blockBytes > kLargestBlockBytes)
        return false;
    files.ReadBuffer = new (std::nothrow) uint8_t[size_t(blockBytes)];
    if (!files.ReadBuffer)
        return false;
    files.ReadBufferBytes = size_t(blockBytes);

    files.StreamBufferBytes = kPage + kStreamBufferBytes;
    files.StreamBuffer = new (std::nothrow) char[files.StreamBufferBytes];
    if (!files.StreamBuffer) {
        files.StreamBufferBytes = 0;
        return false;
    }
    char* stdioBuffer = files.StreamBuffer + StdioBufferShift(files.StreamBuffer, files.ReadBuffer, shape.StartData);

    int64_t fileBytes = -1;
    if (raw) {
        // Before anything reads or seeks, or the C library allocates a buffer of its own.
        if (!files.RawFile.SetBuffer(stdioBuffer, kStreamBufferBytes))
            return false;
        fileBytes = files.RawFile.Length();
    } else {
        WavInfo read;
        if (files.Wav.Open(path, read, stdioBuffer, kStreamBufferBytes) != 0 || !files.Wav.IsOpen)
            return false;
        header = files.Wav.Info;
        // The header is read twice; a file rewritten in between could disagree with its probe.
        if (read.Channels == 0 || int32_t(read.Channels) != shape.Channels)
            return false;
        fileBytes = files.Wav.File.Length();
    }
    if (fileBytes < 0)
        return false;

    shape.FileBytes = fileBytes;
    shape.BlockFrames = blockFrames;
    if (raw)
        shape.LengthFrames = int64_t(uint64_t(fileBytes) / frameBytes);
    else
        shape.LengthFrames = int64_t(files.Wav.Info.DataSize / frameBytes);

    // Reading ahead. Without the memory for it the stream still plays, reading the file itself.
    platform::FileStream& file = raw ? files.RawFile : files.Wav.File;
    const int64_t dataStart = raw ? 0 : int64_t(files.Wav.Info.DataOffset);
    if (readAhead && files.Ahead.Start(file, dataStart, fileBytes, file.Tell()))
        file.SetSource(&files.Ahead);
    return true;
}

} // namespace

SampleStream::~SampleStream()
{
    Close();
}

PreparedStream SampleStream::Prepare(const char* path, const FileProbe& probe, int32_t blockFrames) const
{
    PreparedStream prepared;
    prepared.Shape.Type = probe.Type;
    prepared.Shape.SampleBytes = probe.SampleBytes;
    prepared.Shape.StartData = probe.DataStart;
    prepared.Shape.Channels = probe.Channels;
    std::shared_ptr<StreamFiles> files;
    try {
        files = std::make_shared<StreamFiles>();
    } catch (const std::bad_alloc&) {
        return prepared;
    }
    StreamShape shape = prepared.Shape;
    WavInfo header;
    if (!OpenChecked(*files, shape, header, path, blockFrames, ReadAheadWanted)) {
        // The header of a WAV file the reader read is kept for the record even when the opening
        // failed on a later check; the length figures are set only by an opening that succeeds.
        return prepared;
    }
    prepared.Shape = shape;
    prepared.Files = std::move(files);
    return prepared;
}

std::shared_ptr<StreamFiles> SampleStream::Install(PreparedStream&& prepared)
{
    std::shared_ptr<StreamFiles> old;
    std::lock_guard<std::mutex> hold(FilesLock);
    old = std::move(Files);
    Files = std::move(prepared.Files);
    Current = prepared.Shape;
    if (Files && Files->Wav.IsOpen)
        Header = Files->Wav.Info;
    CountFitFrames();
    return old;
}

std::shared_ptr<StreamFiles> SampleStream::TakeOut()
{
    std::lock_guard<std::mutex> hold(FilesLock);
    FitFrames = 0;
    return std::move(Files);
}

bool SampleStream::Open(const char* path, const FileProbe& probe, int32_t blockFrames)
{
    // What was open goes first, so that two openings are never held at once.
    Close();
    PreparedStream prepared = Prepare(path, probe, blockFrames);
    const bool opened = prepared.Opened();
    Install(std::move(prepared));
    return opened;
}

StreamShape SampleStream::ShapeNow() const
{
    std::lock_guard<std::mutex> hold(FilesLock);
    return Current;
}

std::shared_ptr<StreamFiles> SampleStream::FilesNow() const
{
    std::lock_guard<std::mutex> hold(FilesLock);
    return Files;
}

void SampleStream::CountFitFrames()
{
    const uint64_t frameBytes = uint64_t(uint32_t(Current.Channels)) * uint64_t(uint32_t(Current.SampleBytes));
    if (!Files || !Files->ReadBuffer)
        FitFrames = 0;
    else
        FitFrames = frameBytes > 0 ? int64_t(Files->ReadBufferBytes / frameBytes) : INT64_MAX;
}

int64_t SampleStream::Position() const
{
    if (!Files)
        return -1;
    if (Files->RawFile.IsOpen())
        return Files->RawFile.Tell();
    if (Files->Wav.File.IsOpen())
        return Files->Wav.Position();
    return -1;
}

// Processing thread. One read per block; whatever part of the block lies beyond the end of the
// file is silence, never what the previous block left behind. The block that meets the end is
// silent; with Loop the file starts again in the next.
const uint8_t* SampleStream::ReadRawBlock(int32_t frames, bool loop, bool& metEnd)
{
    StreamFiles& files = *Files;
    platform::FileStream& file = files.RawFile;
    uint8_t* const block = files.ReadBuffer;
    const size_t samples = size_t(Current.Channels) * size_t(frames);
    const size_t blockBytes = samples * size_t(Current.SampleBytes);
    if (file.AtEnd()) {
        if (loop)
            file.Seek(0, Origin::Begin);
        std::memset(block, 0, blockBytes);
        metEnd = true;
        return block;
    }
    metEnd = false;
    if (const uint8_t* taken = file.TakeBuffered(blockBytes))
        return taken;
    const uint32_t before = file.UncachedReads();
    const size_t got = file.Read(block, size_t(Current.SampleBytes), samples);
    if (const uint32_t made = file.UncachedReads() - before)
        FileReadsInBlocks.fetch_add(made, std::memory_order_relaxed);
    const size_t gotBytes = got * size_t(Current.SampleBytes);
    if (gotBytes < blockBytes)
        std::memset(block + gotBytes, 0, blockBytes - gotBytes);
    return block;
}

// Processing thread. One read per block, two when the block runs into the end and loops.
const uint8_t* SampleStream::ReadWavBlock(int32_t frames, bool loop, bool& metEnd)
{
    StreamFiles& files = *Files;
    WavClass& wav = files.Wav;
    uint8_t* const block = files.ReadBuffer;
    const uint32_t channels = wav.Info.Channels;
    const size_t frameBytes = size_t(channels) * 2;
    const size_t blockBytes = frameBytes * size_t(frames);
    if (const uint8_t* taken = wav.TakeBlock(uint32_t(channels * uint32_t(frames)))) {
        metEnd = false;
        return taken;
    }
    const uint8_t* delivered = block;
    const uint32_t before = wav.File.UncachedReads();
    const int got = wav.ReadBlock(block, uint32_t(channels * uint32_t(frames)));
    size_t filled = size_t(got);
    metEnd = wav.AtEnd();
    if (metEnd) {
        if (loop) {
            wav.Rewind();
            // A file longer than one block completes this block from the start of the data. The
            // completion starts at a whole frame, so channels stay on their pins and the block
            // never grows beyond its frames.
            const uint64_t dataFrames = wav.Info.DataSize / (uint64_t(channels) * uint64_t(wav.BytesPerSample));
            if (dataFrames > uint64_t(frames)) {
                const size_t framesGot = size_t(got) / frameBytes;
                // A pass that ended on a block's edge starts the next block whole at the start of
                // the data, which the read-ahead holds from the opening: that block needs no copy.
                const uint8_t* taken = framesGot == 0 ? wav.TakeBlock(uint32_t(channels * uint32_t(frames))) : nullptr;
                if (taken) {
                    delivered = taken;
                    filled = blockBytes;
                } else {
                    const size_t framesLeft = size_t(frames) - framesGot;
                    filled = framesGot * frameBytes;
                    filled += size_t(wav.ReadBlock(block + filled, uint32_t(framesLeft * channels)));
                }
            }
        } else {
            // Without Loop the file's last, partial block is dropped.
            filled = 0;
        }
    }
    if (const uint32_t made = wav.File.UncachedReads() - before)
        FileReadsInBlocks.fetch_add(made, std::memory_order_relaxed);
    if (filled < blockBytes)
        std::memset(block + filled, 0, blockBytes - filled);
    return delivered;
}

// Before the first frame is never a place to play from: in a WAV file it would land in the header
// and play it as samples, off the frame grid. -1 also for a shape that names no file.
int64_t SampleStream::FrameOffset(const StreamShape& shape, const WavInfo& header, int64_t frame)
{
    if (frame < 0)
        return -1;
    // The frame may come from a length the header claims (an RF64 size far beyond the file): an
    // offset past what 64 bits hold is nowhere to move to.
    int64_t into = 0;
    if (IsRawFileType(shape.Type))
        return CheckedMul(frame, int64_t(shape.Channels) * int64_t(RawSampleBytes(shape.Type)), into) ? into : -1;
    if (shape.Type == Wave16) {
        if (!CheckedMul(frame, int64_t(header.Channels) * 2, into) || into > INT64_MAX - int64_t(header.DataOffset))
            return -1;
        return int64_t(header.DataOffset) + into;
    }
    return -1;
}

WavInfo SampleStream::HeaderNow() const
{
    std::lock_guard<std::mutex> hold(FilesLock);
    return Header;
}

PreparedSeek SampleStream::PrepareSeekToFrame(int64_t frame) const
{
    StreamShape shape;
    WavInfo header;
    {
        std::lock_guard<std::mutex> hold(FilesLock);
        shape = Current;
        header = Header;
    }
    return PrepareSeekToOffset(FrameOffset(shape, header, frame));
}

PreparedSeek SampleStream::PrepareSeekToOffset(int64_t offset) const
{
    PreparedSeek prepared;
    const std::shared_ptr<StreamFiles> files = FilesNow();
    if (!files || offset < 0)
        return prepared;
    prepared.Of = files.get();
    prepared.Offset = offset;
    // The read that may take long, on this thread: the reader's handle, no lock.
    prepared.Landing = files->Ahead.ReadLanding(offset);
    return prepared;
}

bool SampleStream::SeekTo(int64_t offset, bool wakeReader)
{
    if (offset < 0)
        return false;
    return IsRawFileType(Current.Type) ? SeekRaw(offset, wakeReader) : SeekWav(offset, wakeReader);
}

bool SampleStream::InstallSeek(PreparedSeek& prepared, bool wakeReader)
{
    if (!Files || prepared.Of != Files.get() || prepared.Offset < 0)
        return false;
    // The landing first: the seek's move of the read-ahead then finds it.
    Files->Ahead.Land(prepared.Landing);
    return SeekTo(prepared.Offset, wakeReader);
}

void SampleStream::SeekToFrame(int64_t frame)
{
    SeekTo(FrameOffset(Current, Header, frame));
}

// A seek here comes from a host or dialog thread: the reader refills from the new position at
// once. (A looping block's rewind on the processing thread wakes nothing: the reader sees it at its
// next look, and the start of the data is in memory meanwhile.)
bool SampleStream::SeekRaw(int64_t offset, bool wakeReader)
{
    if (!Files)
        return false;
    const bool moved = Files->RawFile.IsOpen() && offset >= 0 && Files->RawFile.Seek(offset, Origin::Begin);
    if (moved && wakeReader)
        Files->Ahead.Wake();
    return moved;
}

bool SampleStream::SeekWav(int64_t offset, bool wakeReader)
{
    if (!Files)
        return false;
    const bool moved = Files->Wav.File.IsOpen() && Files->Wav.SeekTo(offset);
    if (moved && wakeReader)
        Files->Ahead.Wake();
    return moved;
}

void SampleStream::Restart(bool wakeReader)
{
    if (!Files)
        return;
    if (Files->RawFile.IsOpen())
        SeekRaw(0, wakeReader);
    else if (Files->Wav.IsOpen)
        SeekWav(int64_t(Files->Wav.Info.DataOffset), wakeReader);
}

std::unique_ptr<PreparedBlockBuffer> SampleStream::PrepareBlockBuffer(int32_t blockFrames) const
{
    std::shared_ptr<StreamFiles> files;
    StreamShape shape;
    {
        std::lock_guard<std::mutex> hold(FilesLock);
        files = Files;
        shape = Current;
    }
    uint64_t frameBytes = 0, blockBytes = 0;
    if (!files || blockFrames <= 0 || shape.Channels <= 0 || shape.SampleBytes <= 0
        || !CheckedMul(uint64_t(shape.Channels), uint64_t(shape.SampleBytes), frameBytes)
        || !CheckedMul(frameBytes, uint64_t(blockFrames), blockBytes) || blockBytes > kLargestBlockBytes)
        return nullptr;
    auto prepared = std::unique_ptr<PreparedBlockBuffer>(new (std::nothrow) PreparedBlockBuffer);
    if (!prepared)
        return nullptr;
    prepared->Buffer = new (std::nothrow) uint8_t[size_t(blockBytes)];
    if (!prepared->Buffer)
        return nullptr;
    prepared->Of = files.get();
    prepared->Bytes = size_t(blockBytes);
    prepared->BlockFrames = blockFrames;
    return prepared;
}

bool SampleStream::InstallBlockBuffer(PreparedBlockBuffer& prepared)
{
    if (!Files || prepared.Of != Files.get() || !prepared.Buffer)
        return false;
    std::swap(Files->ReadBuffer, prepared.Buffer);
    std::swap(Files->ReadBufferBytes, prepared.Bytes);
    std::lock_guard<std::mutex> hold(FilesLock);
    Current.BlockFrames = prepared.BlockFrames;
    CountFitFrames();
    return true;
}
