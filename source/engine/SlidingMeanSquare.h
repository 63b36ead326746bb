#pragma once

#include <cstddef>
#include <optional>
#include <vector>

/** Mean square of the last n pushed samples, for any n up to the capacity, in constant time.

    The ring holds running sums rather than squares: the sum of the last n squares is the
    newest running sum minus the one stored n pushes earlier. The ring is one entry longer
    than the capacity so that the entry n pushes back is always still there.
*/
class SlidingMeanSquare final
{
public:
    /** Sets the capacity and empties the window. Allocates; never call it from processBlock. */
    void configure (int newCapacity);

    /** Adds one squared sample; ignored while the capacity is 0. */
    void push (double square) noexcept
    {
        if (capacity <= 0)
            return;

        runningSum += square;

        if (++writeIndex == prefixSums.size())
            writeIndex = 0;

        prefixSums[writeIndex] = runningSum;

        if (filled < capacity)
            ++filled;
    }

    /** Pushes the square of each of count samples, squared in double precision: the same
        sums as count calls of push(), without the per-sample checks. */
    void pushSquaredSamples (const float* samples, int count) noexcept;

    /** Takes count running sums read at sums[0], sums[stride], ... that a caller formed by
        adding squares to runningSum one by one, in order, as push() does; the window ends up
        exactly as if those squares had been pushed. */
    void pushRunningSums (const double* sums, int count, int stride) noexcept;

    /** Mean of the last min(filled, capacity, requested) squares (one square when requested
        is 0 or less), or nothing while the window is empty. */
    std::optional<double> meanSquare (int requested) const noexcept;

    /** Empties the window, keeping its capacity. */
    void clear() noexcept;

    /** Ring of capacity + 1 running sums; entry writeIndex is the newest. */
    std::vector<double> prefixSums;

    /** Sum of all squares pushed since the last configure or clear. */
    double runningSum = 0.0;

    /** Longest span that can be measured; 0 until configured. */
    int capacity = 0;

    /** Samples pushed since the last configure or clear, at most capacity. */
    int filled = 0;

    /** Ring position of the newest running sum. */
    std::size_t writeIndex = 0;

private:
    void addFilled (int count) noexcept;
};
