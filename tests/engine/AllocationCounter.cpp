/*
 * Replaces the global new and delete so allocations go through malloc or aligned_alloc and are
 * counted per thread while a ScopedAllocationCounter is alive on that thread. Counters nest by a
 * depth count, and each reports the allocations since its own construction, nested ones included.
 */
#include "AllocationCounter.h"

#include <cstdlib>
#include <new>

namespace
{
// Per-thread, so allocations made on other threads are not counted.
thread_local int countingDepth = 0;
thread_local int64_t allocations = 0;

void* allocate (std::size_t size)
{
    if (countingDepth > 0)
        ++allocations;

    // A zero-byte request gets one byte so a usable non-null pointer comes back.
    if (auto* p = std::malloc (size == 0 ? 1 : size))
        return p;

    throw std::bad_alloc();
}

void* allocateAligned (std::size_t size, std::align_val_t alignment)
{
    if (countingDepth > 0)
        ++allocations;

    const auto align = static_cast<std::size_t> (alignment);
    // Rounds the size up to a multiple of the alignment, as aligned_alloc requires: 100 bytes at
    // 64 becomes 128, and zero becomes one alignment.
    const auto rounded = (size + align - 1) / align * align;

    if (auto* p = std::aligned_alloc (align, rounded == 0 ? align : rounded))
        return p;

    throw std::bad_alloc();
}
} // namespace

void* operator new (std::size_t size) { return allocate (size); }
void* operator new[] (std::size_t size) { return allocate (size); }
void* operator new (std::size_t size, std::align_val_t a) { return allocateAligned (size, a); }
void* operator new[] (std::size_t size, std::align_val_t a) { return allocateAligned (size, a); }

// The nothrow forms turn a failed allocation into a null return.
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    try { return allocate (size); } catch (...) { return nullptr; }
}

void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    try { return allocate (size); } catch (...) { return nullptr; }
}

// Every allocation here came from malloc or aligned_alloc, both released by free, so each delete
// form just frees.
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }
void operator delete (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }

namespace wendrel::test
{
ScopedAllocationCounter::ScopedAllocationCounter() : startCount (allocations) { ++countingDepth; }
ScopedAllocationCounter::~ScopedAllocationCounter() { --countingDepth; }
int64_t ScopedAllocationCounter::count() const noexcept { return allocations - startCount; }
} // namespace wendrel::test
