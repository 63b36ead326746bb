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
