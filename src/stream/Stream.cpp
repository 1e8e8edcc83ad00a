// Opening, closing and positioning the effect's stream.

#include "host/PlugIn.h"
#include "stream/Checked.h"

// No block runs: the caller holds the host's lock.
void PlugIn::OpenStream()
{
    // Opening twice (a second Start without Stop) must not lose the first file and buffers.
    CloseStream();

    EndOfFile = 0;
    Streaming = 0;
    LastPercent = 0;

    // A stream that fails a check stays closed: Streaming clear, no file, no buffer.
    if (GetOutputCount() <= 1)
        return;
    const int32_t blockLength = HostPinFormat().Count;
    char path[kPathBufferSize];
    CopyFilePath(path, sizeof path);
    if (blockLength <= 0 || path[0] == '\0')
        return;

    if (!Stream.Open(path, ProbeFile(path, nullptr), blockLength))
        return;
    Streaming = 1;
    Dialog.Post(WM_SET_PROGRESS, 0, 0);
}

// No block runs. Leaves Streaming and the stream's shape as they are.
void PlugIn::CloseStream()
{
    Stream.Close();
}

// Caller holds the host's lock. A negative percentage aims before the start: nothing moves.
void PlugIn::SeekStreamToPercent(int32_t percent)
{
    if (!Streaming || percent < 0)
        return;
    // At most 100 % of a 64-bit length of frames (a file's, so far below 2^56).
    Stream.SeekToFrame(int64_t(double(percent) / 100.0 * double(Stream.Shape().LengthFrames)));
}

// Parameter 9. A host thread, outside any block: the lock keeps the move apart from Process;
// the bar is moved after it is released.
void PlugIn::SeekToPercent(int32_t percent)
{
    if (percent > 100)
        percent = 99;
    Lock();
    SeekStreamToPercent(percent);
    Unlock();
    Dialog.PositionBar.SetPos(percent);
    ParamChanged(ParamId::Position);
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

int64_t SecondBytes(const WavInfo& header)
{
    return Product(header.BitsPerSample / 8, header.Channels, header.SampleRate);
}

} // namespace

// Parameter 4, read. A host thread; takes the lock.
int32_t PlugIn::GetBlockPosition()
{
    Lock();
    int64_t result = 0;
    const StreamShape& shape = Stream.Shape();
    const WavInfo& header = Stream.WavHeader();
    if (shape.Type == Wave16) {
        const int64_t unit = SecondBytes(header);
        if (Stream.WavOpen() && unit > 0)
            result = (Stream.Position() - int64_t(header.DataOffset)) / unit;
    } else {
        const int64_t block = CallHost(HOST_GET_BLOCK_LENGTH, 1, 1);
        const int64_t unit = Product(int64_t(GetOutputCount()) - 1, block, RawSampleBytes(shape.Type));
        if (Stream.RawOpen() && unit > 0)
            result = Stream.Position() / unit;
    }
    Unlock();
    // A file beyond 2 GiB may hold more blocks of one short frame than the parameter counts.
    return result > INT32_MAX ? INT32_MAX : int32_t(result);
}

// Parameter 4, write. A host thread; takes the lock. A target past the end leaves the position.
void PlugIn::SetBlockPosition(int32_t index)
{
    Lock();
    const StreamShape& shape = Stream.Shape();
    const WavInfo& header = Stream.WavHeader();
    if (index >= 0) {
        if (shape.Type == Wave16) {
            const int64_t unit = SecondBytes(header);
            int64_t into = 0;
            if (Stream.WavOpen() && unit > 0 && CheckedMul(unit, int64_t(index), into)
                && uint64_t(into) < header.DataSize)
                Stream.SeekWav(int64_t(header.DataOffset) + into);
        } else {
            const int64_t block = CallHost(HOST_GET_BLOCK_LENGTH, 1, 1);
            const int64_t unit = Product(int64_t(GetOutputCount()) - 1, block, RawSampleBytes(shape.Type));
            // The size measured at opening: measuring again would seek, and so clear the file's
            // end-of-file state even when nothing moves.
            int64_t target = 0;
            if (Stream.RawOpen() && unit > 0 && CheckedMul(unit, int64_t(index), target)
                && target <= int64_t(shape.FileBytes))
                Stream.SeekRaw(target);
        }
    }
    Unlock();
}
