/*
 * Pushes known squares into a SlidingMeanSquare and checks the mean over the newest ones. The
 * order is configure, push, then meanSquare, which gives an empty optional while the window holds
 * nothing.
 */
#include "engine/SlidingMeanSquare.h"

#include <gtest/gtest.h>

TEST (SlidingMeanSquare, MeasuresTheRequestedSpanOfTheNewestSquares)
{
    SlidingMeanSquare window;
    window.configure (3);

    for (double square : { 1.0, 4.0, 9.0, 16.0, 25.0 })
        window.push (square);

    EXPECT_EQ (window.filled, 3);

    struct Case
    {
        int requested;
        double expected;
    };

    // Capacity 3 keeps 9, 16 and 25. A request for 2 gives (16 + 25) / 2 = 20.5; 10 is cut to the
    // 3 held, and 0 or less is raised to 1.
    for (const auto& c : { Case { 3, 50.0 / 3.0 }, Case { 2, 20.5 }, Case { 10, 50.0 / 3.0 }, Case { 0, 25.0 }, Case { -5, 25.0 } })
    {
        const auto mean = window.meanSquare (c.requested);
        ASSERT_TRUE (mean.has_value());
        EXPECT_DOUBLE_EQ (*mean, c.expected) << "requested " << c.requested;
    }
}

TEST (SlidingMeanSquare, AveragesOnlyWhatItHoldsWhileFilling)
{
    SlidingMeanSquare window;
    window.configure (3);
    window.push (4.0);
    // Divides by the one value held, not by the three requested.
    EXPECT_DOUBLE_EQ (*window.meanSquare (3), 4.0);
}

TEST (SlidingMeanSquare, EmptyOrUnconfiguredWindowsHaveNoValue)
{
    SlidingMeanSquare window;
    window.push (4.0);
    EXPECT_FALSE (window.meanSquare (1).has_value()) << "capacity 0 ignores pushes";
    EXPECT_EQ (window.filled, 0);

    window.configure (4);
    EXPECT_FALSE (window.meanSquare (4).has_value());

    window.push (2.0);
    window.clear();
    EXPECT_FALSE (window.meanSquare (4).has_value());
    EXPECT_EQ (window.capacity, 4);

    window.push (9.0);
    EXPECT_DOUBLE_EQ (*window.meanSquare (4), 9.0) << "a cleared window starts afresh";
}

TEST (SlidingMeanSquare, SlidesOverManyWrapsWithoutDrift)
{
    SlidingMeanSquare window;
    window.configure (5);

    // The values count as squares already, so the mean is (8 + 9 + 0 + 1 + 2) / 5 = 4.
    for (int i = 0; i < 100003; ++i)
        window.push (static_cast<double> (i % 10));

    // The last five pushes were 8, 9, 0, 1, 2 (100002 % 10 == 2).
    EXPECT_NEAR (*window.meanSquare (5), 4.0, 1e-9);
    EXPECT_NEAR (*window.meanSquare (2), 1.5, 1e-9);
}
