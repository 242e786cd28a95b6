#pragma once

#include <cstdint>

namespace wendrel::test
{
// Counts global operator new calls made on the current thread while alive.
// Linking AllocationCounter.cpp replaces the global allocation functions.
class ScopedAllocationCounter
{
public:
    ScopedAllocationCounter();
    ~ScopedAllocationCounter();

    int64_t count() const noexcept;

    ScopedAllocationCounter (const ScopedAllocationCounter&) = delete;
    ScopedAllocationCounter& operator= (const ScopedAllocationCounter&) = delete;

private:
    int64_t startCount;
};
} // namespace wendrel::test
