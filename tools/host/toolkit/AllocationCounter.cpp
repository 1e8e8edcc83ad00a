// The counting allocation functions natively: replaced for the whole executable that links the
// validator. Counting costs one thread-local flag per allocation and only the thread that asked
// counts. The Windows side is AllocationHooksWin32.cpp.

#include "AllocationCounter.h"

#include <cstdlib>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#define TESSARON_SANITIZER_HOOKS 1
#define TESSARON_HOOKS_SEE_ALIGNED 1
#elif defined(__SANITIZE_THREAD__)
#define TESSARON_SANITIZER_HOOKS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TESSARON_SANITIZER_HOOKS 1
#define TESSARON_HOOKS_SEE_ALIGNED 1
#elif __has_feature(thread_sanitizer)
#define TESSARON_SANITIZER_HOOKS 1
#endif
#endif

#if !defined(_WIN32)

#include <malloc.h>

#if defined(TESSARON_SANITIZER_HOOKS)
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*onMalloc)(const volatile void*, size_t),
                                                          void (*onFree)(const volatile void*));
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#elif defined(__GLIBC__)
#define TESSARON_MALLOC_INTERPOSED 1
extern "C" void* __libc_malloc(size_t size);
extern "C" void* __libc_calloc(size_t count, size_t size);
extern "C" void* __libc_realloc(void* block, size_t size);
#endif

namespace {

thread_local bool Counting = false;
thread_local uint64_t Made = 0;

inline void Count()
{
    if (Counting)
        ++Made;
}

// Where every malloc is counted (a sanitizer's hook, or the interposed malloc), operator new is
// counted through the malloc it makes; the aligned one goes to posix_memalign, which only the
// address sanitizer's hook sees.
#if defined(TESSARON_SANITIZER_HOOKS)
constexpr bool kNewCountedByMalloc = true;
#if defined(TESSARON_HOOKS_SEE_ALIGNED)
constexpr bool kAlignedCountedByMalloc = true;
#else
constexpr bool kAlignedCountedByMalloc = false;
#endif
#elif defined(TESSARON_MALLOC_INTERPOSED)
constexpr bool kNewCountedByMalloc = true;
constexpr bool kAlignedCountedByMalloc = false;
#else
constexpr bool kNewCountedByMalloc = false;
constexpr bool kAlignedCountedByMalloc = false;
#endif

void* Allocate(std::size_t size)
{
    if (!kNewCountedByMalloc)
        Count();
    if (void* block = std::malloc(size ? size : 1))
        return block;
    throw std::bad_alloc();
}

void* AllocateAligned(std::size_t size, std::align_val_t align)
{
    if (!kAlignedCountedByMalloc)
        Count();
    const std::size_t alignment = std::size_t(align) < sizeof(void*) ? sizeof(void*) : std::size_t(align);
    void* block = nullptr;
    if (posix_memalign(&block, alignment, size ? size : 1) != 0)
        throw std::bad_alloc();
    return block;
}

#if defined(TESSARON_SANITIZER_HOOKS)
void OnMalloc(const volatile void*, size_t) { Count(); }
void OnFree(const volatile void*) {}
const bool HooksInstalled = __sanitizer_install_malloc_and_free_hooks(&OnMalloc, &OnFree) != 0;
#endif

} // namespace

#if defined(TESSARON_MALLOC_INTERPOSED)
extern "C" void* malloc(size_t size)
{
    Count();
    return __libc_malloc(size);
}
extern "C" void* calloc(size_t count, size_t size)
{
    Count();
    return __libc_calloc(count, size);
}
extern "C" void* realloc(void* block, size_t size)
{
    Count();
    return __libc_realloc(block, size);
}
#endif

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
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }

namespace refhost::allocations {

void HookModule(void*) {}
void HookExecutable() {}

int64_t HeldBytes()
{
#if defined(TESSARON_SANITIZER_HOOKS)
    return int64_t(__sanitizer_get_current_allocated_bytes());
#elif defined(__GLIBC__)
    const struct mallinfo2 heap = mallinfo2();
    return int64_t(heap.uordblks + heap.hblkhd);
#else
    return 0;
#endif
}

bool CanCount() { return true; }
std::string WhyNot() { return ""; }
std::string WhatIsCounted()
{
#if defined(TESSARON_SANITIZER_HOOKS)
    return HooksInstalled ? "operator new and every malloc" : "operator new";
#elif defined(TESSARON_MALLOC_INTERPOSED)
    return "operator new, malloc, calloc and realloc";
#else
    return "operator new";
#endif
}

void Begin()
{
    Made = 0;
    Counting = true;
}

uint64_t End()
{
    Counting = false;
    return Made;
}

} // namespace refhost::allocations

#endif
