/*
 * Replaces the program's global operator new and delete with versions that tally calls while a
 * per-thread flag is set. The throwing forms of new go through allocateOrThrow and the nothrow
 * forms straight to allocate, while the delete forms end in release. The flag and the two tallies
 * live in thread-locals, so a ScopedAllocationCounter holds no data of its own: it only switches
 * them, and its getters read those of the calling thread.
 */
#include "AllocationCounter.h"

#include <cstddef>
#include <cstdlib>
#include <new>

namespace
{
// Plain thread-locals with constant initialisation: touching them from operator new must
// not allocate or run constructors.
thread_local bool counting = false;
thread_local long allocations = 0;
thread_local long deallocations = 0;

// Returns null on failure. The request is tallied before it is tried, so a failed one counts too.
// The plain forms pass an alignment of 0, which takes the malloc path.
void* allocate (std::size_t size, std::size_t alignment)
{
    if (counting)
        ++allocations;

    // malloc (0) may return null, which allocateOrThrow would take for a failure.
    if (size == 0)
        size = 1;

    void* memory = nullptr;

    // malloc already aligns for max_align_t. Where that is 16, a request for 16 stays here and one
    // for 64 goes to posix_memalign.
    if (alignment <= alignof (std::max_align_t))
        memory = std::malloc (size);
    else if (posix_memalign (&memory, alignment, size) != 0)
        memory = nullptr;

    return memory;
}

void* allocateOrThrow (std::size_t size, std::size_t alignment)
{
    if (auto* memory = allocate (size, alignment))
        return memory;

    throw std::bad_alloc();
}

void release (void* memory) noexcept
{
    if (memory == nullptr)
        return;

    if (counting)
        ++deallocations;

    // free takes memory from malloc and posix_memalign alike, so the delete forms can ignore size
    // and alignment.
    std::free (memory);
}
} // namespace

ScopedAllocationCounter::ScopedAllocationCounter() noexcept
{
    // A second counter on the same thread would wipe the first one's tallies here.
    allocations = 0;
    deallocations = 0;
    counting = true;
}

ScopedAllocationCounter::~ScopedAllocationCounter() noexcept { counting = false; }
long ScopedAllocationCounter::getAllocations() const noexcept { return allocations; }
long ScopedAllocationCounter::getDeallocations() const noexcept { return deallocations; }

//==============================================================================
void* operator new (std::size_t size) { return allocateOrThrow (size, 0); }
void* operator new[] (std::size_t size) { return allocateOrThrow (size, 0); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept { return allocate (size, 0); }
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept { return allocate (size, 0); }
void* operator new (std::size_t size, std::align_val_t alignment) { return allocateOrThrow (size, static_cast<std::size_t> (alignment)); }
void* operator new[] (std::size_t size, std::align_val_t alignment) { return allocateOrThrow (size, static_cast<std::size_t> (alignment)); }
void* operator new (std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept { return allocate (size, static_cast<std::size_t> (alignment)); }
void* operator new[] (std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept { return allocate (size, static_cast<std::size_t> (alignment)); }

void operator delete (void* memory) noexcept { release (memory); }
void operator delete[] (void* memory) noexcept { release (memory); }
void operator delete (void* memory, std::size_t) noexcept { release (memory); }
void operator delete[] (void* memory, std::size_t) noexcept { release (memory); }
void operator delete (void* memory, const std::nothrow_t&) noexcept { release (memory); }
void operator delete[] (void* memory, const std::nothrow_t&) noexcept { release (memory); }
void operator delete (void* memory, std::align_val_t) noexcept { release (memory); }
void operator delete[] (void* memory, std::align_val_t) noexcept { release (memory); }
void operator delete (void* memory, std::size_t, std::align_val_t) noexcept { release (memory); }
void operator delete[] (void* memory, std::size_t, std::align_val_t) noexcept { release (memory); }
void operator delete (void* memory, std::align_val_t, const std::nothrow_t&) noexcept { release (memory); }
void operator delete[] (void* memory, std::align_val_t, const std::nothrow_t&) noexcept { release (memory); }
