/*
 * Counts heap allocations per thread by replacing the C allocation functions and the global new
 * and delete in the test executable. Each replacement calls note, which adds one only while a
 * guard on that thread is armed, and then forwards to glibc's __libc_ entry points. Under address
 * or thread sanitizer the replacements are left out and isAvailable reports false. The guard still
 * resets and reads its counter in that case, and the counter then stays at zero.
 */
#include "AllocationGuard.h"

#include <cstdlib>
#include <new>

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define QUAVEL_NO_ALLOCATION_GUARD 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define QUAVEL_NO_ALLOCATION_GUARD 1
#endif

namespace
{
// These are thread_local, so allocations made on other threads never reach this thread's count.
thread_local bool isArmed = false;
thread_local long allocations = 0;

// A place to break on in a debugger to see who allocated.
__attribute__ ((noinline)) void allocationSeen()
{
    // The empty asm statement keeps the call from being optimised away, so a breakpoint here fires
    // on every counted allocation.
    asm volatile("");
}

inline void note()
{
    if (isArmed)
    {
        ++allocations;
        allocationSeen();
    }
}
} // namespace

AllocationGuard::AllocationGuard()
{
    allocations = 0;
    isArmed = true;
}

AllocationGuard::~AllocationGuard()
{
    // This disarms the thread outright rather than restoring an earlier state, so when an inner
    // guard ends, counting also stops for any outer guard on the same thread.
    isArmed = false;
}

long AllocationGuard::count() const
{
    return allocations;
}

#ifndef QUAVEL_NO_ALLOCATION_GUARD

bool AllocationGuard::isAvailable()
{
    return true;
}

// The executable exports these (ENABLE_EXPORTS), so the plug-in's own calls land here too.
extern "C"
{
    void* __libc_malloc (size_t);
    void* __libc_calloc (size_t, size_t);
    void* __libc_realloc (void*, size_t);
    void* __libc_memalign (size_t, size_t);

    void* malloc (size_t size)
    {
        note();
        return __libc_malloc (size);
    }

    void* calloc (size_t count, size_t size)
    {
        note();
        return __libc_calloc (count, size);
    }

    void* realloc (void* pointer, size_t size)
    {
        note();
        return __libc_realloc (pointer, size);
    }

    int posix_memalign (void** result, size_t alignment, size_t size)
    {
        note();
        *result = __libc_memalign (alignment, size);
        return *result != nullptr ? 0 : 12;
    }

    void* aligned_alloc (size_t alignment, size_t size)
    {
        note();
        return __libc_memalign (alignment, size);
    }
}

void* operator new (size_t size)
{
    note();
    // A zero-size request asks for one byte so each new gets its own pointer. new[] forwards here
    // and is counted once.
    if (void* p = __libc_malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void* operator new[] (size_t size)
{
    return operator new (size);
}

void operator delete (void* p) noexcept
{
    // Frees go to std::free, which is not replaced, so releases are never counted; only
    // acquisitions are.
    std::free (p);
}

void operator delete[] (void* p) noexcept
{
    std::free (p);
}

void operator delete (void* p, size_t) noexcept
{
    std::free (p);
}

void operator delete[] (void* p, size_t) noexcept
{
    std::free (p);
}

#else

bool AllocationGuard::isAvailable()
{
    return false;
}

#endif
