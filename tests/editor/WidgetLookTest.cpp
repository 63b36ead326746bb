#include "EditorTestSupport.h"
#include "editor/CustomSliderLookAndFeel.h"
#include "editor/HardwareToggleButton.h"
#include "editor/PanelOrnaments.h"

#include <BinaryData.h>
#include <gtest/gtest.h>

using namespace EditorTestSupport;

//==============================================================================
TEST (HardwareToggleButton, LitKeyIsBlueWithGlowAndUnlitKeyIsGreyWithout)
{
    HardwareToggleButton button ("Normal");
    button.setBounds (0, 0, 187, 122);

    const auto unlit = paintToImage (button);
    button.setToggleState (true, juce::dontSendNotification);
    const auto lit = paintToImage (button);

    // Left part of the key body, clear of the caption.
    const auto litFace = lit.getPixelAt (24, 61);
    const auto unlitFace = unlit.getPixelAt (24, 61);
    EXPECT_TRUE (isBlue (litFace)) << litFace.toDisplayString (true);
    EXPECT_TRUE (isGrey (unlitFace)) << unlitFace.toDisplayString (true);

    // The glow lies in the 16 px margin: only a lit key has one.
    EXPECT_GT (lit.getPixelAt (10, 61).getAlpha(), 0);
    EXPECT_EQ (unlit.getPixelAt (10, 61).getAlpha(), 0);
    EXPECT_EQ (lit.getPixelAt (3, 61).getAlpha(), 0);

    // Turning it off again leaves nothing of the lit state behind.
    button.setToggleState (false, juce::dontSendNotification);
    const auto again = paintToImage (button);
    for (auto point : { juce::Point<int> (24, 61), juce::Point<int> (10, 61), juce::Point<int> (93, 61) })
        EXPECT_EQ (again.getPixelAt (point.x, point.y), unlit.getPixelAt (point.x, point.y));
}

TEST (HardwareToggleButton, HoverAndPressDoNotChangeTheLook)
{
    HardwareToggleButton button ("Lenta");
    button.setBounds (0, 0, 187, 122);

    for (auto lit : { false, true })
    {
        button.setToggleState (lit, juce::dontSendNotification);
        button.setState (juce::Button::buttonNormal);
        const auto plain = paintToImage (button);

        for (auto state : { juce::Button::buttonOver, juce::Button::buttonDown })
        {
            button.setState (state);
            const auto other = paintToImage (button);
            for (auto point : { juce::Point<int> (24, 61), juce::Point<int> (93, 61), juce::Point<int> (93, 20), juce::Point<int> (10, 61) })
                EXPECT_EQ (other.getPixelAt (point.x, point.y), plain.getPixelAt (point.x, point.y));
        }
    }
}

//==============================================================================
namespace
{
juce::Image paintKnob (int width, int height, float position)
{
    CustomSliderLookAndFeel look;
    juce::Slider slider;
    juce::Image image (juce::Image::ARGB, width, height, true);
    juce::Graphics g (image);
    const auto start = 1.2f * juce::MathConstants<float>::pi;
    const auto end = 2.8f * juce::MathConstants<float>::pi;
    look.drawRotarySlider (g, 0, 0, width, height, position, start, end, slider);
    return image;
}

/** The indicator bar is almost black; the cap around it is a lighter grey. */
bool isBar (juce::Colour c) { return c.getAlpha() == 255 && c.getRed() < 0x20 && c.getGreen() < 0x20; }
} // namespace

TEST (CustomSliderLookAndFeel, BarIsHorizontalAtMidPositionAndTurnsWithTheValue)
{
    const auto middle = paintKnob (51, 51, 0.5f);
    EXPECT_TRUE (isBar (middle.getPixelAt (10, 25)));
    EXPECT_TRUE (isBar (middle.getPixelAt (40, 25)));
    EXPECT_FALSE (isBar (middle.getPixelAt (25, 12)));

    // At the ends the bar runs diagonally, mirror images of each other.
    const auto start = paintKnob (51, 51, 0.0f);
    const auto end = paintKnob (51, 51, 1.0f);
    EXPECT_FALSE (isBar (start.getPixelAt (10, 25)));
    EXPECT_TRUE (isBar (start.getPixelAt (15, 18))); // upper left
    EXPECT_TRUE (isBar (start.getPixelAt (35, 32))); // lower right
    EXPECT_TRUE (isBar (end.getPixelAt (35, 18))); // upper right
    EXPECT_TRUE (isBar (end.getPixelAt (15, 32))); // lower left
}

