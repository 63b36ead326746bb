/*
 * Runs a 100 Hz square wave through one band's high-pass, low-pass and mean-square window, then
 * checks that reset clears the running state but leaves the designed sections alone.
 */
#include "engine/AnalysisBand.h"

#include <gtest/gtest.h>

TEST (AnalysisBand, ResetSilencesTheFiltersAndEmptiesTheWindow)
{
    AnalysisBand band;
    band.lowerEdge.prepare (12, ButterworthCascade::Type::highPass);
    band.lowerEdge.setFrequency (48000.0, 44.75214f);
    band.upperEdge.prepare (12, ButterworthCascade::Type::lowPass);
    band.upperEdge.setFrequency (48000.0, 55.86325f);
    band.window.configure (100);

    for (int i = 0; i < 500; ++i)
    {
        const auto out = band.upperEdge.processSample (band.lowerEdge.processSample (i % 480 < 240 ? 1.0 : -1.0));
        band.window.push (out * out);
    }

    ASSERT_GT (*band.window.meanSquare (100), 0.0);

    band.reset();
    EXPECT_FALSE (band.window.meanSquare (100).has_value());

    // Exact zeros out of zero input show that neither filter kept a decaying tail.
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ (band.upperEdge.processSample (band.lowerEdge.processSample (0.0)), 0.0);

    EXPECT_EQ (band.lowerEdge.sections.size(), 6u) << "reset keeps the design";
}
