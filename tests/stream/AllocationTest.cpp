// Process allocates nothing: the toolkit's counter sees every allocation of the thread that
// counts while a block runs (natively every global allocation function of this executable, and
// under a sanitizer or on the GNU C library every malloc too, the C library's own included; on
// win32 the executable's heap imports, so also the mallocs of the runtime libraries linked into
// it). Thousands of blocks of several streams, through their ends, loops, seeks and progress
// posts, with the read-ahead and without it.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "AllocationCounter.h"
#include "StreamHost.h"
#include "platform/TestHooks.h"

#if defined(__SANITIZE_ADDRESS__)
#define TESSARON_COUNTS_MALLOC 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TESSARON_COUNTS_MALLOC 1
#endif
#endif

namespace streamtest {
namespace {

namespace allocations = refhost::allocations;

// Counts what the calls of `run` allocate on this thread: the read-ahead's reader thread runs
// beside the blocks and is not counted.
template <typename Run>
long CountAllocations(Run&& run)
{
    allocations::Begin();
    run();
    return long(allocations::End());
}

class Allocation : public testing::Test {
protected:
    void SetUp() override
    {
        allocations::HookExecutable();
        ASSERT_TRUE(allocations::CanCount()) << allocations::WhyNot();
    }
};

TEST_F(Allocation, TheCounterSeesAllocations)
{
    // Both kinds the blocks must never make: an allocation of ours, and one of the C library's
    // (the lazy buffer of a stdio stream at its first read).
    // (Through a volatile pointer: the optimiser may drop a new that nothing can observe.)
    EXPECT_GE(CountAllocations([] {
                  static int* volatile kept;
                  kept = new int(1);
                  delete kept;
              }),
              1);
    // A malloc made beside operator new: on win32 a runtime library linked in (the thread
    // library's lazily made state of a lock, say) allocates through it.
    EXPECT_GE(CountAllocations([] {
                  static void* volatile kept;
                  kept = std::malloc(16);
                  std::free(kept);
              }),
              1);
#if defined(TESSARON_COUNTS_MALLOC)
    std::FILE* file = std::fopen(FixturePath("raw_stereo_1000.i16").c_str(), "rb");
    ASSERT_NE(file, nullptr);
    EXPECT_GE(CountAllocations([&] { std::fgetc(file); }), 1);
    std::fclose(file);
#endif
}

TEST_F(Allocation, ProcessAllocatesNothing)
{
    UseFakeTicks();
    struct Stream {
        const char* file; int32_t type; int32_t channels; uint32_t flags; int32_t count; bool adjust;
        bool readAhead = true; // else every block reads the file itself
    };
    const Stream streams[] = {
        {"raw_stereo_1000.i16", Integer16, 2, PIN_PLAY_BUFFER, 300, true},
        {"raw_stereo_900.i16", Integer16, 2, PIN_VECTOR | PIN_FLOAT32, 300, false},
        {"raw_stereo_1000.f64", Float64, 2, PIN_VECTOR | PIN_INT16, 64, false},
        {"raw_stereo_1000.i08", Integer8, 2, PIN_PLAY_BUFFER, 128, true},
        {"wav_stereo_1000.wav", Wave16, 2, PIN_PLAY_BUFFER, 300, false},
        {"wav_stereo_900.wav", Wave16, 2, PIN_VECTOR | PIN_INT16, 300, false},
        {"wav_6ch_1000.wav", Wave16, 6, PIN_PLAY_BUFFER, 512, false},
        {"wav_mono_1000.wav", Wave16, 1, PIN_PLAY_BUFFER, 4096, false},
    };
    // And one long enough that its blocks come through the read-ahead's ring while the reader
    // thread fills it; then long files read by the blocks themselves, as they are whenever the
    // reader falls behind (for a raw file nothing reads the stream's own file at the opening: the
    // first read of it is a block's).
    ScratchDir dir;
    const std::string longRaw = dir.File("long.i16");
    WriteBytes(longRaw, std::vector<uint8_t>(3 << 19, 0x21));
    const std::string longWav = dir.File("long.wav");
    WriteBytes(longWav, SimpleWav(2, 44100, std::vector<int16_t>(3 << 18, 0x2121)));
    std::vector<Stream> all(std::begin(streams), std::end(streams));
    all.push_back({"long.i16", Integer16, 2, PIN_PLAY_BUFFER, 512, false});
    all.push_back({"long.i16", Integer16, 2, PIN_PLAY_BUFFER, 512, false, false});
    all.push_back({"long.wav", Wave16, 2, PIN_VECTOR | PIN_INT16, 512, false, false});
    for (const Stream& s : all) {
        SCOPED_TRACE(std::string(s.file) + (s.readAhead ? "" : ", without the read-ahead"));
        const std::string name = s.file;
        const std::string path = name == "long.i16" ? longRaw : name == "long.wav" ? longWav : FixturePath(s.file);
        StreamHost host(s.channels, s.flags, s.count);
        host.SampleFormat = HOST_SAMPLES_32BIT;
        host.Plug().Stream.SetReadAheadForTests(s.readAhead);
        host.Play(path, s.type, s.channels, true);
        ASSERT_EQ(host.Plug().Streaming, 1);
        host.Plug().AdjustBits = s.adjust ? 1 : 0;
        host.Plug().SetMeterOn(1);
        if (!s.readAhead)
            platform::testhooks::WatchFileReadsOfThisThread();
        long allocations = 0;
        int statusRose = 0;
        for (int block = 0; block < 2500; ++block) {
            FakeTicks += 150; // a progress post every other block
            if (block == 1800)
                host.Plug().Loop = 0; // then to the end, and beyond it
            if (block % 97 == 96) {
                host.Plug().Lock();
                host.Plug().SeekStreamToPercent(block % 100);
                host.Plug().Unlock();
            }
            allocations += CountAllocations([&] { host.Process(); });
            statusRose += host.Status();
        }
        EXPECT_EQ(allocations, 0);
        EXPECT_GT(statusRose, 2); // the run did go through the end of the file
        EXPECT_GT(host.Plug().LastPostTick, 0u);
        if (!s.readAhead) {
            EXPECT_GT(platform::testhooks::FileReadsOfWatchedThread(), 100u); // the blocks did read the file
            platform::testhooks::StopWatchingFileReads();
        }
        host.Stop();
    }
    UseRealTicks();
}

} // namespace
} // namespace streamtest