TEST (CustomSliderLookAndFeel, KnobNeverGrowsBeyondItsMaximumRadius)
{
    const auto image = paintKnob (200, 120, 0.5f);

    // Centred at (100, 60) with radius 25.6: the body ends there, and the rest stays untouched.
    EXPECT_EQ (image.getPixelAt (100, 60 - 30).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (100 - 30, 60).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (100, 60 - 23).getAlpha(), 255);
    EXPECT_EQ (image.getPixelAt (2, 2).getAlpha(), 0);
}

//==============================================================================
TEST (PanelOrnaments, ScrewLeavesTheContextAsItWas)
{
    juce::Image image (juce::Image::ARGB, 100, 100, true);
    juce::Graphics g (image);
    g.setColour (juce::Colours::blue);

    PanelOrnaments::drawScrew (g, { 50.0f, 50.0f }, 0.7f);

    // Neither the rotation nor the screw's colours leak: an axis-aligned square lands where asked.
    g.fillRect (0, 0, 10, 10);
    EXPECT_EQ (image.getPixelAt (1, 8), juce::Colours::blue);
    EXPECT_EQ (image.getPixelAt (8, 1), juce::Colours::blue);
    EXPECT_EQ (image.getPixelAt (12, 12).getAlpha(), 0);

    // The head is drawn, 20.3 px in radius.
    EXPECT_EQ (image.getPixelAt (50 + 15, 50).getAlpha(), 255);
    EXPECT_EQ (image.getPixelAt (50 + 24, 50).getAlpha(), 0);
}

TEST (PanelOrnaments, ScrewSlotsTurnWithTheAngle)
{
    auto slotDarkness = [] (float angle, juce::Point<int> probe)
    {
        juce::Image image (juce::Image::ARGB, 100, 100, true);
        juce::Graphics g (image);
        PanelOrnaments::drawScrew (g, { 50.0f, 50.0f }, angle);
        return image.getPixelAt (probe.x, probe.y).getBrightness();
    };

    // A point on the horizontal slot at angle 0 is off the slots at 45 degrees.
    const juce::Point<int> onHorizontalSlot (60, 50);
    EXPECT_LT (slotDarkness (0.0f, onHorizontalSlot), slotDarkness (juce::MathConstants<float>::pi / 4.0f, onHorizontalSlot));
}

TEST (PanelOrnaments, GroupBracketRunsAlongTheBottomEdgeWithTheCaptionBelow)
{
    juce::Image image (juce::Image::ARGB, 620, 600, true);
    juce::Graphics g (image);
    const auto bold = juce::Typeface::createSystemTypefaceFor (BinaryData::SourceSans3Bold_ttf, (size_t) BinaryData::SourceSans3Bold_ttfSize);
    const juce::Font font (juce::FontOptions (bold).withHeight (38.0f));

    PanelOrnaments::drawGroupBracket (g, { 55, 395, 501, 116 }, "RESPUESTA", font);

    EXPECT_GT (image.getPixelAt (300, 511).getAlpha(), 0); // bottom run
    EXPECT_GT (image.getPixelAt (55, 500).getAlpha(), 0); // left end rising
    EXPECT_GT (image.getPixelAt (556, 500).getAlpha(), 0); // right end rising
    EXPECT_EQ (image.getPixelAt (55, 490).getAlpha(), 0); // ends rise only 16 px
    EXPECT_EQ (image.getPixelAt (300, 480).getAlpha(), 0); // nothing inside the area

    // The caption sits centred in (35, 517, 541, 30).
    const auto caption = image.getBounds().getIntersection ({ 35, 517, 541, 30 });
    int inkLeft = 10000, inkRight = -1;
    for (int y = caption.getY(); y < caption.getBottom(); ++y)
        for (int x = caption.getX(); x < caption.getRight(); ++x)
            if (image.getPixelAt (x, y).getAlpha() > 128)
            {
                inkLeft = std::min (inkLeft, x);
                inkRight = std::max (inkRight, x);
            }

    ASSERT_GE (inkRight, 0);
    EXPECT_NEAR ((inkLeft + inkRight) / 2.0, 305.5, 4.0);

    // No ink outside the bracket and its caption box.
    for (int y = 548; y < 600; y += 3)
        for (int x = 0; x < 620; x += 3)
            ASSERT_EQ (image.getPixelAt (x, y).getAlpha(), 0) << x << "," << y;
}
