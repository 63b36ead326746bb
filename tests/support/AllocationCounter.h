#pragma once

/** Counts the heap allocations and deallocations that the current thread makes through the
    global operator new and delete while an instance is alive.

    A test binary that links `grundvik_allocation_counter` (AllocationCounter.cpp) has every
    form of the global operator new and delete replaced by counting versions, so this sees the
    framework's and the standard library's allocations as well as our own. Other threads are
    not counted, so the framework's background threads cannot make a test flaky. Only binaries
    of their own link it: every allocation of the binary goes through it.
*/
class ScopedAllocationCounter final
{
public:
    /** Starts counting on this thread. Counters do not nest. */
    ScopedAllocationCounter() noexcept;

    /** Stops counting. */
    ~ScopedAllocationCounter() noexcept;

    /** Calls of any operator new since construction. */
    long getAllocations() const noexcept;

    /** Calls of any operator delete (with a non-null pointer) since construction. */
    long getDeallocations() const noexcept;

    ScopedAllocationCounter (const ScopedAllocationCounter&) = delete;
    ScopedAllocationCounter& operator= (const ScopedAllocationCounter&) = delete;
};

namespace AllocationCounter
{
/** Runs the function and returns how many allocations it made on this thread. */
template <typename Function>
long countAllocations (Function&& function)
{
    const ScopedAllocationCounter counter;
    function();
    return counter.getAllocations();
}
} // namespace AllocationCounter
