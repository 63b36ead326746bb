#pragma once

// Counts the heap allocations made on the calling thread while a function runs. Including this
// header replaces the global allocation functions of the whole test binary with counting ones,
// so exactly one source file of a binary may include it.

#include <cstdlib>
#include <new>

namespace AllocationCounter
{
inline thread_local bool counting = false;
inline thread_local long count = 0;

inline void* allocate (std::size_t size)
{
    if (counting)
        ++count;

    if (auto* memory = std::malloc (size == 0 ? 1 : size))
        return memory;

    throw std::bad_alloc();
}

/** Runs the function and returns how many allocations it made on this thread. */
template <typename Function>
long countAllocations (Function&& function)
{
    count = 0;
    counting = true;
    function();
    counting = false;
    return count;
}
} // namespace AllocationCounter

void* operator new (std::size_t size) { return AllocationCounter::allocate (size); }
void* operator new[] (std::size_t size) { return AllocationCounter::allocate (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    try
    {
        return AllocationCounter::allocate (size);
    }
    catch (...)
    {
        return nullptr;
    }
}
void* operator new[] (std::size_t size, const std::nothrow_t& tag) noexcept { return operator new (size, tag); }
void operator delete (void* memory) noexcept { std::free (memory); }
void operator delete[] (void* memory) noexcept { std::free (memory); }
void operator delete (void* memory, std::size_t) noexcept { std::free (memory); }
void operator delete[] (void* memory, std::size_t) noexcept { std::free (memory); }
