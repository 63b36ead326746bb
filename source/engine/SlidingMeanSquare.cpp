#include "SlidingMeanSquare.h"

#include <algorithm>

void SlidingMeanSquare::configure (int newCapacity)
{
    capacity = newCapacity;
    prefixSums.assign (static_cast<std::size_t> (std::max (newCapacity, 0)) + 1, 0.0);
    runningSum = 0.0;
    filled = 0;
    writeIndex = 0;
}

void SlidingMeanSquare::pushSquaredSamples (const float* samples, int count) noexcept
{
    if (capacity <= 0 || count <= 0)
        return;

    // Locals, so that the running sum stays in a register instead of being stored and
    // reloaded around every ring write that the compiler cannot tell apart from it.
    auto* const ring = prefixSums.data();
    const auto size = prefixSums.size();
    auto sum = runningSum;
    auto index = writeIndex;

    for (int i = 0; i < count; ++i)
    {
        const auto wide = static_cast<double> (samples[i]);
        sum += wide * wide;

        if (++index == size)
            index = 0;

        ring[index] = sum;
    }

    runningSum = sum;
    writeIndex = index;
    addFilled (count);
}

void SlidingMeanSquare::pushRunningSums (const double* sums, int count, int stride) noexcept
{
    if (capacity <= 0 || count <= 0)
        return;

    auto* const ring = prefixSums.data();
    const auto size = prefixSums.size();
    auto index = writeIndex;

    for (int i = 0; i < count; ++i)
    {
        if (++index == size)
            index = 0;

        ring[index] = sums[static_cast<std::ptrdiff_t> (i) * stride];
    }

    runningSum = sums[static_cast<std::ptrdiff_t> (count - 1) * stride];
    writeIndex = index;
    addFilled (count);
}

void SlidingMeanSquare::addFilled (int count) noexcept
{
    filled = count >= capacity - filled ? capacity : filled + count;
}

std::optional<double> SlidingMeanSquare::meanSquare (int requested) const noexcept
{
    if (capacity <= 0 || filled <= 0)
        return std::nullopt;

    const auto n = requested > 0 ? std::min ({ filled, capacity, requested }) : 1;
    const auto size = prefixSums.size();
    const auto older = (writeIndex + size - static_cast<std::size_t> (n)) % size;

    // Rounding in the subtraction may leave a hair below zero.
    return std::max (0.0, prefixSums[writeIndex] - prefixSums[older]) / n;
}

void SlidingMeanSquare::clear() noexcept
{
    std::fill (prefixSums.begin(), prefixSums.end(), 0.0);
    runningSum = 0.0;
    filled = 0;
}

void SlidingMeanSquare::rebaseIfNeeded() noexcept
{
    if (capacity <= 0)
        return;

    // Squares are never negative, so the entry a whole window back is the smallest. Until the
    // ring has gone round once it is one of the zeros written when the window was emptied.
    const auto oldest = prefixSums[(writeIndex + 1) % prefixSums.size()];

    if (! (oldest >= rebaseThreshold))
        return;

    for (auto& sum : prefixSums)
        sum -= oldest;

    runningSum -= oldest;
}
