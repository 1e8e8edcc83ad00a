// Changes of a playing stream: each does its disk work before it takes the host's lock, installs
// what it prepared under it, and frees what it replaced after it; the blocks after a seek or a
// change of the pins come from memory.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "StreamHost.h"
#include "params/ParamRecords.h"
#include "stream/FileType.h"

namespace streamtest {
namespace {

constexpr int32_t kBlock = 256;
// Four MiB of stereo 16-bit frames: a seek to its last quarter lands beyond what the opening read
// and what the ring holds.
constexpr int32_t kFrames = 1 << 20;

// Frame f holds f and -f (low 16 bits): any block says where it came from.
std::vector<int16_t> Frames(int32_t frames)
{
    std::vector<int16_t> samples(size_t(frames) * 2);
    for (int32_t f = 0; f < frames; ++f) {
        samples[size_t(f) * 2] = int16_t(f);
        samples[size_t(f) * 2 + 1] = int16_t(-f);
    }
    return samples;
}

struct File {
    std::string Path;
    int32_t Type;
};

File RawFile(const std::string& dir, const std::string& name)
{
    WriteFileBytes(dir + name, Samples16(Frames(kFrames)));
    return {dir + name, Integer16};
}

File WavFile(const std::string& dir, const std::string& name)
{
    WriteFileBytes(dir + name, SimpleWav(2, 48000, Frames(kFrames)));
    return {dir + name, Wave16};
}

// Pin 0 of the last block held frames `first` on, as a file of Frames() has them.
void ExpectFramesFrom(StreamHost& host, int32_t first, const char* what)
{
    const std::vector<double> pin = host.Samples<double>(0);
    ASSERT_EQ(pin.size(), size_t(kBlock)) << what;
    for (int32_t i = 0; i < kBlock; i += 51)
        ASSERT_EQ(pin[size_t(i)], double(int16_t(first + i))) << what << ", element " << i;
}

void SetText(StreamHost& host, int32_t id, const std::string& text)
{
    char value[1024] = {};
    std::snprintf(value, sizeof value, "%s", text.c_str());
    host.Plug().Ops->SetParameter(&host.Plug(), id, value, 0);
}

void SetInt(StreamHost& host, int32_t id, int32_t value)
{
    host.Plug().Ops->SetParameter(&host.Plug(), id, &value, 0);
}

// A stream playing while the host runs, its read-ahead full.
void PlayRunning(StreamHost& host, const File& file)
{
    host.IsRunning = 1;
    host.AcceptPinFormats = true;
    host.Play(file.Path, file.Type, 2);
    ASSERT_EQ(host.Plug().Streaming, 1);
    host.Process();
    ASSERT_TRUE(host.Plug().Stream.WaitForReadAheadForTests(10000));
}

// Every change that opens, probes or reads a file does so before it takes the lock: the thread
// that changes makes no read of the disk while it holds it.
TEST(Changes, NoneReadsTheDiskWhileItHoldsTheLock)
{
    const std::string dir = RunningTestDir();
    const File raw = RawFile(dir, "a.i16");
    const File other = RawFile(dir, "b.i16");
    const File wav = WavFile(dir, "c.wav");
    struct Case {
        const char* What;
        File Playing;
        void (*Change)(StreamHost&, const std::string& otherPath);
    };
    const Case cases[] = {
        {"Start", raw, [](StreamHost& h, const std::string&) { h.Stop(); h.Start(); }},
        {"a file by parameter 0", raw, [](StreamHost& h, const std::string& p) { SetText(h, ParamId::FileName, p); }},
        {"the channel count by parameter 7", raw, [](StreamHost& h, const std::string&) {
             h.Plug().Dialog.ChannelList.Enable(true);
             SetInt(h, ParamId::NumChannel, 0);
         }},
        {"the host's pins of another length", wav, [](StreamHost& h, const std::string&) {
             PinFormat format{};
             format.Flags = PIN_PLAY_BUFFER;
             format.Length = format.Count = 2 * kBlock;
             h.Plug().Ops->PinFormatChanged(&h.Plug(), 0, 0, &format);
         }},
        {"a seek by parameter 9", wav, [](StreamHost& h, const std::string&) { SetInt(h, ParamId::Position, 80); }},
        {"Stop", wav, [](StreamHost& h, const std::string&) { h.Stop(); }},
    };
    for (const Case& c : cases) {
        StreamHost host(2, PIN_PLAY_BUFFER, kBlock);
        PlayRunning(host, c.Playing);
        host.ReadsUnderLock = 0;
        const int locksBefore = host.LockCount;
        c.Change(host, other.Path);
        EXPECT_GT(host.LockCount, locksBefore) << c.What << " takes the lock";
        EXPECT_EQ(host.ReadsUnderLock, 0u) << c.What;
        EXPECT_EQ(host.LockDepth, 0) << c.What;
    }
}

// The bytes a seek lands on are read by the seeking thread: the next block comes from memory and
// holds the frames at the target, for every way of seeking and both kinds of file.
TEST(Changes, TheBlockAfterASeekComesFromMemory)
{
    const std::string dir = RunningTestDir();
    // Each way seeks to `to` (a percentage, or for parameter 4 a second of the WAV file or a block
    // of the raw one) and answers the frame it must land on.
    struct Way {
        const char* What;
        int32_t (*Seek)(StreamHost&, int32_t to, bool wav);
    };
    const Way ways[] = {
        {"parameter 9", [](StreamHost& h, int32_t to, bool) {
             SetInt(h, ParamId::Position, to);
             return int32_t(to / 100.0 * kFrames);
         }},
        {"the dialog's bar", [](StreamHost& h, int32_t to, bool) {
             h.Plug().SeekStreamToPercent(to);
             return int32_t(to / 100.0 * kFrames);
         }},
        {"parameter 4", [](StreamHost& h, int32_t to, bool wav) {
             // A WAV file's unit is a second, a raw file's a block of every channel pin.
             const int32_t index = wav ? to / 10 : to * 40;
             SetInt(h, ParamId::BlockPosition, index);
             return wav ? index * 48000 : index * kBlock;
         }},
    };
    for (const File& file : {RawFile(dir, "a.i16"), WavFile(dir, "a.wav")}) {
        for (const Way& way : ways) {
            SCOPED_TRACE(file.Path + " by " + way.What);
            StreamHost host(2, PIN_PLAY_BUFFER, kBlock);
            PlayRunning(host, file);
            const uint32_t readsBefore = host.Plug().ProcessFileReads();
            for (const int32_t to : {75, 30, 90}) {
                const int32_t frame = way.Seek(host, to, file.Type == Wave16);
                host.Process();
                ExpectFramesFrom(host, frame, "the block after the seek");
                host.Process();
                ExpectFramesFrom(host, frame + kBlock, "the block after that");
            }
            EXPECT_EQ(host.Plug().ProcessFileReads(), readsBefore);
        }
    }
}

// A new block length keeps the open file and what was read: only the block buffer is new, and
// playing starts again from the start of the data, in memory.
TEST(Changes, APinChangeKeepsTheOpenFile)
{
    const std::string dir = RunningTestDir();
    StreamHost host(2, PIN_PLAY_BUFFER, kBlock);
    PlayRunning(host, WavFile(dir, "a.wav"));
    for (int i = 0; i < 10; ++i)
        host.Process();
    const platform::FileStream* file = host.Plug().Stream.OpenFile();
    const uint32_t readsBefore = host.Plug().ProcessFileReads();

    PinFormat format{};
    format.Flags = PIN_PLAY_BUFFER;
    format.Length = format.Count = kBlock / 2;
    host.Plug().Ops->PinFormatChanged(&host.Plug(), 0, 0, &format);
    EXPECT_EQ(host.Plug().Stream.OpenFile(), file) << "the same open file";
    EXPECT_EQ(host.Plug().Stream.BlockBufferBytes(), size_t(2 * 2 * kBlock / 2));
    EXPECT_EQ(host.Plug().Streaming, 1);
    EXPECT_EQ(host.ReadsUnderLock, 0u);
    host.Process();
    const std::vector<double> pin = host.Samples<double>(0);
    ASSERT_EQ(pin.size(), size_t(kBlock / 2));
    for (int32_t i = 0; i < kBlock / 2; ++i)
        ASSERT_EQ(pin[size_t(i)], double(int16_t(i))) << "from the start of the data, element " << i;
    EXPECT_EQ(host.Plug().ProcessFileReads(), readsBefore);
}

// Stop and a file parameter that names no file take the stream out under the lock and close it
// after the unlock: the closing never holds the lock.
TEST(Changes, TheStreamClosesAfterTheUnlock)
{
    const std::string dir = RunningTestDir();
    const File raw = RawFile(dir, "a.i16");
    struct Case {
        const char* What;
        void (*Close)(StreamHost&);
    };
    const Case cases[] = {
        {"Stop", [](StreamHost& h) { h.Stop(); }},
        {"a missing file by parameter 0", [](StreamHost& h) { SetText(h, ParamId::FileName, "missing.i16"); }},
    };
    for (const Case& c : cases) {
        StreamHost host(2, PIN_PLAY_BUFFER, kBlock);
        PlayRunning(host, raw);
        const int open = StreamFiles::Alive();
        c.Close(host);
        EXPECT_FALSE(host.Plug().Stream.HoldsBuffers()) << c.What;
        EXPECT_EQ(host.StreamsAliveAtUnlock, open) << c.What << ": still open when the lock was released";
        EXPECT_EQ(StreamFiles::Alive(), open - 1) << c.What << ": closed when it returned";
    }
}

} // namespace
} // namespace streamtest
