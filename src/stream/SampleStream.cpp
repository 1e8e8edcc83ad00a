// The open stream: opening against its probe, the block reads with their end-of-file rules, and
// positioning.

#include "stream/SampleStream.h"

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

SampleStream::~SampleStream()
{
    Close();
}

bool SampleStream::Open(const char* path, const FileProbe& probe, int32_t blockFrames)
{
    Close();
    // The length figures are set only by an opening that succeeds.
    Current = StreamShape{};
    Current.Type = probe.Type;
    Current.SampleBytes = probe.SampleBytes;
    Current.StartData = probe.DataStart;
    Current.Channels = probe.Channels;
    if (!OpenChecked(path, blockFrames)) {
        Close();
        return false;
    }
    return true;
}

// The checks of an opening, in order; false at the first that fails.
bool SampleStream::OpenChecked(const char* path, int32_t blockFrames)
{
    if (!path || !path[0] || blockFrames <= 0 || !IsFileType(Current.Type))
        return false;
    if (!FileTypeAcceptsExtension(Current.Type, platform::PathExtension(path)))
        return false;
    if (Current.Type == Wave16 && Current.SampleBytes != 2)
        return false;

    const bool raw = IsRawFileType(Current.Type);
    if (raw && !RawFile.Open(path))
        return false;

    // The block buffer, sized from the probe's shape (the WAV header read again below must agree).
    uint64_t frameBytes = 0, blockBytes = 0;
    if (Current.Channels <= 0 || Current.SampleBytes <= 0
        || !CheckedMul(uint64_t(Current.Channels), uint64_t(Current.SampleBytes), frameBytes)
        || !CheckedMul(frameBytes, uint64_t(blockFrames), blockBytes) || blockBytes > kLargestBlockBytes)
        return false;
    ReadBuffer = new (std::nothrow) uint8_t[size_t(blockBytes)];
    if (!ReadBuffer)
        return false;
    ReadBufferBytes = size_t(blockBytes);

    StreamBufferBytes = kPage + kStreamBufferBytes;
    StreamBuffer = new (std::nothrow) char[StreamBufferBytes];
    if (!StreamBuffer) {
        StreamBufferBytes = 0;
        return false;
    }
    char* stdioBuffer = StreamBuffer + StdioBufferShift(StreamBuffer, ReadBuffer, Current.StartData);

    int64_t fileBytes = -1;
    if (raw) {
        // Before anything reads or seeks, or the C library allocates a buffer of its own.
        if (!RawFile.SetBuffer(stdioBuffer, kStreamBufferBytes))
            return false;
        fileBytes = RawFile.Length();
    } else {
        WavInfo header;
        if (Wav.Open(path, header, stdioBuffer, kStreamBufferBytes) != 0 || !Wav.IsOpen)
            return false;
        // The header is read twice; a file rewritten in between could disagree with its probe.
        if (header.Channels == 0 || int32_t(header.Channels) != Current.Channels)
            return false;
        fileBytes = Wav.File.Length();
    }
    if (fileBytes < 0)
        return false;

    Current.FileBytes = fileBytes;
    Current.BlockFrames = blockFrames;
    if (raw)
        Current.LengthFrames = int64_t(uint64_t(fileBytes) / frameBytes);
    else
        Current.LengthFrames = int64_t(Wav.Info.DataSize / frameBytes);

    // Reading ahead. Without the memory for it the stream still plays, reading the file itself.
    platform::FileStream& file = raw ? RawFile : Wav.File;
    const int64_t dataStart = raw ? 0 : int64_t(Wav.Info.DataOffset);
    if (ReadAheadWanted && Ahead.Start(file, dataStart, fileBytes, file.Tell()))
        file.SetSource(&Ahead);
    return true;
}

void SampleStream::Close()
{
    // The files let go of the read-ahead as they close; its reader may still be reading into its
    // ring, which it then frees itself.
    RawFile.Close();
    Wav.Close();
    Ahead.Stop();
    delete[] ReadBuffer;
    ReadBuffer = nullptr;
    ReadBufferBytes = 0;
    // Only once no file reads through it any more.
    delete[] StreamBuffer;
    StreamBuffer = nullptr;
    StreamBufferBytes = 0;
}

bool SampleStream::BlockFits(int32_t frames) const
{
    uint64_t blockBytes = 0;
    return frames > 0 && ReadBuffer
        && CheckedMul(uint64_t(uint32_t(Current.Channels)) * uint64_t(uint32_t(Current.SampleBytes)),
                      uint64_t(frames), blockBytes)
        && blockBytes <= ReadBufferBytes;
}

