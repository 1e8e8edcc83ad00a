// The runtime services under the plug-in: buffered file streams, path splitting, the tick clock
// and the process's module path.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include "platform/Clock.h"
#include "platform/FileStream.h"
#include "platform/Path.h"
#include "platform/ProcessInfo.h"
#include "support/ScratchDir.h"
#include "support/Watchdog.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <sys/stat.h>
#endif

namespace platformtest {
namespace {

using platform::FileStream;
using Origin = platform::FileStream::Origin;

static_assert(std::is_same<decltype(std::declval<FileStream&>().Tell()), int64_t>::value, "positions are 64-bit");
static_assert(std::is_same<decltype(std::declval<FileStream&>().Length()), int64_t>::value, "lengths are 64-bit");

// A file of the bytes 0, 1, 2, ... in the working directory, removed afterwards.
class TempFile {
public:
    TempFile(const std::string& name, size_t size) : Path("platform_files_" + name + ".bin")
    {
        std::FILE* file = std::fopen(Path.c_str(), "wb");
        for (size_t i = 0; i < size; ++i)
            std::fputc(int(i & 0xFF), file);
        std::fclose(file);
    }
    ~TempFile() { std::remove(Path.c_str()); }
    const std::string Path;
};

TEST(FileStreamTest, ReadsSeeksAndTellsInBytes)
{
    TempFile temp("seek", 100);
    FileStream stream;
    ASSERT_TRUE(stream.Open(temp.Path.c_str()));
    char buffer[256];
    ASSERT_TRUE(stream.SetBuffer(buffer, sizeof buffer));

    struct Case {
        int64_t Offset;
        Origin  From;
        bool    Succeeds;
        int64_t Position; // afterwards
    };
    const Case cases[] = {
        {10, Origin::Begin, true, 10},
        {5, Origin::Current, true, 15},
        {-5, Origin::End, true, 95},
        {-1, Origin::Begin, false, 95},  // before the start: refused, position kept
        {-200, Origin::Current, false, 95},
        {INT64_MAX, Origin::Current, false, 95}, // beyond any position
        {INT64_MIN, Origin::End, false, 95},
        {0, Origin::End, true, 100},
        {0, Origin::Begin, true, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(stream.Seek(c.Offset, c.From), c.Succeeds) << c.Offset;
        EXPECT_EQ(stream.Tell(), c.Position) << c.Offset;
    }

    uint16_t items[4] = {};
    ASSERT_TRUE(stream.Seek(4, Origin::Begin));
    EXPECT_EQ(stream.Read(items, sizeof items[0], 4), 4u);
    EXPECT_EQ(std::memcmp(items, "\x04\x05\x06\x07\x08\x09\x0a\x0b", 8), 0);
    EXPECT_EQ(stream.Tell(), 12);
    EXPECT_EQ(stream.Length(), 100);
    EXPECT_EQ(stream.Tell(), 12) << "Length keeps the position";
}


// Reads that the buffer holds whole are taken from it directly, the rest through refills: a walk
// of reads of many sizes, takes straight from the buffer and seeks through a 64-byte buffer,
// across refills, must deliver the file's bytes in order, at the positions they lie at.
TEST(FileStreamTest, BufferedReadsDeliverTheFileAcrossRefillsAndSeeks)
{
    const int64_t kSize = 1000;
    TempFile temp("walk", size_t(kSize));
    FileStream stream;
    ASSERT_TRUE(stream.Open(temp.Path.c_str()));
    char buffer[64];
    ASSERT_TRUE(stream.SetBuffer(buffer, sizeof buffer));

    struct Step {
        int64_t SeekTo;  // -1: no seek before the read
        size_t  Size;    // item size
        size_t  Count;
        bool    Take;    // from the buffer without a copy, or nothing when it holds fewer bytes
    };
    const Step steps[] = {
        {-1, 1, 3, false},  {-1, 4, 10, false}, {-1, 2, 1, false},  {-1, 1, 64, false}, {-1, 8, 7, false},
        {-1, 1, 1, false},  {-1, 16, 4, false}, {-1, 1, 65, false}, {-1, 3, 33, false}, {500, 2, 5, false},
        {-1, 1, 0, false},  {-1, 200, 1, false}, // larger than the buffer
        {-1, 1, 1, false},  {-1, 1, 8, true},   {-1, 1, 8, true},   {-1, 1, 40, true},  {-1, 1, 64, true},
        {-1, 1, 65, true},
        {7, 1, 60, false},  {-1, 1, 4, false},  {-1, 4, 1, true},   {990, 4, 2, false}, {-1, 1, 1, true},
        {-1, 1, 5, false},  {-1, 1, 1, true},   {0, 4, 250, false}, {-1, 1, 1, false},  {3, 2, 2, false},
        {-1, 1, 2, true},
    };
    char got[1024];
    int64_t expected = 0;
    int taken = 0;
    for (size_t i = 0; i < std::size(steps); ++i) {
        const Step& s = steps[i];
        if (s.SeekTo >= 0) {
            ASSERT_TRUE(stream.Seek(s.SeekTo, Origin::Begin)) << i;
            expected = s.SeekTo;
        }
        const int64_t wanted = int64_t(s.Size * s.Count);
        const int64_t available = std::max<int64_t>(0, kSize - expected);
        if (s.Take) {
            const bool endBefore = stream.AtEnd();
            const uint8_t* bytes = stream.TakeBuffered(size_t(wanted));
            if (bytes) {
                ++taken;
                ASSERT_LE(wanted, available) << i;
                for (int64_t b = 0; b < wanted; ++b)
                    ASSERT_EQ(bytes[b], uint8_t((expected + b) & 0xFF)) << "step " << i << ", byte " << b;
                expected += wanted;
                EXPECT_FALSE(stream.AtEnd()) << i;
            } else {
                EXPECT_EQ(stream.AtEnd(), endBefore) << "nothing taken, nothing changed: " << i;
            }
            EXPECT_EQ(stream.Tell(), expected) << i;
            continue;
        }
        const size_t items = size_t(std::min(wanted, available) / int64_t(s.Size));
        std::memset(got, 0x55, sizeof got);
        ASSERT_EQ(stream.Read(got, s.Size, s.Count), s.Count == 0 ? 0u : items) << i;
        for (size_t b = 0; b < items * s.Size; ++b)
            ASSERT_EQ(uint8_t(got[b]), uint8_t((expected + int64_t(b)) & 0xFF)) << "step " << i << ", byte " << b;
        // A short read delivers every byte up to the end, a partial last item's too.
        expected += std::min(wanted, available);
        EXPECT_EQ(stream.Tell(), expected) << i;
        EXPECT_EQ(stream.AtEnd(), wanted > available) << i;
    }
    EXPECT_GT(taken, 2) << "the buffer held some of the takes";
    EXPECT_EQ(stream.TakeBuffered(65), nullptr) << "never more than the buffer";
}

TEST(FileStreamTest, EndOfFileIsARunPastTheEnd)
{
    TempFile temp("end", 10);
    FileStream stream;
    ASSERT_TRUE(stream.Open(temp.Path.c_str()));
    char bytes[8];
    EXPECT_EQ(stream.Read(bytes, 1, 8), 8u);
    EXPECT_FALSE(stream.AtEnd());
    EXPECT_EQ(stream.Read(bytes, 1, 2), 2u);
    EXPECT_FALSE(stream.AtEnd()) << "reading up to the end is not past it";
    // Whole items only: 4-byte items from the last 2 bytes give none.
    ASSERT_TRUE(stream.Seek(8, Origin::Begin));
    EXPECT_EQ(stream.Read(bytes, 4, 1), 0u);
    EXPECT_TRUE(stream.AtEnd());
    ASSERT_TRUE(stream.Seek(0, Origin::Begin));
    EXPECT_FALSE(stream.AtEnd()) << "a seek clears the end-of-file state";
}

TEST(FileStreamTest, ClosedAndMissingStreamsAnswerSafely)
{
    FileStream stream;
    EXPECT_FALSE(stream.Open("platform_files_no_such_file.bin"));
    EXPECT_FALSE(stream.Open(nullptr));
    EXPECT_FALSE(stream.IsOpen());
    char bytes[4];
    EXPECT_EQ(stream.Read(bytes, 1, 4), 0u);
    EXPECT_FALSE(stream.Seek(0, Origin::Begin));
    EXPECT_EQ(stream.Tell(), -1);
    EXPECT_EQ(stream.Length(), -1);
    EXPECT_FALSE(stream.AtEnd());
    EXPECT_FALSE(stream.SetBuffer(bytes, sizeof bytes));

    // A directory is no file, on every target (the C library opens one natively).
    const std::string folder = "platform_files_folder";
    std::filesystem::create_directory(folder);
    EXPECT_FALSE(stream.Open(folder.c_str()));
    EXPECT_FALSE(stream.IsOpen());
    EXPECT_FALSE(platform::CanOpenForReading(folder.c_str()));
    platform::FileHandle handle;
    EXPECT_FALSE(handle.Open(folder.c_str()));
    EXPECT_FALSE(handle.Open("platform_files_no_such_file.bin"));
    EXPECT_FALSE(handle.Open(nullptr));
    EXPECT_FALSE(handle.IsOpen());
    EXPECT_EQ(handle.Size(), -1);
    std::filesystem::remove(folder);

    TempFile temp("closed", 3);
    EXPECT_TRUE(platform::CanOpenForReading(temp.Path.c_str()));
    EXPECT_FALSE(platform::CanOpenForReading("platform_files_no_such_file.bin"));
    EXPECT_FALSE(platform::CanOpenForReading(nullptr));
    ASSERT_TRUE(stream.Open(temp.Path.c_str()));
    stream.Close();
    EXPECT_EQ(stream.Tell(), -1);
}

// Only a regular file opens: a FIFO (whose open would wait for a writer for ever) and a device
// are refused at once by every way in, as a directory is. A hang here is the fault; the watchdog
// turns it into a failure.
TEST(FileStreamTest, FifosAndDevicesAreRefusedWithoutWaiting)
{
    testsupport::ScratchDir dir;
    std::vector<std::string> notFiles;
#if defined(_WIN32)
    // A named pipe with a server waiting: opening it would connect at once, and reads would wait
    // for the server.
    const std::string pipe = "\\\\.\\pipe\\tessaron-files-" + std::to_string(::GetCurrentProcessId());
    HANDLE server = ::CreateNamedPipeA(pipe.c_str(), PIPE_ACCESS_OUTBOUND, PIPE_TYPE_BYTE, PIPE_UNLIMITED_INSTANCES,
                                       4096, 4096, 0, nullptr);
    ASSERT_NE(server, INVALID_HANDLE_VALUE);
    notFiles = {"NUL", "CON", "\\\\.\\NUL", pipe};
#else
    const std::string fifo = dir.File("named.fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    notFiles = {fifo, "/dev/null", "/dev/zero", "/dev/tty"};
#endif
    testsupport::Watchdog watchdog("opening a file that is not a file", std::chrono::seconds(30));
    for (const std::string& path : notFiles) {
        SCOPED_TRACE(path);
        platform::FileHandle handle;
        EXPECT_FALSE(handle.Open(path.c_str()));
        FileStream stream;
        EXPECT_FALSE(stream.Open(path.c_str()));
        EXPECT_FALSE(platform::CanOpenForReading(path.c_str()));
    }
#if defined(_WIN32)
    ::CloseHandle(server);
#endif
    // A regular file beside them still opens.
    const std::string file = dir.File("plain.bin");
    testsupport::WriteBytes(file, {1, 2, 3});
    EXPECT_TRUE(platform::CanOpenForReading(file.c_str()));
}

// A handle reads at the offsets asked, up to the end of the file, and a duplicate reads the same
// file on after the first is closed.
TEST(FileHandleTest, ReadsAtOffsetsAndDuplicates)
{
    TempFile temp("handle", 100);
    platform::FileHandle file;
    ASSERT_TRUE(file.Open(temp.Path.c_str()));
    EXPECT_EQ(file.Size(), 100);
    struct Case {
        int64_t Offset;
        int64_t Read; // bytes, or -1
    };
    const Case cases[] = {{0, 8}, {10, 8}, {95, 5}, {100, 0}, {5000, 0}, {-1, -1}};
    uint8_t got[8];
    for (const Case& c : cases) {
        std::memset(got, 0xEE, sizeof got);
        ASSERT_EQ(file.ReadAt(c.Offset, got, sizeof got), c.Read) << c.Offset;
        for (int64_t b = 0; b < c.Read; ++b)
            EXPECT_EQ(got[b], uint8_t(c.Offset + b)) << c.Offset;
    }

    platform::FileHandle copy;
    ASSERT_TRUE(copy.DuplicateOf(file));
    file.Close();
    EXPECT_EQ(file.ReadAt(0, got, sizeof got), -1) << "closed";
    EXPECT_EQ(copy.ReadAt(90, got, sizeof got), 8);
    EXPECT_EQ(got[0], 90);
    EXPECT_FALSE(copy.DuplicateOf(file)) << "of a closed handle";
    EXPECT_FALSE(copy.IsOpen());
}

struct SplitCase {
    const char* Path;
    const char* Drive;
    const char* Dir;
    const char* Name;
    const char* Ext;
};

TEST(PathTest, SplitsIntoDriveDirectoryNameAndExtension)
{
#if defined(_WIN32)
    const char* const drive = "C:";
    const char* const rest = "\\dir\\";
#else
    const char* const drive = "";  // no drives here: the colon is part of the directory
    const char* const rest = "C:\\dir\\";
#endif
    const SplitCase cases[] = {
        {"C:\\dir\\file.wav", drive, rest, "file", ".wav"},
        {"dir/sub/file.i16", "", "dir/sub/", "file", ".i16"},
        {"dir\\mixed/file.tar.gz", "", "dir\\mixed/", "file.tar", ".gz"},
        {"dir.d\\file", "", "dir.d\\", "file", ""},
        {"file", "", "", "file", ""},
        {".hidden", "", "", "", ".hidden"},
        {"dir/", "", "dir/", "", ""},
        {"", "", "", "", ""},
    };
    for (const SplitCase& c : cases) {
        char d[platform::kPathComponentSize], dir[platform::kPathComponentSize];
        char name[platform::kPathComponentSize], ext[platform::kPathComponentSize];
        platform::SplitPath(c.Path, d, dir, name, ext);
        EXPECT_STREQ(d, c.Drive) << c.Path;
        EXPECT_STREQ(dir, c.Dir) << c.Path;
        EXPECT_STREQ(name, c.Name) << c.Path;
        EXPECT_STREQ(ext, c.Ext) << c.Path;
    }
    // Parts not wanted may be null.
    char name[platform::kPathComponentSize];
    platform::SplitPath("a/b.c", nullptr, nullptr, name, nullptr);
    EXPECT_STREQ(name, "b");
}

// A part that does not fit its buffer is refused, not cut: a cut part names some other file.
TEST(PathTest, LongPartsAreRefusedNotCut)
{
    char dir[platform::kPathComponentSize + 1], name[platform::kPathComponentSize + 1], ext[platform::kPathComponentSize + 1];
    const struct {
        std::string Path;
        bool Fits;
        size_t Dir, Name, Ext; // lengths of what is split out
    } cases[] = {
        {std::string(259, 'd') + "/" + std::string(260, 'n') + "." + std::string(259, 'e'), true, 260, 260, 260},
        {std::string(260, 'd') + "/n.e", false, 0, 1, 2},
        {"d/" + std::string(261, 'n') + ".e", false, 2, 0, 2},
        {"d/n." + std::string(260, 'e'), false, 2, 1, 0},
    };
    for (const auto& c : cases) {
        std::memset(dir, 'X', sizeof dir);
        std::memset(name, 'X', sizeof name);
        std::memset(ext, 'X', sizeof ext);
        EXPECT_EQ(platform::SplitPath(c.Path.c_str(), nullptr, dir, name, ext), c.Fits) << c.Path.size();
        EXPECT_EQ(std::strlen(dir), c.Dir);
        EXPECT_EQ(std::strlen(name), c.Name);
        EXPECT_EQ(std::strlen(ext), c.Ext);
        EXPECT_EQ(dir[platform::kPathComponentSize], 'X') << "nothing written past the buffer";
    }
}

TEST(PathTest, ExtensionIsFromTheLastDotOfTheWholePath)
{
    const std::pair<const char*, const char*> cases[] = {
        {"C:\\dir\\file.wav", ".wav"},
        {"file.tar.gz", ".gz"},
        {"dir.d\\file", ".d\\file"},
        {"file", ""},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(platform::PathExtension(c.first), c.second) << c.first;
    EXPECT_STREQ(platform::PathExtension(nullptr), "");
}

uint32_t FixedTick()
{
    return 4242;
}

TEST(ClockTest, TestsCanReplaceTheTickAndGiveItBack)
{
    platform::SetTickSource(&FixedTick);
    EXPECT_EQ(platform::TickMs(), 4242u);
    platform::SetTickSource(nullptr);
    const uint32_t before = platform::TickMs();
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    const uint32_t elapsed = platform::TickMs() - before; // modulo 2^32, as the tick wraps
    EXPECT_GE(elapsed, 20u);
    EXPECT_LT(elapsed, 60000u);
}

TEST(ProcessInfoTest, ModulePathNamesThisProgramAndIsCutToTheBuffer)
{
    char path[1024];
    const size_t length = platform::GetProcessModulePath(path, sizeof path);
    ASSERT_GT(length, 0u);
    EXPECT_EQ(std::strlen(path), length);
    EXPECT_NE(std::string(path).find("platform_files_test"), std::string::npos) << path;

    char small[8];
    EXPECT_EQ(platform::GetProcessModulePath(small, sizeof small), sizeof small - 1);
    EXPECT_EQ(std::strlen(small), sizeof small - 1);
    EXPECT_EQ(platform::GetProcessModulePath(small, 0), 0u);
}

} // namespace
} // namespace platformtest
