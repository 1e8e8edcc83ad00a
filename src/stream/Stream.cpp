// Opening, closing and positioning the stream.

#include <new>

#include "host/PlugIn.h"
#include "platform/Path.h"
#include "stream/Checked.h"

namespace {

// The stdio buffer the open file reads through. Large enough that a block of most shapes is one
// refill of it, small enough to stay in the cache next to the block buffer.
constexpr size_t kStreamBufferBytes = 64 * 1024;

// Sizes and positions of the stream are 32-bit signed values: a file of 2 GiB or more, or a
// block buffer that large, is refused rather than misread.
constexpr int64_t kLargestFileBytes = INT32_MAX;
constexpr uint64_t kLargestBlockBytes = INT32_MAX;

using Origin = platform::FileStream::Origin;

} // namespace

// Host thread with the lock held, or Start/PinFormatChanged (no block runs then).
void PlugIn::OpenStream()
{
    // Opening twice (a second Start without Stop) must not lose the first file and buffers.
    CloseStream();

    EndOfFile = 0;
    Streaming = 0;
    FileBytes = 1;
    LastPercent = 0;
    LengthFrames = 0;

    if (GetOutputCount() <= 1)
        return;
    const int32_t blockLength = HostPinFormat().Count;
    if (blockLength <= 0)
        return;
    if (FilePath[0] == '\0')
        return;

    const FileProbe probe = ProbeFile(FilePath, &WavFormat);
    Type = probe.Type;
    SampleBytes = probe.SampleBytes;
    StartData = probe.DataStart;
    NumChannel = probe.Channels;
    if (!IsFileType(Type))
        return;

    const char* extension = platform::PathExtension(FilePath);
    if (!FileTypeAcceptsExtension(Type, extension))
        return;
    if (Type == Wave16 && SampleBytes != 2)
        return;

    StreamBuffer = new (std::nothrow) char[kStreamBufferBytes];
    if (!StreamBuffer)
        return;
    StreamBufferBytes = kStreamBufferBytes;

    uint32_t channels = 0;
    int64_t fileBytes = -1;
    if (IsRawFileType(Type)) {
        if (!RawFile.Open(FilePath))
            return;
        // Before anything reads or seeks, or the C library allocates a buffer of its own.
        if (!RawFile.SetBuffer(StreamBuffer, StreamBufferBytes))
            return;
        if (SampleBytes <= 0 || NumChannel <= 0)
            return;
        channels = uint32_t(NumChannel);
        fileBytes = RawFile.Length();
    } else {
        if (Wav.Open(FilePath, WavFormat, StreamBuffer, StreamBufferBytes) != 0 || !Wav.IsOpen)
            return;
        if (WavFormat.Channels == 0)
            return;
        // The header is read twice; a file rewritten in between could disagree with its probe.
        if (int32_t(WavFormat.Channels) != NumChannel)
            return;
        channels = WavFormat.Channels;
        fileBytes = Wav.File.Length();
    }
    if (fileBytes < 0 || fileBytes > kLargestFileBytes)
        return;

    uint64_t frameBytes = 0, blockBytes = 0;
    if (!CheckedMul(uint64_t(channels), uint64_t(SampleBytes), frameBytes)
        || !CheckedMul(frameBytes, uint64_t(blockLength), blockBytes) || blockBytes > kLargestBlockBytes)
        return;
    ReadBuffer = new (std::nothrow) uint8_t[size_t(blockBytes)];
    if (!ReadBuffer)
        return;
    ReadBufferBytes = size_t(blockBytes);

    FileBytes = int32_t(fileBytes);
    if (IsRawFileType(Type))
        LengthFrames = int32_t(uint64_t(fileBytes) / frameBytes);
    else
        LengthFrames = int32_t(WavFormat.DataSize / uint32_t(frameBytes));
    Streaming = 1;
    Dialog.Post(WM_SET_PROGRESS, 0, 0);
}

