// The verdict the LEDs show and the analyser reports: each band's range, and which side of it a
// deviation lies on, with the range's edges still within.

#include "engine/BandTolerance.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

TEST (BandTolerance, EachBandsRangeInEachModeKeepsItsEdgesWithin)
{
    struct Case
    {
        int band;
        bool flat;
        float belowDb, aboveDb;
    };

    const Case cases[] = {
        { 0, false, 6.0f, 1.5f },
        { 1, false, 3.0f, 3.0f },
        { 2, false, 3.0f, 1.5f },
        { 3, false, 3.0f, 1.5f },
        { 0, true, 9.0f, 1.5f },
        { 1, true, 9.0f, 3.0f },
        { 3, true, 9.0f, 1.5f },
        { -2, false, 6.0f, 1.5f }, // limited to the first band
        { 9, true, 9.0f, 1.5f }, // and to the last
    };

    constexpr auto inf = std::numeric_limits<float>::infinity();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "band " << c.band << (c.flat ? ", flat" : ""));
        const auto tolerance = BandTolerance::forBand (c.band, c.flat);
        EXPECT_EQ (tolerance.belowDb, c.belowDb);
        EXPECT_EQ (tolerance.aboveDb, c.aboveDb);

        EXPECT_EQ (tolerance.classify (0.0f), BandState::within);
        EXPECT_EQ (tolerance.classify (-c.belowDb), BandState::within);
        EXPECT_EQ (tolerance.classify (c.aboveDb), BandState::within);
        EXPECT_EQ (tolerance.classify (std::nextafter (c.aboveDb, inf)), BandState::tooLoud);
        EXPECT_EQ (tolerance.classify (std::nextafter (-c.belowDb, -inf)), BandState::tooQuiet);
        EXPECT_EQ (tolerance.classify (-100.0f), BandState::tooQuiet) << "the floor, before anything was measured";
    }
}