int64_t SampleStream::Position() const
{
    if (RawFile.IsOpen())
        return RawFile.Tell();
    if (Wav.File.IsOpen())
        return Wav.Position();
    return -1;
}

// Processing thread. One read per block; whatever part of the block lies beyond the end of the
// file is silence, never what the previous block left behind. The block that meets the end is
// silent; with Loop the file starts again in the next.
const uint8_t* SampleStream::ReadRawBlock(int32_t frames, bool loop, bool& metEnd)
{
    const size_t samples = size_t(Current.Channels) * size_t(frames);
    const size_t blockBytes = samples * size_t(Current.SampleBytes);
    if (RawFile.AtEnd()) {
        if (loop)
            RawFile.Seek(0, Origin::Begin);
        std::memset(ReadBuffer, 0, blockBytes);
        metEnd = true;
        return ReadBuffer;
    }
    metEnd = false;
    if (const uint8_t* taken = RawFile.TakeBuffered(blockBytes))
        return taken;
    const size_t got = RawFile.Read(ReadBuffer, size_t(Current.SampleBytes), samples);
    const size_t gotBytes = got * size_t(Current.SampleBytes);
    if (gotBytes < blockBytes)
        std::memset(ReadBuffer + gotBytes, 0, blockBytes - gotBytes);
    return ReadBuffer;
}

// Processing thread. One read per block, two when the block runs into the end and loops.
const uint8_t* SampleStream::ReadWavBlock(int32_t frames, bool loop, bool& metEnd)
{
    const uint32_t channels = Wav.Info.Channels;
    const size_t frameBytes = size_t(channels) * 2;
    const size_t blockBytes = frameBytes * size_t(frames);
    if (const uint8_t* taken = Wav.TakeBlock(uint32_t(channels * uint32_t(frames)))) {
        metEnd = false;
        return taken;
    }
    const int got = Wav.ReadBlock(ReadBuffer, uint32_t(channels * uint32_t(frames)));
    size_t filled = size_t(got);
    metEnd = Wav.AtEnd();
    if (metEnd) {
        if (loop) {
            Wav.Rewind();
            // A file longer than one block completes this block from the start of the data. The
            // completion starts at a whole frame, so channels stay on their pins and the block
            // never grows beyond its frames.
            const uint64_t dataFrames = Wav.Info.DataSize / (uint64_t(channels) * uint64_t(Wav.BytesPerSample));
            if (dataFrames > uint64_t(frames)) {
                const size_t framesGot = size_t(got) / frameBytes;
                const size_t framesLeft = size_t(frames) - framesGot;
                filled = framesGot * frameBytes;
                filled += size_t(Wav.ReadBlock(ReadBuffer + filled, uint32_t(framesLeft * channels)));
            }
        } else {
            // Without Loop the file's last, partial block is dropped.
            filled = 0;
        }
    }
    if (filled < blockBytes)
        std::memset(ReadBuffer + filled, 0, blockBytes - filled);
    return ReadBuffer;
}

void SampleStream::SeekToFrame(int64_t frame)
{
    // Before the first frame is never a place to play from: in a WAV file it would land in the
    // header and play it as samples, off the frame grid.
    if (frame < 0)
        return;
    if (IsRawFileType(Current.Type)) {
        SeekRaw(frame * int64_t(Current.Channels) * int64_t(RawSampleBytes(Current.Type)));
    } else if (Current.Type == Wave16) {
        SeekWav(int64_t(Wav.Info.DataOffset) + frame * int64_t(Wav.Info.Channels) * 2);
    }
}

// A seek here comes from a host or dialog thread: the reader refills from the new position at
// once. (A looping block's rewind on the processing thread wakes nothing: the reader sees it at its
// next look, and the start of the data is in memory meanwhile.)
bool SampleStream::SeekRaw(int64_t offset)
{
    const bool moved = RawFile.IsOpen() && offset >= 0 && RawFile.Seek(offset, Origin::Begin);
    if (moved)
        Ahead.Wake();
    return moved;
}

bool SampleStream::SeekWav(int64_t offset)
{
    const bool moved = Wav.File.IsOpen() && Wav.SeekTo(offset);
    if (moved)
        Ahead.Wake();
    return moved;
}
