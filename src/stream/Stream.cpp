// Opening, closing and positioning the stream.

#include <new>

#include "host/PlugIn.h"
#include "platform/Path.h"
#include "stream/Checked.h"
#include "stream/StreamBuffer.h"

namespace {

// Sizes and positions of the stream are 32-bit signed values: a file of 2 GiB or more, or a
// block buffer that large, is refused rather than misread.
constexpr int64_t kLargestFileBytes = INT32_MAX;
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

// Opening only: the stdio buffer of the stream, placed well apart from the block buffer. Null
// when it cannot be had.
char* AllocateStreamBuffer(PlugIn& self, const uint8_t* blockBuffer, int32_t dataOffset)
{
    self.StreamBufferBytes = kPage + kStreamBufferBytes;
    self.StreamBuffer = new (std::nothrow) char[self.StreamBufferBytes];
    if (!self.StreamBuffer) {
        self.StreamBufferBytes = 0;
        return nullptr;
    }
    return self.StreamBuffer + StdioBufferShift(self.StreamBuffer, blockBuffer, dataOffset);
}

// The steps of OpenStream after its reset; false at the first check that fails.
bool OpenChecked(PlugIn& self)
{
    if (self.GetOutputCount() <= 1)
        return false;
    const int32_t blockLength = self.HostPinFormat().Count;
    if (blockLength <= 0)
        return false;
    if (self.FilePath[0] == '\0')
        return false;

    const FileProbe probe = self.ProbeFile(self.FilePath, &self.WavFormat);
    self.Type = probe.Type;
    self.SampleBytes = probe.SampleBytes;
    self.StartData = probe.DataStart;
    self.NumChannel = probe.Channels;
    if (!IsFileType(self.Type))
        return false;

    if (!FileTypeAcceptsExtension(self.Type, platform::PathExtension(self.FilePath)))
        return false;
    if (self.Type == Wave16 && self.SampleBytes != 2)
        return false;

    const bool raw = IsRawFileType(self.Type);
    if (raw && !self.RawFile.Open(self.FilePath))
        return false;

    // The block buffer, sized from the probe's shape (the WAV header read again below must agree).
    uint64_t frameBytes = 0, blockBytes = 0;
    if (self.NumChannel <= 0 || self.SampleBytes <= 0
        || !CheckedMul(uint64_t(self.NumChannel), uint64_t(self.SampleBytes), frameBytes)
        || !CheckedMul(frameBytes, uint64_t(blockLength), blockBytes) || blockBytes > kLargestBlockBytes)
        return false;
    self.ReadBuffer = new (std::nothrow) uint8_t[size_t(blockBytes)];
    if (!self.ReadBuffer)
        return false;
    self.ReadBufferBytes = size_t(blockBytes);

    char* stdioBuffer = AllocateStreamBuffer(self, self.ReadBuffer, self.StartData);
    if (!stdioBuffer)
        return false;

    int64_t fileBytes = -1;
    if (raw) {
        // Before anything reads or seeks, or the C library allocates a buffer of its own.
        if (!self.RawFile.SetBuffer(stdioBuffer, kStreamBufferBytes))
            return false;
        fileBytes = self.RawFile.Length();
    } else {
        if (self.Wav.Open(self.FilePath, self.WavFormat, stdioBuffer, kStreamBufferBytes) != 0 || !self.Wav.IsOpen)
            return false;
        // The header is read twice; a file rewritten in between could disagree with its probe.
        if (self.WavFormat.Channels == 0 || int32_t(self.WavFormat.Channels) != self.NumChannel)
            return false;
        fileBytes = self.Wav.File.Length();
    }
    if (fileBytes < 0 || fileBytes > kLargestFileBytes)
        return false;

    self.FileBytes = int32_t(fileBytes);
    if (raw)
        self.LengthFrames = int32_t(uint64_t(fileBytes) / frameBytes);
    else
        self.LengthFrames = int32_t(self.WavFormat.DataSize / uint32_t(frameBytes));
    return true;
}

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

    // A stream that fails a check stays closed: Streaming clear, no file, no buffer.
    if (!OpenChecked(*this)) {
        CloseStream();
        return;
    }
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
    // Before the first frame is never a place to play from: in a WAV file it would land in the
    // header and play it as samples, off the frame grid.
    if (frame < 0)
        return;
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
