// Opening, closing and positioning the effect's stream.

#include "host/PlugIn.h"
#include "stream/Checked.h"

// The dialog's bar and buttons. Any thread but the processing thread, without the lock: the bytes
// the seek lands on are read first, so that the block after it comes from memory.
void PlugIn::SeekStreamToPercent(int32_t percent)
{
    Change change;
    change.Origin = ChangeOrigin::SeekFromDialog;
    change.Value = percent;
    Transact(change);
}

// Parameter 9. A host thread, outside any block; the bar is moved after the lock is released.
void PlugIn::SeekToPercent(int32_t percent)
{
    if (percent > 100)
        percent = 99;
    Change change;
    change.Origin = ChangeOrigin::Seek;
    change.Value = percent;
    Transact(change, [this, percent](const ChangeResult&) {
        PositionPercent = percent;
        Dialog.Show(DialogPlug::ShowPosition);
    });
}

// Any thread. Where a percentage of the stream's length lies; a negative one aims before the
// start: -1, nothing moves. |percent| / 100 times a 32-bit length: the frame stays far inside 64
// bits.
int64_t PlugIn::PercentTarget(const StreamShape& shape, const WavInfo& header, int32_t percent)
{
    return SampleStream::FrameOffset(shape, header, int64_t(double(percent) / 100.0 * double(shape.LengthFrames)));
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

// Any thread. Where block (or second) `index` of parameter 4 lies; -1 when nothing moves there: a
// negative index, no unit, or a target past the end.
int64_t PlugIn::BlockTarget(const StreamShape& shape, const WavInfo& header, int32_t index)
{
    if (index < 0)
        return -1;
    if (shape.Type == Wave16) {
        const int64_t unit = SecondBytes(header);
        int64_t into = 0;
        if (unit > 0 && CheckedMul(unit, int64_t(index), into) && uint64_t(into) < header.DataSize)
            return int64_t(header.DataOffset) + into;
        return -1;
    }
    const int64_t block = CallHost(HOST_GET_BLOCK_LENGTH, 1, 1);
    const int64_t unit = Product(int64_t(GetOutputCount()) - 1, block, RawSampleBytes(shape.Type));
    // The size measured at opening: measuring again would seek, and so clear the file's
    // end-of-file state even when nothing moves.
    int64_t target = 0;
    if (unit > 0 && CheckedMul(unit, int64_t(index), target) && target <= int64_t(shape.FileBytes))
        return target;
    return -1;
}

// Parameter 4, write. A host thread: the landing is read first, the move made under the lock.
void PlugIn::SetBlockPosition(int32_t index)
{
    Change change;
    change.Origin = ChangeOrigin::BlockPosition;
    change.Value = index;
    Transact(change);
}