// Same threads as OpenStream. Leaves Streaming and the length figures as they are.
void PlugIn::CloseStream()
{
    RawFile.Close();
    Wav.Close();
    delete[] ReadBuffer;
    ReadBuffer = nullptr;
    ReadBufferBytes = 0;
    // Only once no file reads through it any more.
    delete[] StreamBuffer;
    StreamBuffer = nullptr;
    StreamBufferBytes = 0;
}

// Caller holds the host's lock. A negative percentage aims before the start: nothing moves.
void PlugIn::SeekStreamToPercent(int32_t percent)
{
    if (!Streaming)
        return;
    // |percent| / 100 times a 32-bit length, times a frame no larger than the file allows:
    // every product below stays far inside 64 bits.
    const int64_t frame = int64_t(double(percent) / 100.0 * double(LengthFrames));
    if (IsRawFileType(Type)) {
        const int64_t offset = frame * int64_t(NumChannel) * int64_t(RawSampleBytes(Type));
        if (RawFile.IsOpen() && offset >= 0)
            RawFile.Seek(offset, Origin::Begin);
    } else if (Type == Wave16) {
        const int64_t offset = int64_t(WavFormat.DataOffset) + frame * int64_t(WavFormat.Channels) * 2;
        if (Wav.File.IsOpen())
            Wav.SeekTo(offset);
    }
}

// Parameter 9. A host thread, outside any block: the lock keeps the move apart from Process.
void PlugIn::SeekToPercent(int32_t percent)
{
    if (percent > 100)
        percent = 99;
    Lock();
    SeekStreamToPercent(percent);
    Unlock();
    Dialog.PositionBar.SetPos(percent);
    ParamChanged(9);
}

namespace {

// Bytes of one second of a WAV stream, of one block of every channel pin of a raw one; 0 when
// there is no such unit (or it does not fit, which no real stream reaches).
int64_t Product(int64_t a, int64_t b, int64_t c)
{
    int64_t ab = 0, abc = 0;
    if (!CheckedMul(a, b, ab) || !CheckedMul(ab, c, abc))
        return 0;
    return abc;
}

} // namespace

// Parameter 4, read. A host thread; takes the lock.
int32_t PlugIn::GetBlockPosition()
{
    Lock();
    int64_t result = 0;
    if (Type == Wave16) {
        const int64_t unit = Product(Wav.Info.BitsPerSample / 8, Wav.Info.Channels, Wav.Info.SampleRate);
        if (Wav.File.IsOpen() && unit > 0)
            result = (Wav.Position() - int64_t(Wav.Info.DataOffset)) / unit;
    } else {
        const int64_t block = CallHost(HOST_GET_BLOCK_LENGTH, 1, 1);
        const int64_t unit = Product(int64_t(GetOutputCount()) - 1, block, RawSampleBytes(Type));
        if (RawFile.IsOpen() && unit > 0)
            result = RawFile.Tell() / unit;
    }
    Unlock();
    return int32_t(result);
}

// Parameter 4, write. A host thread; takes the lock. A target past the end leaves the position.
void PlugIn::SetBlockPosition(int32_t index)
{
    Lock();
    if (index >= 0) {
        if (Type == Wave16) {
            const int64_t unit = Product(Wav.Info.BitsPerSample / 8, Wav.Info.Channels, Wav.Info.SampleRate);
            int64_t into = 0;
            if (Wav.File.IsOpen() && unit > 0 && CheckedMul(unit, int64_t(index), into)
                && into < int64_t(Wav.Info.DataSize))
                Wav.SeekTo(int64_t(Wav.Info.DataOffset) + into);
        } else {
            const int64_t block = CallHost(HOST_GET_BLOCK_LENGTH, 1, 1);
            const int64_t unit = Product(int64_t(GetOutputCount()) - 1, block, RawSampleBytes(Type));
            // The size measured at opening: measuring again would seek, and so clear the file's
            // end-of-file state even when nothing moves.
            int64_t target = 0;
            if (RawFile.IsOpen() && unit > 0 && CheckedMul(unit, int64_t(index), target)
                && target <= int64_t(FileBytes))
                RawFile.Seek(target, Origin::Begin);
        }
    }
    Unlock();
}
