// The file stream against the C library's buffered stream: through seeded random sequences of
// reads, takes, seeks, tells, end-of-file queries and lengths, over files of many sizes and
// buffers of a few, every answer of the one must be the other's. Then the same with a source of
// bytes in memory in front of the file, and with a system that delivers every read in pieces.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "platform/FileStream.h"
#include "platform/TestHooks.h"
#include "support/ScratchDir.h"

#include "FileFixtures.h"

namespace platformtest {
namespace {

using platform::FileStream;
using Origin = platform::FileStream::Origin;
namespace testhooks = platform::testhooks;

// The C library's stream, given a buffer of the same size (or none), as the reference.
class StdioStream {
public:
    StdioStream(const std::string& path, size_t bufferSize) : Buffer(bufferSize ? bufferSize : 1)
    {
        File = std::fopen(path.c_str(), "rb");
        if (File)
            std::setvbuf(File, bufferSize ? Buffer.data() : nullptr, bufferSize ? _IOFBF : _IONBF, bufferSize);
    }
    ~StdioStream()
    {
        if (File)
            std::fclose(File);
    }
    bool IsOpen() const { return File != nullptr; }

    size_t Read(void* to, size_t size, size_t count) { return std::fread(to, size, count, File); }
    // A successful seek clears the end-of-file state, as fseek promises; the Windows runtime's
    // 64-bit seek does not always do so itself. A failed one changes nothing; that runtime's
    // drops its buffer first and so lands where the system's file pointer is: it is put back
    // (its seek leaves the end-of-file state as it was).
    bool Seek(int64_t offset, Origin origin)
    {
        const int whence = origin == Origin::Begin ? SEEK_SET : origin == Origin::Current ? SEEK_CUR : SEEK_END;
        const int64_t before = Tell();
        if (SeekTo(offset, whence) != 0) {
            if (Tell() != before)
                SeekTo(before, SEEK_SET);
            return false;
        }
        std::clearerr(File);
        return true;
    }
    int64_t Tell() const
    {
#if defined(_WIN32)
        return int64_t(_ftelli64(File));
#else
        return int64_t(ftello(File));
#endif
    }
    bool AtEnd() const { return std::feof(File) != 0; }
    // The C library's idiom: to the end and back.
    int64_t Length()
    {
        const int64_t position = Tell();
        SeekTo(0, SEEK_END);
        const int64_t length = Tell();
        SeekTo(position, SEEK_SET);
        std::clearerr(File);
        return length;
    }

private:
    int SeekTo(int64_t offset, int whence)
    {
#if defined(_WIN32)
        return _fseeki64(File, offset, whence);
#else
        return fseeko(File, off_t(offset), whence);
#endif
    }

    std::vector<char> Buffer;
    std::FILE* File = nullptr;
};

// What a read-ahead offers the stream, in small: a window of the file's bytes. It holds the
// whole file, nothing, or a window that a seek places at the new position and that, asked for
// bytes, now and then has come to hold some from there on, as a read-ahead running behind does.
class WindowSource : public platform::ReadSource {
public:
    enum class Kind { Everything, Nothing, Window };

    WindowSource(const std::vector<uint8_t>& file, Kind kind, uint32_t seed)
        : File(file), Size(int64_t(file.size())), Holds(kind), Random(seed)
    {
        if (Holds == Kind::Everything)
            End = Size;
    }

    const uint8_t* Take(int64_t offset, size_t bytes) override
    {
        CatchUp(offset);
        if (offset < Start || offset > End || int64_t(bytes) > End - offset)
            return nullptr;
        return File.data() + offset;
    }
    size_t Copy(int64_t offset, void* buffer, size_t bytes) override
    {
        CatchUp(offset);
        if (offset < Start || offset >= End)
            return 0;
        const size_t copied = size_t(std::min<int64_t>(int64_t(bytes), End - offset));
        std::memcpy(buffer, File.data() + offset, copied);
        return copied;
    }
    // A window that reaches the end of the file has seen it end.
    int64_t EndAtOrBefore(int64_t offset) const override
    {
        return Holds != Kind::Nothing && End == Size && offset >= Size ? Size : -1;
    }
    void Moved(int64_t offset) override
    {
        ++Moves;
        LastMove = offset;
        if (Holds == Kind::Window)
            Place(offset);
    }

