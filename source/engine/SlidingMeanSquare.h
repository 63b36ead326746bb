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

    /** Once the oldest stored running sum has reached rebaseThreshold, subtracts it from every
        entry and from runningSum; the differences, and so every mean square, stay the same.
        Without this, a burst of huge samples would leave sums so large that ordinary squares
        vanish in their rounding and the window would read silence long after the burst. It
        walks the whole ring when it rebases (about once a minute with loud input, every block
        while extreme input fills the window): call it between blocks, never per sample. */
    void rebaseIfNeeded() noexcept;

    /** Size of the oldest running sum at which rebaseIfNeeded() starts again from zero. Each
        new square is rounded to the precision of the sum it is added to, so the sums must stay
        small for quiet passages to read right: 2^20 is about a minute of full-scale material,
        and one walk over the ring per minute costs nothing next to the minute's filtering. */
    static constexpr double rebaseThreshold = 1048576.0;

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
