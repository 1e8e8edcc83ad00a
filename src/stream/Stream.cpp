// Opening, closing and positioning the effect's stream.

#include "host/PlugIn.h"
#include "stream/Checked.h"

// Any thread but the processing thread, without the lock. The bytes the seek lands on are read
// here, so that the block after it comes from memory; under the lock only the move is installed.
// A negative percentage aims before the start: nothing moves.
void PlugIn::SeekPrepared(int32_t percent)
{
    // The shape is fixed while a stream is open; a seek prepared for a stream replaced meanwhile
    // is not installed.
    const StreamShape shape = Stream.ShapeNow();
    // |percent| / 100 times a 32-bit length: the frame stays far inside 64 bits.
    const int64_t frame = int64_t(double(percent) / 100.0 * double(shape.LengthFrames));
    PreparedSeek prepared = Streaming ? Stream.PrepareSeekToFrame(frame) : PreparedSeek{};
    Lock();
    if (Streaming && !Stream.InstallSeek(prepared)) {
        // Prepared for another opening: moved here from the shape as it is now.
        Stream.SeekToFrame(int64_t(double(percent) / 100.0 * double(Stream.Shape().LengthFrames)));
    }
    Unlock();
    // The landing it replaced goes with `prepared`, after the unlock.
}

// The dialog's bar and buttons.
void PlugIn::SeekStreamToPercent(int32_t percent)
{
    SeekPrepared(percent);
}

// Parameter 9. A host thread, outside any block; the bar is moved after the lock is released.
void PlugIn::SeekToPercent(int32_t percent)
{
    if (percent > 100)
        percent = 99;
    SeekPrepared(percent);
    PositionPercent = percent;
    Dialog.Show(DialogPlug::ShowPosition);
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
    return int32_t(result);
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
                && into < int64_t(header.DataSize))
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