    int     Moves = 0;
    int64_t LastMove = -1;

private:
    // A window of 1 to 300 bytes from `offset`, as far as the file goes.
    void Place(int64_t offset)
    {
        Start = std::min(offset, Size);
        End = std::min(offset + 1 + int64_t(Random() % 300), Size);
    }
    void CatchUp(int64_t offset)
    {
        if (Holds == Kind::Window && Random() % 2 == 0)
            Place(offset);
    }

    const std::vector<uint8_t>& File;
    const int64_t Size;
    const Kind Holds;
    std::mt19937 Random;
    int64_t Start = 0; // the window: the file's bytes [Start, End)
    int64_t End = 0;
};

enum class Source { None, Everything, Nothing, Window };

struct Setup {
    size_t   BufferSize; // 0: no buffer given
    size_t   FileSize;
    Source   From;
    uint32_t Seed;
    int      Steps;
    testhooks::FileReadFaults Faults;
};

std::string Describe(const Setup& s)
{
    static const char* const kSources[] = {"no source", "a source of everything", "a source of nothing", "a window"};
    return "buffer " + std::to_string(s.BufferSize) + ", file " + std::to_string(s.FileSize) + ", "
        + kSources[int(s.From)] + ", seed " + std::to_string(s.Seed) + ", short reads of "
        + std::to_string(s.Faults.ShortEvery ? s.Faults.ShortBytes : 0);
}

// One random sequence; every answer compared as it comes.
void RunAgainstStdio(const Setup& setup)
{
    SCOPED_TRACE(Describe(setup));
    const std::vector<uint8_t> contents = FileBytes(setup.FileSize);
    const std::string path = testsupport::RunningTestDir() + "file" + std::to_string(setup.FileSize) + ".bin";
    testsupport::WriteBytes(path, contents);

    StdioStream reference(path, setup.BufferSize);
    ASSERT_TRUE(reference.IsOpen());
    FileStream stream;
    ASSERT_TRUE(stream.Open(path.c_str()));
    std::vector<char> buffer(setup.BufferSize);
    if (setup.BufferSize) {
        ASSERT_TRUE(stream.SetBuffer(buffer.data(), buffer.size()));
    }
    const WindowSource::Kind kinds[] = {WindowSource::Kind::Everything, WindowSource::Kind::Everything,
                                        WindowSource::Kind::Nothing, WindowSource::Kind::Window};
    WindowSource source(contents, kinds[int(setup.From)], setup.Seed);
    if (setup.From != Source::None)
        stream.SetSource(&source);
    FaultsInForce faults(setup.Faults);

    std::mt19937 random(setup.Seed);
    auto below = [&](uint32_t n) { return uint32_t(random() % n); };
    const int64_t size = int64_t(setup.FileSize);
    std::vector<uint8_t> got(9 * 5000), expected(9 * 5000);
    int seeks = 0;
    for (int step = 0; step < setup.Steps; ++step) {
        const int64_t before = reference.Tell();
        const uint32_t pick = below(100);
        std::string what;
        if (pick < 50) {
            const size_t itemSize = 1 + below(9);
            const uint32_t range = below(10);
            const size_t count = below(range < 7 ? 21 : range < 9 ? 601 : 5001);
            what = "read " + std::to_string(count) + " of " + std::to_string(itemSize);
            std::fill(got.begin(), got.end(), uint8_t(0xAA));
            std::fill(expected.begin(), expected.end(), uint8_t(0x55));
            const size_t items = stream.Read(got.data(), itemSize, count);
            ASSERT_EQ(items, reference.Read(expected.data(), itemSize, count)) << "step " << step << ": " << what;
            // Every byte delivered, a partial last item's included.
            const int64_t delivered = reference.Tell() - before;
            ASSERT_GE(delivered, int64_t(items * itemSize)) << "step " << step << ": " << what;
            ASSERT_EQ(std::memcmp(got.data(), expected.data(), size_t(delivered)), 0) << "step " << step << ": " << what;
        } else if (pick < 65) {
            const size_t bytes = 1 + below(uint32_t(std::max<size_t>(setup.BufferSize, 300)));
            what = "take " + std::to_string(bytes);
            const bool endBefore = stream.AtEnd();
            if (const uint8_t* taken = stream.TakeBuffered(bytes)) {
                ASSERT_LE(before + int64_t(bytes), size) << "step " << step << ": " << what;
                ASSERT_EQ(std::memcmp(taken, contents.data() + before, bytes), 0) << "step " << step << ": " << what;
                ASSERT_EQ(reference.Read(expected.data(), 1, bytes), bytes) << "step " << step << ": " << what;
            } else {
                ASSERT_EQ(stream.Tell(), before) << "nothing taken, nothing moved; step " << step;
                ASSERT_EQ(stream.AtEnd(), endBefore) << "step " << step;
            }
        } else if (pick < 92) {
            const Origin origin = Origin(below(3));
            const int64_t base = origin == Origin::Begin ? 0 : origin == Origin::Current ? before : size;
            // Targets before the start, anywhere inside, at the end and past it, and many near
            // the position or the end, where a buffer may or may not hold them.
            const uint32_t near = uint32_t(std::max<size_t>(setup.BufferSize, 8));
            const uint32_t where = below(3);
            const int64_t around = where == 0 ? before : where == 1 ? size : 0;
            const int64_t target = where < 2 ? around + int64_t(below(4 * near + 1)) - int64_t(2 * near)
                                             : int64_t(below(uint32_t(size + 60))) - 20;
            const int64_t offset = target - base;
            what = "seek " + std::to_string(offset) + " from " + std::to_string(int(origin));
            const bool moved = stream.Seek(offset, origin);
            ASSERT_EQ(moved, reference.Seek(offset, origin)) << "step " << step << ": " << what;
            if (moved) {
                ++seeks;
                if (setup.From != Source::None) {
                    ASSERT_EQ(source.LastMove, target) << "the source hears of the move; step " << step;
                }
            }
        } else {
            what = "length";
            ASSERT_EQ(stream.Length(), reference.Length()) << "step " << step;
        }
        ASSERT_EQ(stream.Tell(), reference.Tell()) << "step " << step << ": " << what;
        ASSERT_EQ(stream.AtEnd(), reference.AtEnd()) << "step " << step << ": " << what;
    }

    if (setup.From != Source::None) {
        EXPECT_EQ(source.Moves, seeks);
        // Every system read made while the source is set counts as uncached, and no other does.
        EXPECT_EQ(uint64_t(stream.UncachedReads()), testhooks::FileReadsSinceFaultsSet());
        if (setup.From == Source::Everything) {
            EXPECT_EQ(stream.UncachedReads(), 0u) << "the source held every byte asked for";
        }
        if (setup.From == Source::Nothing && setup.FileSize > 0) {
            EXPECT_GT(stream.UncachedReads(), 0u);
        }
    }
}

// File sizes around a buffer's: empty, one byte, one short of it, it, one past it, several and a
// few odd sizes.
std::vector<size_t> FileSizesFor(size_t bufferSize)
{
    const size_t b = bufferSize ? bufferSize : 64;
    std::set<size_t> sizes = {0, 1, b - 1, b, b + 1, 3 * b + 2, 1000, 5003};
    return {sizes.begin(), sizes.end()};
}

const size_t kBufferSizes[] = {7, 64, 4096, 0};

TEST(FileStreamAgainstStdio, EveryAnswerAgreesThroughRandomSequences)
{
    uint32_t seed = 1;
    for (size_t bufferSize : kBufferSizes) {
        for (size_t fileSize : FileSizesFor(bufferSize)) {
            RunAgainstStdio({bufferSize, fileSize, Source::None, seed++, 400, {}});
            if (HasFatalFailure())
                return;
        }
    }
}

// A source in front of the file changes no answer; the reads it spares the system are not made.
TEST(FileStreamAgainstStdio, ASourceChangesNoAnswer)
{
    uint32_t seed = 100;
    for (Source from : {Source::Everything, Source::Nothing, Source::Window}) {
        for (size_t bufferSize : kBufferSizes) {
            for (size_t fileSize : FileSizesFor(bufferSize)) {
                RunAgainstStdio({bufferSize, fileSize, from, seed++, 300, {}});
                if (HasFatalFailure())
                    return;
            }
        }
    }
}

// A system that delivers every read in pieces of one to three bytes changes no answer.
TEST(FileStreamAgainstStdio, ShortSystemReadsChangeNoAnswer)
{
    uint32_t seed = 200;
    for (uint32_t pieces = 1; pieces <= 3; ++pieces) {
        for (size_t bufferSize : {size_t(7), size_t(64), size_t(0)}) {
            for (size_t fileSize : {size_t(0), size_t(1), bufferSize + 1, size_t(1000)}) {
                testhooks::FileReadFaults faults;
                faults.ShortEvery = 1;
                faults.ShortBytes = pieces;
                RunAgainstStdio({bufferSize, fileSize, pieces == 2 ? Source::Window : Source::None, seed++, 150, faults});
                if (HasFatalFailure())
                    return;
            }
        }
    }
}

} // namespace
} // namespace platformtest
