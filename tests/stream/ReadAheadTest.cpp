// The read-ahead under the stream: what the blocks hold is what a stream reading the file itself
// delivers, whatever the disk does; the blocks come from memory after the first of each opening
// or seek; a failing disk ends the stream as its end would; the host's Stop and the effect's
// destruction never wait for a read.

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "StreamHost.h"
#include "platform/TestHooks.h"
#include "stream/FileType.h"
#include "stream/ReadAhead.h"
#include "stream/ReadAheadRing.h"
#include "stream/ReaderThread.h"
#include "stream/SampleStream.h"
#include "support/ScratchDir.h"
#include "support/WavBuilder.h"

namespace {

using namespace testsupport;

constexpr int32_t kChannels = 2;
constexpr int32_t kBlockFrames = 1000; // 4000 bytes: blocks straddle every buffer and chunk boundary
// Longer than the start of the data and the ring together, so that playing goes through the ring.
constexpr int32_t kFileFrames = int32_t((kReadAheadStartBytes + 2 * kReadAheadRingBytes) / 4) + 777;

// Samples that differ from file to file and from frame to frame.
std::vector<int16_t> Pattern(int seed)
{
    std::vector<int16_t> samples(size_t(kFileFrames) * kChannels);
    uint32_t state = 2166136261u ^ uint32_t(seed);
    for (int16_t& s : samples) {
        state = state * 1664525u + 1013904223u;
        s = int16_t(state >> 16);
    }
    return samples;
}

// One file of each kind: a raw 16-bit file, and a WAV file whose data chunk is followed by another.
struct TestFile {
    std::string Path;
    FileProbe Probe;
};

// What the probe says of a 16-bit file of kChannels channels.
FileProbe Probe16(int32_t type, int32_t dataStart)
{
    FileProbe probe;
    probe.Type = type;
    probe.SampleBytes = 2;
    probe.DataStart = dataStart;
    probe.Channels = kChannels;
    return probe;
}

TestFile RawFile(const ScratchDir& dir, int seed)
{
    const std::string path = dir.File("raw" + std::to_string(seed) + ".i16");
    WriteBytes(path, Samples16(Pattern(seed)));
    return {path, Probe16(Integer16, 0)};
}

TestFile WavFile(const ScratchDir& dir, int seed)
{
    const std::string path = dir.File("wav" + std::to_string(seed) + ".wav");
    const Bytes data = Samples16(Pattern(seed));
    WriteBytes(path, Riff({Chunk("fmt ", FormatBody(kChannels, 48000, 16)), Chunk("data", data),
                           Chunk("LIST", Bytes(37, 0x5A))}));
    return {path, Probe16(Wave16, 44)};
}

// What a run delivered: every block's bytes and whether it met the end.
struct Played {
    std::vector<uint8_t> Bytes;
    std::vector<bool> Ends;
};

enum class Op { Block, BlockWithoutLoop, Seek, Reopen };
struct Step {
    Op Kind;
    int64_t Frame; // Seek: the frame (beyond the end too); Reopen: which file
};

// A seeded script of blocks with loops, seeks and file changes.
std::vector<Step> Script(unsigned seed, int steps)
{
    std::mt19937 random(seed);
    std::vector<Step> script;
    for (int i = 0; i < steps; ++i) {
        const unsigned roll = random() % 1000;
        if (roll < 12)
            script.push_back({Op::Seek, int64_t(random() % (kFileFrames + 2000))});
        else if (roll < 16)
            script.push_back({Op::Seek, int64_t(kFileFrames - kBlockFrames / 2)});
        else if (roll < 18)
            script.push_back({Op::Reopen, int64_t(random() % 2)});
        else if (roll < 60)
            script.push_back({Op::BlockWithoutLoop, 0});
        else
            script.push_back({Op::Block, 0});
    }
    return script;
}

// Plays `script` on a stream of `files`, reading ahead or not. `waitEvery`: blocks between waits for
// the reader to catch up (0: never waits, the test runs as fast as the blocks go).
Played Play(const std::vector<TestFile>& files, const std::vector<Step>& script, bool readAhead, int waitEvery = 0)
{
    SampleStream stream;
    stream.SetReadAheadForTests(readAhead);
    Played run;
    if (!stream.Open(files[0].Path.c_str(), files[0].Probe, kBlockFrames)) {
        ADD_FAILURE() << "cannot open " << files[0].Path;
        return run;
    }
    const bool raw = files[0].Probe.Type != Wave16;
    const size_t blockBytes = size_t(kBlockFrames) * kChannels * 2;
    int blocks = 0;
    for (const Step& step : script) {
        switch (step.Kind) {
        case Op::Seek:
            stream.SeekToFrame(step.Frame);
            break;
        case Op::Reopen: {
            const TestFile& file = files[size_t(step.Frame)];
            EXPECT_TRUE(stream.Open(file.Path.c_str(), file.Probe, kBlockFrames));
            break;
        }
        case Op::Block:
        case Op::BlockWithoutLoop: {
            bool metEnd = false;
            const bool loop = step.Kind == Op::Block;
            const uint8_t* block = raw ? stream.ReadRawBlock(kBlockFrames, loop, metEnd)
                                       : stream.ReadWavBlock(kBlockFrames, loop, metEnd);
            run.Bytes.insert(run.Bytes.end(), block, block + blockBytes);
            run.Ends.push_back(metEnd);
            if (waitEvery > 0 && ++blocks % waitEvery == 0)
                stream.WaitForReadAheadForTests(5000);
            break;
        }
        }
    }
    return run;
}

// The first block where two runs differ, or -1.
long FirstDifference(const Played& a, const Played& b)
{
    const size_t blockBytes = size_t(kBlockFrames) * kChannels * 2;
    const size_t blocks = std::min(a.Ends.size(), b.Ends.size());
    for (size_t i = 0; i < blocks; ++i)
        if (a.Ends[i] != b.Ends[i] || std::memcmp(&a.Bytes[i * blockBytes], &b.Bytes[i * blockBytes], blockBytes) != 0)
            return long(i);
    return a.Ends.size() == b.Ends.size() ? -1 : long(blocks);
}

class ReadAheadTest : public ::testing::Test {
protected:
    void TearDown() override { platform::testhooks::SetFileReadFaults({}); }
    ScratchDir Dir;
};

struct Condition {
    const char* Name;
    platform::testhooks::FileReadFaults Faults;
    int WaitEvery;
};

// Whatever the disk does and however far the reader has got, the blocks are the file's own: the
// same as a stream that reads the file itself, through loops, seeks (into the start of the data,
// near the end, beyond it) and changes of file, with reads in flight when the position moves.
TEST_F(ReadAheadTest, BlocksAreTheFilesWhateverTheDiskDoes)
{
    using Faults = platform::testhooks::FileReadFaults;
    Faults shortReads;
    shortReads.ShortEvery = 1;
    shortReads.ShortBytes = 777;
    Faults stalls;
    stalls.StallEvery = 2;
    stalls.StallMs = 2;
    const Condition conditions[] = {
        {"as fast as the blocks go", Faults{}, 0},
        {"the reader caught up every few blocks", Faults{}, 7},
        {"every read short", shortReads, 3},
        {"every other read stalls", stalls, 5},
    };
    const std::vector<TestFile> kinds[] = {{RawFile(Dir, 1), RawFile(Dir, 2)}, {WavFile(Dir, 1), WavFile(Dir, 2)}};
    const std::vector<Step> script = Script(20261231u, 2600);
    for (const std::vector<TestFile>& files : kinds) {
        SCOPED_TRACE(files[0].Path);
        const Played reference = Play(files, script, false);
        for (const Condition& c : conditions) {
            SCOPED_TRACE(c.Name);
            platform::testhooks::SetFileReadFaults(c.Faults);
            const Played ahead = Play(files, script, true, c.WaitEvery);
            platform::testhooks::SetFileReadFaults({});
            EXPECT_EQ(FirstDifference(reference, ahead), -1);
        }
    }
}

// Once the reader has caught up, playing and looping read nothing from the file: the first block
// comes from the start of the data held since the opening, each rewind too. A seek costs at most one
// read of the file, for the block after it (none when the reader, woken by the seek, is first).
TEST_F(ReadAheadTest, BlocksComeFromMemoryAfterTheFirstOfEachSeek)
{
    const TestFile files[] = {RawFile(Dir, 3), WavFile(Dir, 3)};
    for (const TestFile& file : files) {
        SCOPED_TRACE(file.Path);
        SampleStream stream;
        ASSERT_TRUE(stream.Open(file.Path.c_str(), file.Probe, kBlockFrames));
        const bool raw = file.Probe.Type != Wave16;
        auto block = [&] {
            bool metEnd = false;
            raw ? stream.ReadRawBlock(kBlockFrames, true, metEnd) : stream.ReadWavBlock(kBlockFrames, true, metEnd);
            return metEnd;
        };
        ASSERT_TRUE(stream.WaitForReadAheadForTests(5000));
        int rewinds = 0;
        for (int b = 0; b < 3 * kFileFrames / kBlockFrames; ++b) {
            rewinds += block();
            if (b % 8 == 7)
                stream.WaitForReadAheadForTests(5000);
        }
        EXPECT_GE(rewinds, 2);
        EXPECT_EQ(stream.SyncReads(), 0u);

        stream.SeekToFrame(kFileFrames / 2 + 13);
        block();
        const uint32_t afterSeek = stream.SyncReads();
        EXPECT_LE(afterSeek, 1u);
        stream.WaitForReadAheadForTests(5000);
        for (int b = 0; b < 600; ++b) {
            block();
            if (b % 8 == 7)
                stream.WaitForReadAheadForTests(5000);
        }
        EXPECT_EQ(stream.SyncReads(), afterSeek);
    }
}

// A disk that fails: what is in memory plays, and then the stream meets its end, as at the end of
// the file; with Loop it starts again from the start of the data, which is in memory.
TEST_F(ReadAheadTest, AFailingDiskEndsTheStreamAsItsEndWould)
{
    const TestFile file = RawFile(Dir, 4);
    const std::vector<int16_t> samples = Pattern(4);
    SampleStream stream;
    ASSERT_TRUE(stream.Open(file.Path.c_str(), file.Probe, kBlockFrames));
    ASSERT_TRUE(stream.WaitForReadAheadForTests(5000));
    platform::testhooks::FileReadFaults failing;
    failing.FailEvery = 1;
    platform::testhooks::SetFileReadFaults(failing);

    // The start of the data and a full ring (the reader leaves less than a chunk of it free).
    const int inMemory =
        int((kReadAheadStartBytes + kReadAheadRingBytes - kReadAheadChunkBytes) / (kBlockFrames * kChannels * 2));
    bool metEnd = false;
    int blocks = 0;
    while (!metEnd && blocks < inMemory + 40) {
        stream.ReadRawBlock(kBlockFrames, false, metEnd);
        ++blocks;
    }
    EXPECT_TRUE(metEnd);
    EXPECT_GE(blocks, inMemory) << "what the read-ahead held plays first";
    // Silent from then on without Loop; with it, the start of the data again.
    const uint8_t* silent = stream.ReadRawBlock(kBlockFrames, true, metEnd);
    EXPECT_TRUE(metEnd);
    EXPECT_EQ(std::vector<uint8_t>(silent, silent + 16), std::vector<uint8_t>(16, 0));
    const uint8_t* again = stream.ReadRawBlock(kBlockFrames, true, metEnd);
    EXPECT_FALSE(metEnd);
    EXPECT_EQ(std::memcmp(again, samples.data(), size_t(kBlockFrames) * kChannels * 2), 0);
}

// Neither the host's Stop nor the effect's destruction waits for a read that stalls; the reader
// frees the ring when the read returns, and a stream opened meanwhile is served once it does.
TEST_F(ReadAheadTest, StopAndDestroyNeverWaitForAStalledRead)
{
    const TestFile file = RawFile(Dir, 5);
    constexpr uint32_t kStallMs = 1500;
    const char* const ends[] = {"Stop", "destroying the effect"};
    for (const char* end : ends) {
        SCOPED_TRACE(end);
        auto host = std::make_unique<streamtest::StreamHost>(kChannels, PIN_PLAY_BUFFER, kBlockFrames);
        host->Play(file.Path, Integer16, kChannels, true);
        ASSERT_EQ(host->Plug().Streaming, 1);
        ASSERT_TRUE(host->Plug().Stream.WaitForReadAheadForTests(5000));
        platform::testhooks::FileReadFaults stall;
        stall.StallEvery = 1;
        stall.StallMs = kStallMs;
        platform::testhooks::SetFileReadFaults(stall);
        // Play past the start of the data and a chunk of the ring, so that the reader starts a
        // read, and give it the time to.
        const int blocks = int((kReadAheadStartBytes + 2 * kReadAheadChunkBytes) / (kBlockFrames * kChannels * 2));
        for (int b = 0; b < blocks; ++b)
            host->Process();
        std::this_thread::sleep_for(std::chrono::milliseconds(3 * kReadAheadLookMs + 20));
        const auto before = std::chrono::steady_clock::now();
        if (end == ends[0])
            host->Stop();
        else
            host.reset();
        const auto took = std::chrono::steady_clock::now() - before;
        EXPECT_LT(took, std::chrono::milliseconds(kStallMs / 2));
        platform::testhooks::SetFileReadFaults({});
    }
    // The stalled reads return; a new stream is filled.
    SampleStream stream;
    ASSERT_TRUE(stream.Open(file.Path.c_str(), file.Probe, kBlockFrames));
    EXPECT_TRUE(stream.WaitForReadAheadForTests(3 * kStallMs + 5000));
}

// ---- One ring, filled by the test itself as a reader thread would ----

// The file's bytes, as the ring must hand them out.
std::vector<uint8_t> FileBytesOf(int seed)
{
    return Samples16(Pattern(seed));
}

// A ring on `path`, its file open beside it for the ring's own handle.
struct RingOnFile {
    platform::FileStream File;
    ReadAheadRing Ring;
    RingOnFile(const std::string& path, int64_t position)
    {
        EXPECT_TRUE(File.Open(path.c_str()));
        EXPECT_TRUE(Ring.Prepare(File, 0, File.Length(), position));
    }
};

// What a reader thread does while the ring wants filling; the reads it made (a bound stands in
// for a reader that would spin).
int FillAsTheReaderWould(ReadAheadRing& ring)
{
    int reads = 0;
    while (ring.WantsFill() >= 0 && reads < 1000) {
        ring.FillOnce();
        ++reads;
    }
    return reads;
}

bool HoldsTheFilesBytes(ReadAheadRing& ring, const std::vector<uint8_t>& file, int64_t at, size_t bytes)
{
    std::vector<uint8_t> got(bytes);
    return ring.Copy(at, got.data(), bytes) == bytes && std::memcmp(got.data(), &file[size_t(at)], bytes) == 0;
}

// The stream drained the ring and read on from the file by itself (its reader stalled longer than
// the ring holds): the reader then fills from where the stream is, not from where it stopped.
TEST_F(ReadAheadTest, AfterAStallTheReaderSkipsAheadToTheStream)
{
    const TestFile file = RawFile(Dir, 7);
    const std::vector<uint8_t> bytes = FileBytesOf(7);
    RingOnFile r(file.Path, 0);
    FillAsTheReaderWould(r.Ring);
    const int64_t filled = int64_t(kReadAheadStartBytes + kReadAheadRingBytes);
    ASSERT_TRUE(HoldsTheFilesBytes(r.Ring, bytes, kReadAheadStartBytes, kReadAheadRingBytes));
    // Read on past the fill, as the stream does by itself: each read is asked of the ring first.
    uint8_t block[4000];
    int64_t at = filled;
    for (int b = 0; b < 50; ++b, at += sizeof block)
        EXPECT_EQ(r.Ring.Copy(at, block, sizeof block), 0u);
    // The reader's next read is at the stream, and so are those after it.
    r.Ring.FillOnce();
    EXPECT_TRUE(HoldsTheFilesBytes(r.Ring, bytes, at, sizeof block)) << "the first read after the stall is behind the stream";
    FillAsTheReaderWould(r.Ring);
    EXPECT_TRUE(HoldsTheFilesBytes(r.Ring, bytes, at + int64_t(sizeof block), 64 * 1024));
}

// A seek near the start lands inside the start of the data and its landing reaches beyond it: the
// reader's first read after the seek goes to where the landing ends, the first bytes the stream
// will want from the ring. A first read at the end of the start of the data would fetch bytes the
// landing holds, and on a slow disk the stream would reach the landing's end before the ring did.
TEST_F(ReadAheadTest, AfterASeekTheReaderFillsFromWhereTheMemoryEnds)
{
    const TestFile file = RawFile(Dir, 12);
    const std::vector<uint8_t> bytes = FileBytesOf(12);
    RingOnFile r(file.Path, 0);
    const int64_t from = int64_t(kReadAheadStartBytes) - 32 * 1024;
    SeekLanding landing;
    landing.Bytes.reset(new uint8_t[kSeekLandingBytes]);
    landing.From = from;
    landing.Held = r.Ring.ReadForLanding(from, landing.Bytes.get(), kSeekLandingBytes);
    ASSERT_EQ(landing.Held, kSeekLandingBytes);
    r.Ring.Land(landing);
    r.Ring.MoveTo(from);
    EXPECT_TRUE(HoldsTheFilesBytes(r.Ring, bytes, from, kSeekLandingBytes)) << "the start of the data, then the landing";
    r.Ring.FillOnce();
    EXPECT_TRUE(HoldsTheFilesBytes(r.Ring, bytes, from + int64_t(kSeekLandingBytes), kReadAheadChunkBytes))
        << "the first read after the seek is not where the landing ends";
}

// A file beyond 4 GiB (sparse) is read ahead like any other, on the 32-bit build as on the 64-bit
// one: after a seek there the blocks come from the landing and then the ring, with the file's own
// bytes, and the stream reads nothing itself.
TEST_F(ReadAheadTest, AFileBeyond4GiBIsReadAhead)
{
    const std::string path = Dir.File("far.i16");
    constexpr int64_t kAt = (int64_t(1) << 32) + 4000 * 7; // a whole frame, past 4 GiB
    const std::vector<uint8_t> marks = FileBytesOf(13);    // more than a landing and a ring
    {
        std::ofstream out(path, std::ios::binary);
        out.seekp(std::streamoff(kAt));
        out.write(reinterpret_cast<const char*>(marks.data()), std::streamsize(marks.size()));
        ASSERT_TRUE(out.good());
    }
    ASSERT_EQ(std::filesystem::file_size(path), uintmax_t(kAt) + marks.size());
    const FileProbe probe = Probe16(Integer16, 0);
    SampleStream stream;
    ASSERT_TRUE(stream.Open(path.c_str(), probe, kBlockFrames));
    ASSERT_TRUE(stream.WaitForReadAheadForTests(5000)) << "not read ahead";
    PreparedSeek seek = stream.PrepareSeekToFrame(kAt / 4);
    ASSERT_TRUE(stream.InstallSeek(seek));
    const size_t blockBytes = size_t(kBlockFrames) * kChannels * 2;
    const size_t blocks = (kSeekLandingBytes + kReadAheadRingBytes / 2) / blockBytes;
    for (size_t b = 0; b < blocks; ++b) {
        if (b % 8 == 0)
            stream.WaitForReadAheadForTests(5000);
        bool metEnd = false;
        const uint8_t* block = stream.ReadRawBlock(kBlockFrames, false, metEnd);
        ASSERT_FALSE(metEnd);
        ASSERT_EQ(std::memcmp(block, &marks[b * blockBytes], blockBytes), 0) << "block " << b;
    }
    EXPECT_EQ(stream.SyncReads(), 0u);
    stream.Close();
}

// A block handed out by Take lies in the ring while it is converted: the reader does not fill its
// memory until the stream's next call. The ring here is full, so that a block let go at once
// would be the first room the reader fills.
TEST_F(ReadAheadTest, ABlockTakenStaysUntilTheNextCall)
{
    const TestFile file = RawFile(Dir, 8);
    const std::vector<uint8_t> bytes = FileBytesOf(8);
    const int64_t from = int64_t(kReadAheadRingBytes); // the ring's first cell
    RingOnFile r(file.Path, from);
    FillAsTheReaderWould(r.Ring);
    constexpr size_t kBlock = kReadAheadChunkBytes;
    const uint8_t* block = r.Ring.Take(from, kBlock);
    ASSERT_NE(block, nullptr);
    FillAsTheReaderWould(r.Ring);
    EXPECT_EQ(std::memcmp(block, &bytes[size_t(from)], kBlock), 0) << "the reader filled the block being converted";
    // The next call lets it go, and the reader fills its room with what follows the ring.
    ASSERT_NE(r.Ring.Take(from + int64_t(kBlock), 4000), nullptr);
    EXPECT_GE(FillAsTheReaderWould(r.Ring), 1);
    EXPECT_TRUE(HoldsTheFilesBytes(r.Ring, bytes, from + int64_t(kReadAheadRingBytes), kBlock));
}

// A file that shrank while open: the reader's read comes back empty, which is the end for it.
// It stops asking, and the stream meets the end where the file now ends.
TEST_F(ReadAheadTest, AnEmptyReadIsTheEndForTheReader)
{
    const TestFile file = RawFile(Dir, 9);
    const std::vector<uint8_t> bytes = FileBytesOf(9);
    RingOnFile r(file.Path, 0);
    const uintmax_t shrunk = kReadAheadStartBytes + 10000;
    std::error_code failed;
    std::filesystem::resize_file(file.Path, shrunk, failed);
    if (failed)
        GTEST_SKIP() << "this system cannot shrink a file that is open: " << failed.message();
    EXPECT_LE(FillAsTheReaderWould(r.Ring), 3) << "the reader kept reading a file that ended";
    EXPECT_LT(r.Ring.WantsFill(), 0);
    EXPECT_TRUE(HoldsTheFilesBytes(r.Ring, bytes, kReadAheadStartBytes, 10000));
    EXPECT_EQ(r.Ring.EndAtOrBefore(int64_t(shrunk)), int64_t(shrunk));
}

// The start of the data is read at the opening; a read there that fails (first, or after a piece
// came) leaves it holding what did come and no more: the first blocks are the file's own.
TEST_F(ReadAheadTest, AFailedReadAtTheOpeningIsNotServedAsTheStartOfTheData)
{
    const TestFile file = RawFile(Dir, 10);
    const std::vector<uint8_t> bytes = FileBytesOf(10);
    platform::testhooks::FileReadFaults first;
    first.FailEvery = 1;
    platform::testhooks::FileReadFaults afterAPiece;
    afterAPiece.ShortEvery = 1;
    afterAPiece.ShortBytes = 5000;
    afterAPiece.FailEvery = 2;
    const platform::testhooks::FileReadFaults openings[] = {first, afterAPiece};
    for (const auto& faults : openings) {
        SCOPED_TRACE(faults.ShortEvery ? "a read fails after a piece came" : "the first read fails");
        SampleStream stream;
        platform::testhooks::SetFileReadFaults(faults);
        const bool opened = stream.Open(file.Path.c_str(), file.Probe, kBlockFrames);
        platform::testhooks::SetFileReadFaults({});
        ASSERT_TRUE(opened);
        const size_t blockBytes = size_t(kBlockFrames) * kChannels * 2;
        for (size_t b = 0; b < 4; ++b) {
            bool metEnd = false;
            const uint8_t* block = stream.ReadRawBlock(kBlockFrames, false, metEnd);
            EXPECT_FALSE(metEnd);
            EXPECT_EQ(std::memcmp(block, &bytes[b * blockBytes], blockBytes), 0) << "block " << b;
        }
    }
}

// How soon the reader refills: at its first look after a chunk's room has been let go, never
// waiting for the ring to run lower. Counted in the reader's idle looks, which go on every few
// milliseconds while it waits, until its first read of the file; a reader that waited for more
// room would make many, and one that never filled the ring would not get it full.
TEST_F(ReadAheadTest, TheReaderRefillsAtItsNextLook)
{
    const TestFile file = RawFile(Dir, 11);
    platform::FileStream opened;
    ASSERT_TRUE(opened.Open(file.Path.c_str()));
    auto ring = std::make_shared<ReadAheadRing>();
    int64_t at = int64_t(kReadAheadStartBytes); // where the ring starts
    ASSERT_TRUE(ring->Prepare(opened, 0, opened.Length(), at));
    ASSERT_TRUE(ReaderThread::Shared().Attach(ring));
    // Full, as far as the reader fills it: less than a chunk's room left. Looks bound the wait.
    auto waitUntil = [&](auto done) {
        const uint64_t from = ReaderThread::Shared().IdleLooks();
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30); // a hang guard only
        while (!done() && ReaderThread::Shared().IdleLooks() - from < 50 && std::chrono::steady_clock::now() < giveUp)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return done();
    };
    auto full = [&] { return ring->HeldAheadForTests() > kReadAheadRingBytes - kReadAheadChunkBytes; };
    std::vector<uint8_t> taken(kReadAheadChunkBytes + 4000);
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(waitUntil(full)) << "the ring is not filled";
        // A chunk's room and a little more let go at once; the reads are the reader's from here on.
        platform::testhooks::SetFileReadFaults({});
        const uint64_t before = ReaderThread::Shared().IdleLooks();
        ASSERT_EQ(ring->Copy(at, taken.data(), taken.size()), taken.size());
        at += int64_t(taken.size());
        EXPECT_TRUE(waitUntil([] { return platform::testhooks::FileReadsSinceFaultsSet() > 0; })) << "not refilled";
        EXPECT_LE(ReaderThread::Shared().IdleLooks() - before, 2u) << "looks before the refill";
    }
    ReaderThread::Shared().Detach(ring.get());
}

// One thread serves every stream; it ends when the last stream closes.
TEST_F(ReadAheadTest, TheReaderEndsWithTheLastStream)
{
    const TestFile raw = RawFile(Dir, 6);
    const TestFile wav = WavFile(Dir, 6);
    auto first = std::make_unique<SampleStream>();
    auto second = std::make_unique<SampleStream>();
    ASSERT_TRUE(first->Open(raw.Path.c_str(), raw.Probe, kBlockFrames));
    ASSERT_TRUE(second->Open(wav.Path.c_str(), wav.Probe, kBlockFrames));
    EXPECT_TRUE(first->WaitForReadAheadForTests(5000));
    EXPECT_TRUE(second->WaitForReadAheadForTests(5000));
    EXPECT_TRUE(ReaderThread::Shared().Serving());
    first.reset();
    EXPECT_TRUE(ReaderThread::Shared().Serving());
    second.reset();
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (ReaderThread::Shared().Serving() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_FALSE(ReaderThread::Shared().Serving());
}

} // namespace
