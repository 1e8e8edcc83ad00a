#include "MemoryProbe.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "host/HostServices.h"
#include "host/PlugIn.h"
#include "support/InProcessModule.h"

namespace {

std::atomic<int64_t> LiveNewBytes{0};

// Each block carries its size in front of it, so that delete knows what it gives back.
constexpr size_t kHeader = 16;

void* Allocate(size_t size)
{
    void* raw = std::malloc(size + kHeader);
    if (!raw)
        return nullptr;
    *static_cast<size_t*>(raw) = size;
    LiveNewBytes += int64_t(size);
    return static_cast<char*>(raw) + kHeader;
}

void Release(void* p)
{
    if (!p)
        return;
    void* raw = static_cast<char*>(p) - kHeader;
    LiveNewBytes -= int64_t(*static_cast<size_t*>(raw));
    std::free(raw);
}

} // namespace

void* operator new(size_t size)
{
    if (void* p = Allocate(size))
        return p;
    throw std::bad_alloc();
}
void* operator new[](size_t size)
{
    if (void* p = Allocate(size))
        return p;
    throw std::bad_alloc();
}
void* operator new(size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void* operator new[](size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void operator delete(void* p) noexcept { Release(p); }
void operator delete[](void* p) noexcept { Release(p); }
void operator delete(void* p, size_t) noexcept { Release(p); }
void operator delete[](void* p, size_t) noexcept { Release(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { Release(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { Release(p); }

namespace bench {

namespace {

// The bare host of one effect: two channel pins and the status pin, the pin format of pin 0,
// a 16-bit device; everything else is answered with 0.
int32_t BareBlock = 512;
int32_t TESSARON_STDCALL BareHost(KaEffect*, int32_t opcode, int32_t, intptr_t data)
{
    switch (opcode) {
    case HOST_NUM_OUTPUTS: return 3;
    case HOST_GET_BLOCK_LENGTH: return BareBlock;
    case HOST_GET_SAMPLE_FORMAT: return HOST_SAMPLES_16BIT;
    case HOST_GET_PIN_FORMAT:
        if (data) {
            PinFormat* record = reinterpret_cast<PinFormat*>(data);
            *record = PinFormat{};
            record->Flags = PIN_PLAY_BUFFER;
            record->Length = record->Count = BareBlock;
        }
        return 1;
    case HOST_LOCK:
    case HOST_UNLOCK: return 1;
    default: return 0;
    }
}

} // namespace

HeapFigures HeapNow()
{
    HeapFigures figures;
    figures.NewBytes = LiveNewBytes.load();
#if defined(__GLIBC__)
    figures.HeapBytes = int64_t(mallinfo2().uordblks);
#endif
    return figures;
}

InstanceMemory MeasureInstance(const std::string& path, int32_t type, int32_t channels, int32_t block)
{
    InstanceMemory result;
    BareBlock = block;
    // What the first instance of a process sets up once for all (the window framework's own
    // state) is not one instance's: an instance is loaded and unloaded before the measurement.
    if (KaEffect* first = InProcessLoadEffect(&BareHost, 1, 0))
        InProcessUnLoad(first);

    const HeapFigures before = HeapNow();
    KaEffect* effect = InProcessLoadEffect(&BareHost, 1, 0);
    if (!effect) {
        result.Problem = "LoadEffect returned no effect";
        return result;
    }
    const HeapFigures loaded = HeapNow();
    PlugIn& plug = static_cast<PlugIn&>(*effect);
    std::snprintf(plug.FilePath, sizeof plug.FilePath, "%s", path.c_str());
    plug.SelType = type;
    plug.SelChannels = channels;
    effect->Ops->Start(effect);
    const HeapFigures after = HeapNow();
    if (!plug.Streaming) {
        result.Problem = "the stream did not open";
    } else {
        result.Ok = true;
        result.BlockBufferBytes = int64_t(plug.Stream.BlockBufferBytes());
        result.NewBytes = after.NewBytes - before.NewBytes;
        result.LoadNewBytes = loaded.NewBytes - before.NewBytes;
        if (before.HeapBytes >= 0)
            result.HeapBytes = after.HeapBytes - before.HeapBytes;
    }
    effect->Ops->Stop(effect);
    InProcessUnLoad(effect);
    return result;
}

} // namespace bench
