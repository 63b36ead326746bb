/*
 * Checks the input meter's geometry, colours and repaint rule, mostly by painting it into an image
 * and probing single pixels. The level given to setLevelDb moves the end of the fill, the colour
 * there follows the scale, and the rest of the bar shows the bare track. The last test counts
 * repaints instead of pixels.
 */
#include "editor/InputMeterComponent.h"
#include "EditorTestSupport.h"

#include <gtest/gtest.h>

using namespace EditorTestSupport;

namespace
{
constexpr int meterWidth = 280;
constexpr int meterHeight = 80;
constexpr int barMiddleY = 68; // the bar spans y = 58 to 78
const juce::Colour track (0xFF3A3B3A);

// Compares each channel within 12 steps rather than exactly, and ignores alpha.
bool isTrack (juce::Colour c)
{
    return std::abs (c.getRed() - track.getRed()) < 12 && std::abs (c.getGreen() - track.getGreen()) < 12
           && std::abs (c.getBlue() - track.getBlue()) < 12;
}
} // namespace

TEST (InputMeterComponent, GeometryAtTheCanvasHeight)
{
    InputMeterComponent meter;
    meter.setBounds (0, 0, 161, 80);

    EXPECT_EQ (meter.getBarArea(), juce::Rectangle<float> (0.0f, 58.0f, 161.0f, 20.0f));

    // The arrow ends 1 px above the bar's top at 58 and is centred on the width: 161 / 2 = 80.5.
    const auto arrow = meter.getPointerPath().getBounds();
    EXPECT_NEAR (arrow.getY(), 22.36f, 1.0e-3f);
    EXPECT_NEAR (arrow.getBottom(), 57.0f, 1.0e-3f);
    EXPECT_NEAR (arrow.getCentreX(), 80.5f, 1.0e-3f);
}

TEST (InputMeterComponent, FillEndsAtTheLevelInTheScaleColour)
{
    struct FillCase
    {
        const char* name;
        float levelDb;
        bool (*endClass) (juce::Colour);
    };

    const FillCase cases[] = {
        { "low level is blue", -22.0f, isBlue },
        { "-14 dB ends green at the arrow", -14.0f, isGreen },
        { "-5 dB ends red", -5.0f, isRed },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        InputMeterComponent meter;
        meter.setBounds (0, 0, meterWidth, meterHeight);
        meter.setLevelDb (c.levelDb);

        const auto image = paintToImage (meter);
        const auto endX = juce::roundToInt (InputMeterComponent::levelToPosition (c.levelDb) * (float) meterWidth);

        // Both probes stand 4 px off the end, so neither a blended edge pixel nor the rounding of
        // endX decides the result.
        const auto insideFill = image.getPixelAt (endX - 4, barMiddleY);
        EXPECT_TRUE (c.endClass (insideFill)) << insideFill.toDisplayString (true);
        EXPECT_TRUE (isTrack (image.getPixelAt (endX + 4, barMiddleY)));
        // The left end stays blue in each case: the fill changes colour along its length instead
        // of taking one colour from the level.
        EXPECT_TRUE (isBlue (image.getPixelAt (4, barMiddleY)));
    }
}

TEST (InputMeterComponent, EmptyAndFullEnds)
{
    InputMeterComponent meter;
    meter.setBounds (0, 0, meterWidth, meterHeight);

    for (auto silentDb : { -100.0f, -28.0f })
    {
        meter.setLevelDb (silentDb);
        const auto image = paintToImage (meter);
        EXPECT_TRUE (isTrack (image.getPixelAt (4, barMiddleY)));
        EXPECT_TRUE (isTrack (image.getPixelAt (meterWidth / 2 + 30, barMiddleY)));
        // The arrow is drawn even with no level.
        EXPECT_TRUE (isGreen (image.getPixelAt (meterWidth / 2, 40)));
    }

    meter.setLevelDb (3.0f);
    const auto full = paintToImage (meter);
    EXPECT_TRUE (isRed (full.getPixelAt (meterWidth - 5, barMiddleY)));
    EXPECT_TRUE (isBlue (full.getPixelAt (4, barMiddleY)));
}

TEST (InputMeterComponent, RepaintsOnlyForChangesAboveHalfATenthOfADecibel)
{
    InputMeterComponent meter;
    meter.setBounds (0, 0, meterWidth, meterHeight);
    meter.setLevelDb (-20.0f);
    meter.setVisible (true); // hidden components are never repainted
    auto& probe = RepaintProbe::attachTo (meter);

    meter.setLevelDb (-20.04f);
    // Each value is 0.04 dB from the shown -20, though 0.08 dB from the other. The comparison is
    // with the value kept, which an ignored change leaves alone.
    meter.setLevelDb (-19.96f);
    EXPECT_EQ (probe.count(), 0);
    EXPECT_FLOAT_EQ (meter.getLevelDb(), -20.0f);

    meter.setLevelDb (-19.9f);
    EXPECT_EQ (probe.count(), 1);
    EXPECT_FLOAT_EQ (meter.getLevelDb(), -19.9f);
}
