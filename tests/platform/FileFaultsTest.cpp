// What the file stream does when the system's reads fail or stall, and how the faults are
// counted across threads. (Reads delivered in pieces are checked against the C library with the
// stream's other answers.)

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/FileStream.h"
#include "platform/TestHooks.h"
#include "support/ScratchDir.h"

#include "FileFixtures.h"

namespace platformtest {
namespace {

using platform::FileHandle;
using platform::FileStream;
using Origin = platform::FileStream::Origin;
using platform::testhooks::FileReadFaults;

// A file of FileBytes in the running test's folder.
std::string WriteTestFile(size_t size)
{
    const std::string path = testsupport::RunningTestDir() + "faults.bin";
    testsupport::WriteBytes(path, FileBytes(size));
    return path;
}

FileReadFaults FailEvery(uint32_t n, uint32_t shortEvery = 0, uint32_t shortBytes = 1)
{
    FileReadFaults faults;
    faults.FailEvery = n;
    faults.ShortEvery = shortEvery;
    faults.ShortBytes = shortBytes;
    return faults;
}

// A source that holds the whole file once it is told to, and nothing before.
class LateSource : public platform::ReadSource {
public:
    explicit LateSource(const std::vector<uint8_t>& file) : File(file) {}
    const uint8_t* Take(int64_t offset, size_t bytes) override
    {
        return Holding && offset >= 0 && uint64_t(offset) + bytes <= File.size() ? File.data() + offset : nullptr;
    }
    size_t Copy(int64_t offset, void* buffer, size_t bytes) override
    {
        if (!Holding || offset < 0 || uint64_t(offset) >= File.size())
            return 0;
        const size_t copied = std::min(bytes, File.size() - size_t(offset));
        std::memcpy(buffer, File.data() + offset, copied);
        return copied;
    }
    int64_t EndAtOrBefore(int64_t offset) const override
    {
        return Holding && uint64_t(offset) >= File.size() ? int64_t(File.size()) : -1;
    }
    void Moved(int64_t) override {}

