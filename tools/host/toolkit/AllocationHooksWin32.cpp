// The allocation counter on Windows: the module's heap imports, replaced in its import table by
// hooks that count what the calling thread allocates and keep the bytes the module holds. The
// module's C runtime answers the size of its own blocks (_msize), the system that of a heap's.
#if defined(_WIN32)

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <malloc.h>

#include <atomic>
#include <cstring>
#include <type_traits>

#include "AllocationCounter.h"

namespace refhost::allocations {

namespace {

// Whether the thread counts, and its count, in the system's thread slots: a thread_local of
// this build is emulated on the heap at a thread's first use, through the very malloc that is
// counted once this executable's own imports are hooked (HookExecutable). Zero in a slot: not
// counting; else one more than the count.
const DWORD CountSlot = TlsAlloc();
std::atomic<int64_t> Held{0};
std::atomic<bool> Hooked{false};

inline void Count()
{
    // TlsGetValue clears the thread's last error, which the caller of an allocation may read.
    const DWORD lastError = GetLastError();
    if (const auto made = reinterpret_cast<uintptr_t>(TlsGetValue(CountSlot)))
        TlsSetValue(CountSlot, reinterpret_cast<void*>(made + 1));
    SetLastError(lastError);
}

// The functions the import table led to before it was hooked. A module that is loaded again
// binds to the same C runtime and system, so the first ones found stay right.
using MallocFn = void*(__cdecl*)(size_t);
using CallocFn = void*(__cdecl*)(size_t, size_t);
using ReallocFn = void*(__cdecl*)(void*, size_t);
using FreeFn = void(__cdecl*)(void*);
using SizeFn = size_t(__cdecl*)(void*);
using HeapAllocFn = LPVOID(WINAPI*)(HANDLE, DWORD, SIZE_T);
using HeapReAllocFn = LPVOID(WINAPI*)(HANDLE, DWORD, LPVOID, SIZE_T);
using HeapFreeFn = BOOL(WINAPI*)(HANDLE, DWORD, LPVOID);

std::atomic<MallocFn> RealMalloc{nullptr};
std::atomic<CallocFn> RealCalloc{nullptr};
std::atomic<ReallocFn> RealRealloc{nullptr};
std::atomic<FreeFn> RealFree{nullptr};
std::atomic<SizeFn> RealSize{nullptr}; // the same C runtime's _msize
std::atomic<HeapAllocFn> RealHeapAlloc{nullptr};
std::atomic<HeapReAllocFn> RealHeapReAlloc{nullptr};
std::atomic<HeapFreeFn> RealHeapFree{nullptr};

size_t BlockSize(void* block)
{
    const SizeFn size = RealSize.load();
    return block && size ? size(block) : 0;
}

void* __cdecl CountingMalloc(size_t size)
{
    Count();
    void* block = RealMalloc.load()(size);
    Held += int64_t(BlockSize(block));
    return block;
}

void* __cdecl CountingCalloc(size_t count, size_t size)
{
    Count();
    void* block = RealCalloc.load()(count, size);
    Held += int64_t(BlockSize(block));
    return block;
}

void* __cdecl CountingRealloc(void* block, size_t size)
{
    Count();
    const size_t before = BlockSize(block);
    void* moved = RealRealloc.load()(block, size);
    if (moved || size == 0)
        Held += int64_t(BlockSize(moved)) - int64_t(before);
    return moved;
}

void __cdecl CountingFree(void* block)
{
    Held -= int64_t(BlockSize(block));
    RealFree.load()(block);
}

LPVOID WINAPI CountingHeapAlloc(HANDLE heap, DWORD flags, SIZE_T size)
{
    Count();
    LPVOID block = RealHeapAlloc.load()(heap, flags, size);
    if (block)
        Held += int64_t(HeapSize(heap, 0, block));
    return block;
}

LPVOID WINAPI CountingHeapReAlloc(HANDLE heap, DWORD flags, LPVOID block, SIZE_T size)
{
    Count();
    const SIZE_T before = block ? HeapSize(heap, 0, block) : 0;
    LPVOID moved = RealHeapReAlloc.load()(heap, flags, block, size);
    if (moved)
        Held += int64_t(HeapSize(heap, 0, moved)) - int64_t(before);
    return moved;
}

BOOL WINAPI CountingHeapFree(HANDLE heap, DWORD flags, LPVOID block)
{
    if (block) {
        const SIZE_T size = HeapSize(heap, 0, block);
        if (size != SIZE_T(-1))
            Held -= int64_t(size);
    }
    return RealHeapFree.load()(heap, flags, block);
}

// The hook for an imported name, with the place its original goes; null for a name not hooked.
void* HookFor(const char* name, void* original)
{
    auto keep = [original](auto& real) {
        using Fn = typename std::remove_reference_t<decltype(real)>::value_type;
        Fn none = nullptr;
        real.compare_exchange_strong(none, reinterpret_cast<Fn>(original));
    };
    if (std::strcmp(name, "malloc") == 0) { keep(RealMalloc); return reinterpret_cast<void*>(&CountingMalloc); }
    if (std::strcmp(name, "calloc") == 0) { keep(RealCalloc); return reinterpret_cast<void*>(&CountingCalloc); }
    if (std::strcmp(name, "realloc") == 0) { keep(RealRealloc); return reinterpret_cast<void*>(&CountingRealloc); }
    if (std::strcmp(name, "free") == 0) { keep(RealFree); return reinterpret_cast<void*>(&CountingFree); }
    if (std::strcmp(name, "HeapAlloc") == 0) { keep(RealHeapAlloc); return reinterpret_cast<void*>(&CountingHeapAlloc); }
    if (std::strcmp(name, "HeapReAlloc") == 0) { keep(RealHeapReAlloc); return reinterpret_cast<void*>(&CountingHeapReAlloc); }
    if (std::strcmp(name, "HeapFree") == 0) { keep(RealHeapFree); return reinterpret_cast<void*>(&CountingHeapFree); }
    return nullptr;
}

} // namespace

void HookModule(void* library)
{
    // The import directory of a loaded image: bounded by the image's own size.
    auto* base = static_cast<uint8_t*>(library);
    if (!base)
        return;
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    if (dos->e_magic != IMAGE_DOS_SIGNATURE)
        return;
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    if (nt->Signature != IMAGE_NT_SIGNATURE)
        return;
    const DWORD imageSize = nt->OptionalHeader.SizeOfImage;
    const IMAGE_DATA_DIRECTORY& directory = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (!directory.VirtualAddress || directory.VirtualAddress >= imageSize)
        return;
    bool any = false;
    for (auto* import = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + directory.VirtualAddress);
         import->Name && import->FirstThunk < imageSize; ++import) {
        if (!import->OriginalFirstThunk || import->OriginalFirstThunk >= imageSize)
            continue; // without the names the bound table cannot be read
        const char* dll = reinterpret_cast<const char*>(base + import->Name);
        const bool runtime = _stricmp(dll, "msvcrt.dll") == 0 || _strnicmp(dll, "api-ms-win-crt-heap", 19) == 0;
        const bool system = _stricmp(dll, "kernel32.dll") == 0;
        if (!runtime && !system)
            continue;
        if (runtime && !RealSize.load()) {
            HMODULE crt = GetModuleHandleA(dll);
            if (FARPROC size = crt ? GetProcAddress(crt, "_msize") : nullptr)
                RealSize = reinterpret_cast<SizeFn>(reinterpret_cast<void*>(size));
        }
        auto* names = reinterpret_cast<const IMAGE_THUNK_DATA*>(base + import->OriginalFirstThunk);
        auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + import->FirstThunk);
        for (; names->u1.AddressOfData; ++names, ++slots) {
            if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal) || names->u1.AddressOfData >= imageSize)
                continue;
            const auto* byName = reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
            const char* name = reinterpret_cast<const char*>(byName->Name);
            if ((runtime && std::strncmp(name, "Heap", 4) == 0) || (system && std::strncmp(name, "Heap", 4) != 0))
                continue;
            void* hook = HookFor(name, reinterpret_cast<void*>(slots->u1.Function));
            if (!hook)
                continue;
            DWORD was = 0;
            if (VirtualProtect(&slots->u1.Function, sizeof slots->u1.Function, PAGE_READWRITE, &was)) {
                slots->u1.Function = reinterpret_cast<ULONG_PTR>(hook);
                VirtualProtect(&slots->u1.Function, sizeof slots->u1.Function, was, &was);
                any = true;
            }
        }
    }
    if (any && RealSize.load())
        Hooked = true;
}

void HookExecutable() { HookModule(GetModuleHandleA(nullptr)); }

bool CanCount() { return Hooked.load(); }

std::string WhyNot()
{
    return "the module imports no heap functions of its C runtime or the system that the validator can hook";
}

std::string WhatIsCounted() { return "the module's imports of malloc, calloc, realloc, HeapAlloc and HeapReAlloc"; }

void Begin()
{
    TlsSetValue(CountSlot, reinterpret_cast<void*>(uintptr_t(1)));
}

uint64_t End()
{
    const auto made = reinterpret_cast<uintptr_t>(TlsGetValue(CountSlot));
    TlsSetValue(CountSlot, nullptr);
    return made ? uint64_t(made - 1) : 0;
}

int64_t HeldBytes() { return Held.load(); }

} // namespace refhost::allocations

#endif
