/*
 * Checks a lamp in three stages: the mapping from deviation to colour and glow strength, the
 * painted result, and the repaints its setters cause. The mapping runs from green to red above the
 * target and from green to dark below it, and the glow fades only on the quiet side. Flat mode
 * widens the lower tolerance and leaves the upper one alone.
 */
#include "editor/LedComponent.h"
#include "EditorTestSupport.h"

#include <gtest/gtest.h>

using namespace EditorTestSupport;

namespace
{
const juce::Colour green (LedComponent::greenArgb);
const juce::Colour red (LedComponent::redArgb);
const juce::Colour off (LedComponent::offArgb);

// Tolerances are positive distances from 0 dB, and each fade is 3 dB wide beyond them. At 3.0 dB
// with 1.5 above, (3.0 - 1.5) / 3 = 0.5, half way to red. At -4 dB with 3 below, (4 - 3) / 3 is a
// third of the way to dark, which leaves an intensity of 2/3.
struct VisualCase
{
    const char* name;
    float deviationDb, belowDb, aboveDb;
    juce::Colour expectedColour;
    float expectedIntensity;
};

// Band tolerances: 30 Hz (6 below, 1.5 above), 50 Hz (3, 3); flat mode lowers every band to 9 below.
const VisualCase visualCases[] = {
    { "new lamp at the target", 0.0f, 6.0f, 1.5f, green, 1.0f },
    { "30 Hz exactly at the upper tolerance", 1.5f, 6.0f, 1.5f, green, 1.0f },
    { "30 Hz half way to red", 3.0f, 6.0f, 1.5f, green.interpolatedWith (red, 0.5f), 1.0f },
    { "30 Hz fully red", 4.5f, 6.0f, 1.5f, red, 1.0f },
    { "30 Hz far too loud stays red", 40.0f, 6.0f, 1.5f, red, 1.0f },
    { "30 Hz exactly at the lower tolerance", -6.0f, 6.0f, 1.5f, green, 1.0f },
    { "30 Hz half way to dark", -7.5f, 6.0f, 1.5f, green.interpolatedWith (off, 0.5f), 0.5f },
    { "30 Hz fully dark", -9.0f, 6.0f, 1.5f, off, 0.0f },
    { "50 Hz a third of the way to dark", -4.0f, 3.0f, 3.0f, green.interpolatedWith (off, 1.0f / 3.0f), 2.0f / 3.0f },
    { "50 Hz flat mode keeps -4 dB green", -4.0f, 9.0f, 3.0f, green, 1.0f },
    { "silence before any measurement", -100.0f, 3.0f, 1.5f, off, 0.0f },
    { "silence in flat mode", -100.0f, 9.0f, 1.5f, off, 0.0f },
};
} // namespace

TEST (LedComponent, ComputeVisualMapsDeviationToColourAndGlow)
{
    for (const auto& c : visualCases)
    {
        SCOPED_TRACE (c.name);
        const auto visual = LedComponent::computeVisual (c.deviationDb, c.belowDb, c.aboveDb, 3.0f);
        // Colours are compared bit for bit, so the mapping must round its blends just as
        // interpolatedWith does for the table.
        EXPECT_EQ (visual.colour.getARGB(), c.expectedColour.getARGB());
        EXPECT_NEAR (visual.intensity, c.expectedIntensity, 1.0e-5f);
    }
}

TEST (LedComponent, PaintedLampShowsStateAtLensCentreAndInGlowRing)
{
    struct PaintCase
    {
        const char* name;
        int band;
        float deviationDb;
        bool flat;
        bool (*lensClass) (juce::Colour);
        bool glow;
    };

    const PaintCase cases[] = {
        { "within tolerance", 0, 0.0f, false, isGreen, true },
        { "too loud", 1, 8.0f, false, isRed, true },
        { "too quiet", 2, -8.0f, false, isDark, false },
        { "quiet but within the flat tolerance", 2, -8.0f, true, isGreen, true },
        { "never measured", 3, -100.0f, false, isDark, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        LedComponent led (c.band);
        led.setBounds (0, 0, 149, 149);
        // For band 2 at -8 dB this alone decides between dark and green, as flat mode accepts 9 dB
        // below.
        led.setFlatMode (c.flat);
        led.setDeviationDb (c.deviationDb);

        const auto image = paintToImage (led);
        const auto lensCentre = image.getPixelAt (74, 74);
        EXPECT_TRUE (c.lensClass (lensCentre)) << lensCentre.toDisplayString (true);

        // Between the bezel (radius 54.5) and the outermost glow layer (radius 65.5).
        const auto glowRing = image.getPixelAt (74, 14);
        // The probe lies 60 px above the lamp's centre: pixel (74, 14) has its middle at y = 14.5,
        // the lamp at 74.5.
        if (c.glow)
            EXPECT_GT (glowRing.getAlpha(), 20);
        else
            EXPECT_EQ (glowRing.getAlpha(), 0);

        // Outside the glow nothing is drawn.
        EXPECT_EQ (image.getPixelAt (2, 2).getAlpha(), 0);
    }
}

TEST (LedComponent, SettersRepaintOnlyBeyondTheirThresholds)
{
    LedComponent led (0);
    led.setBounds (0, 0, 149, 149);
    led.setVisible (true); // hidden components are never repainted
    // Attached last, so repaints from sizing and showing the lamp are not counted.
    auto& probe = RepaintProbe::attachTo (led);

    led.setDeviationDb (0.0009f);
    led.setFlatMode (false);
    EXPECT_EQ (probe.count(), 0);
    EXPECT_FLOAT_EQ (led.getDeviationDb(), 0.0f);

    led.setDeviationDb (0.0011f);
    EXPECT_EQ (probe.count(), 1);
    EXPECT_FLOAT_EQ (led.getDeviationDb(), 0.0011f);

    // Small steps accumulate against the shown value, not the last value given.
    led.setDeviationDb (0.0016f);
    // This is 0.0009 from the shown 0.0011, still within the threshold; 0.0022 is 0.0011 away and
    // repaints.
    led.setDeviationDb (0.0020f);
    EXPECT_EQ (probe.count(), 1);
    led.setDeviationDb (0.0022f);
    EXPECT_EQ (probe.count(), 2);

    led.setFlatMode (true);
    EXPECT_EQ (probe.count(), 3);
    led.setFlatMode (true);
    EXPECT_EQ (probe.count(), 3);
    EXPECT_TRUE (probe.sawWholeComponent());
}