    bool Holding = false;

private:
    const std::vector<uint8_t>& File;
};

// A read that fails ends the stream where it stands, as the end of the file would: the read is
// short (a piece delivered before the failure counts as read), the end-of-file state is set and
// stays until a seek, even when the file could be read again, and nothing is taken meanwhile.
TEST(FileReadFaults, AFailingReadEndsTheStreamAsTheEndWould)
{
    const std::string path = WriteTestFile(1000);
    const std::vector<uint8_t> contents = FileBytes(1000);
    struct Case {
        const char*    What;
        FileReadFaults Faults;
        size_t         BufferSize; // 0: none
        size_t         ItemSize;
        int64_t        Position; // after the read
    };
    const Case cases[] = {
        {"the first read fails", FailEvery(1), 64, 1, 0},
        {"the first read fails, no buffer", FailEvery(1), 0, 4, 0},
        {"a piece, then a failure", FailEvery(2, 1, 1), 0, 4, 1},
        {"pieces, then a failure, through a refill", FailEvery(3, 1, 2), 64, 1, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        FileStream stream;
        ASSERT_TRUE(stream.Open(path.c_str()));
        std::vector<char> buffer(c.BufferSize ? c.BufferSize : 1);
        if (c.BufferSize) {
            ASSERT_TRUE(stream.SetBuffer(buffer.data(), buffer.size()));
        }
        LateSource source(contents);
        stream.SetSource(&source);
        uint8_t got[16] = {};
        {
            FaultsInForce faults(c.Faults);
            EXPECT_EQ(stream.Read(got, c.ItemSize, 16 / c.ItemSize), size_t(c.Position) / c.ItemSize);
            EXPECT_TRUE(stream.AtEnd());
            EXPECT_EQ(stream.Tell(), c.Position);
            EXPECT_EQ(std::memcmp(got, contents.data(), size_t(c.Position)), 0);
        }
        // The disk would answer now, and the source holds everything: the stream still stopped.
        source.Holding = true;
        EXPECT_EQ(stream.Read(got, 1, 1), 0u);
        EXPECT_EQ(stream.TakeBuffered(1), nullptr);
        EXPECT_TRUE(stream.AtEnd());
        EXPECT_EQ(stream.Tell(), c.Position);
        ASSERT_TRUE(stream.Seek(0, Origin::Current));
        EXPECT_FALSE(stream.AtEnd());
        const uint8_t* taken = stream.TakeBuffered(4);
        ASSERT_NE(taken, nullptr);
        EXPECT_EQ(std::memcmp(taken, contents.data() + c.Position, 4), 0);
    }
}

// A read (or a take) that empties the buffer and goes on from the source leaves the buffer behind
// it: a small step back afterwards, to where the buffer's arithmetic would still reach, and one
// back into what the buffer really held, both read the file's bytes from there.
TEST(FileReadFaults, AStepBackAfterAReadThatWentOnFromTheSourceReadsTheFile)
{
    const std::string path = WriteTestFile(4096);
    const std::vector<uint8_t> contents = FileBytes(4096);
    struct Case {
        const char* Name;
        bool Take;
        int64_t Back;
    };
    const Case cases[] = {
        {"read, a step back of 5", false, -5},
        {"read, back into the old buffer", false, -80},
        {"take, a step back of 5", true, -5},
        {"take, back into the old buffer", true, -80},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        FileStream stream;
        ASSERT_TRUE(stream.Open(path.c_str()));
        char buffer[64];
        ASSERT_TRUE(stream.SetBuffer(buffer, sizeof buffer));
        LateSource source(contents);
        stream.SetSource(&source);
        uint8_t got[100];
        ASSERT_EQ(stream.Read(got, 1, 10), 10u); // the buffer now holds bytes 0 to 63
        source.Holding = true;
        if (c.Take) {
            const uint8_t* taken = stream.TakeBuffered(100);
            ASSERT_NE(taken, nullptr);
            EXPECT_EQ(std::memcmp(taken, &contents[10], 100), 0);
        } else {
            ASSERT_EQ(stream.Read(got, 1, 100), 100u);
            EXPECT_EQ(std::memcmp(got, &contents[10], 100), 0);
        }
        ASSERT_EQ(stream.Tell(), 110);
        ASSERT_TRUE(stream.Seek(c.Back, Origin::Current));
        const size_t at = size_t(110 + c.Back);
        ASSERT_EQ(stream.Read(got, 1, 20), 20u);
        EXPECT_EQ(std::memcmp(got, &contents[at], 20), 0);
        EXPECT_EQ(stream.Tell(), int64_t(at) + 20);
    }
}

// A disk that fails every few reads: reading on after each failure (with a seek to where the
// stream stands) delivers the whole file in order, and ends where it ends.
TEST(FileReadFaults, ReadingOnAfterEachFailureDeliversTheFile)
{
    const std::string path = WriteTestFile(1000);
    const std::vector<uint8_t> contents = FileBytes(1000);
    FileStream stream;
    ASSERT_TRUE(stream.Open(path.c_str()));
    char buffer[7];
    ASSERT_TRUE(stream.SetBuffer(buffer, sizeof buffer));
    FaultsInForce faults(FailEvery(3, 2, 3));
    std::vector<uint8_t> delivered;
    int failures = 0;
    for (int read = 0; read < 10000 && stream.Tell() < 1000; ++read) {
        uint8_t got[5];
        const int64_t before = stream.Tell();
        stream.Read(got, 1, sizeof got);
        delivered.insert(delivered.end(), got, got + (stream.Tell() - before));
        if (stream.AtEnd()) {
            ++failures;
            ASSERT_TRUE(stream.Seek(0, Origin::Current));
        }
    }
    EXPECT_EQ(delivered, contents);
    EXPECT_GT(failures, 10);
}

// A stall waits on the reading thread for at least the time asked, then reads.
TEST(FileReadFaults, AStallDelaysTheRead)
{
    const std::string path = WriteTestFile(100);
    FileHandle file;
    ASSERT_TRUE(file.Open(path.c_str()));
    FileReadFaults stall;
    stall.StallEvery = 1;
    stall.StallMs = 50;
    FaultsInForce faults(stall);
    uint8_t got[10];
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(file.ReadAt(0, got, sizeof got), 10);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(50));
}

// Reads on many threads at once, on one handle and on duplicates of it: each counts once, and
// every Nth of them all is short, whichever thread makes it.
TEST(FileReadFaults, EveryReadOnEveryThreadCountsOnce)
{
    const std::string path = WriteTestFile(1000);
    const std::vector<uint8_t> contents = FileBytes(1000);
    FileHandle shared;
    ASSERT_TRUE(shared.Open(path.c_str()));
    FileHandle copies[3];
    for (FileHandle& copy : copies)
        ASSERT_TRUE(copy.DuplicateOf(shared));

    FileReadFaults pieces;
    pieces.ShortEvery = 7;
    pieces.ShortBytes = 2;
    FaultsInForce faults(pieces);
    const int kThreads = 6, kReads = 200;
    std::atomic<int> shortReads{0}, wrongBytes{0};
    std::vector<std::thread> readers;
    for (int t = 0; t < kThreads; ++t) {
        const FileHandle* file = t < 3 ? &shared : &copies[t - 3];
        readers.emplace_back([&, t, file] {
            for (int r = 0; r < kReads; ++r) {
                uint8_t got[16];
                const int64_t offset = (t * 131 + r * 17) % 900;
                const int64_t read = file->ReadAt(offset, got, sizeof got);
                if (read == 2)
                    shortReads.fetch_add(1);
                else if (read != 16)
                    wrongBytes.fetch_add(1);
                if (read > 0 && std::memcmp(got, contents.data() + offset, size_t(read)) != 0)
                    wrongBytes.fetch_add(1);
            }
        });
    }
    for (std::thread& reader : readers)
        reader.join();
    EXPECT_EQ(platform::testhooks::FileReadsSinceFaultsSet(), uint64_t(kThreads * kReads));
    EXPECT_EQ(shortReads.load(), kThreads * kReads / 7);
    EXPECT_EQ(wrongBytes.load(), 0);
}

} // namespace
} // namespace platformtest
