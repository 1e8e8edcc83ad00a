// Process allocates nothing: every global allocation function of this executable counts while a
// block runs, and under AddressSanitizer so does every malloc, the C library's own included.
// Thousands of blocks of several streams, through their ends, loops, seeks and progress posts.

#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "StreamHost.h"

#if defined(__SANITIZE_ADDRESS__)
#define TESSARON_MALLOC_HOOKS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TESSARON_MALLOC_HOOKS 1
#endif
#endif
#if defined(TESSARON_MALLOC_HOOKS)
// The sanitizer runtime's hook interface (its header does not ship with every compiler).
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*onMalloc)(const volatile void*, size_t),
                                                          void (*onFree)(const volatile void*));
#endif

namespace {

// Only the calls of the thread that counts: the read-ahead's reader thread runs beside the blocks.
thread_local bool Counting = false;
long Allocations = 0;

void* Allocate(std::size_t size)
{
    if (Counting)
        ++Allocations;
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}

void* AllocateAligned(std::size_t size, std::align_val_t align)
{
    if (Counting)
        ++Allocations;
    const std::size_t a = std::size_t(align) < sizeof(void*) ? sizeof(void*) : std::size_t(align);
#if defined(_WIN32)
    if (void* p = _aligned_malloc(size ? size : 1, a))
        return p;
#else
    void* p = nullptr;
    if (posix_memalign(&p, a, size ? size : 1) == 0)
        return p;
#endif
    throw std::bad_alloc();
}

void FreeAligned(void* p)
{
#if defined(_WIN32)
    _aligned_free(p);
#else
    std::free(p);
#endif
}

#if defined(TESSARON_MALLOC_HOOKS)
long Mallocs = 0;
void OnMalloc(const volatile void*, size_t)
{
    if (Counting)
        ++Mallocs;
}
void OnFree(const volatile void*) {}
#endif

} // namespace

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    try { return Allocate(size); } catch (...) { return nullptr; }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    try { return Allocate(size); } catch (...) { return nullptr; }
}
void* operator new(std::size_t size, std::align_val_t align) { return AllocateAligned(size, align); }
void* operator new[](std::size_t size, std::align_val_t align) { return AllocateAligned(size, align); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { FreeAligned(p); }
void operator delete[](void* p, std::align_val_t) noexcept { FreeAligned(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { FreeAligned(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { FreeAligned(p); }

namespace streamtest {
namespace {

// Counts what the calls of `run` allocate.
template <typename Run>
long CountAllocations(Run&& run)
{
    const long before = Allocations
#if defined(TESSARON_MALLOC_HOOKS)
                      + Mallocs
#endif
        ;
    Counting = true;
    run();
    Counting = false;
    return Allocations
#if defined(TESSARON_MALLOC_HOOKS)
         + Mallocs
#endif
         - before;
}

class Allocation : public testing::Test {
protected:
    void SetUp() override
    {
#if defined(TESSARON_MALLOC_HOOKS)
        __sanitizer_install_malloc_and_free_hooks(&OnMalloc, &OnFree);
#endif
    }
};

TEST_F(Allocation, TheCounterSeesAllocations)
{
    // Both kinds the blocks must never make: an allocation of ours, and one of the C library's
    // (the lazy buffer of a stdio stream at its first read).
    EXPECT_GE(CountAllocations([] { delete new int(1); }), 1);
#if defined(TESSARON_MALLOC_HOOKS)
    std::FILE* file = std::fopen(FixturePath("raw_stereo_1000.i16").c_str(), "rb");
    ASSERT_NE(file, nullptr);
    EXPECT_GE(CountAllocations([&] { std::fgetc(file); }), 1);
    std::fclose(file);
#endif
}

TEST_F(Allocation, ProcessAllocatesNothing)
{
    UseFakeTicks();
    struct Stream { const char* file; int32_t type; int32_t channels; uint32_t flags; int32_t count; bool adjust; };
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
    // thread fills it.
    ScratchDir dir;
    const std::string longFile = dir.File("long.i16");
    WriteBytes(longFile, std::vector<uint8_t>(3 << 19, 0x21));
    std::vector<Stream> all(std::begin(streams), std::end(streams));
    all.push_back({"long.i16", Integer16, 2, PIN_PLAY_BUFFER, 512, false});
    for (const Stream& s : all) {
        SCOPED_TRACE(s.file);
        StreamHost host(s.channels, s.flags, s.count);
        host.SampleFormat = HOST_SAMPLES_32BIT;
        host.Play(s.file == std::string("long.i16") ? longFile : FixturePath(s.file), s.type, s.channels, true);
        ASSERT_EQ(host.Plug().Streaming, 1);
        host.Plug().AdjustBits = s.adjust ? 1 : 0;
        host.Plug().SetMeterOn(1);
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
        host.Stop();
    }
    UseRealTicks();
}

} // namespace
} // namespace streamtest
