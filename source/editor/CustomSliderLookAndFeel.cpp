/*
 * Paints a rotary slider as a round knob in back-to-front layers: shadow, rim, cap, outline and a
 * bar turned to the current value. All the shapes derive from one radius and centre, so the knob
 * stays circular and centred whatever the proportions of the area.
 */
#include "CustomSliderLookAndFeel.h"

CustomSliderLookAndFeel::CustomSliderLookAndFeel() = default;

CustomSliderLookAndFeel::~CustomSliderLookAndFeel() = default;

void CustomSliderLookAndFeel::drawRotarySlider (juce::Graphics& g,
                                                int x,
                                                int y,
                                                int width,
                                                int height,
                                                float sliderPosProportional,
                                                float rotaryStartAngle,
                                                float rotaryEndAngle,
                                                juce::Slider&)
{
    const auto w = (float) width;
    const auto h = (float) height;
    // Half the shorter side, capped at maximumRadius: an area of 60 by 40 gives 20 unless the cap
    // is lower.
    const auto radius = juce::jmin (0.5f * juce::jmin (w, h), maximumRadius);
    const juce::Point<float> centre ((float) x + 0.5f * w, (float) y + 0.5f * h);
    const juce::Rectangle<float> knob (centre.x - radius, centre.y - radius, 2.0f * radius, 2.0f * radius);

    // Drawn first and two pixels lower, so the knob covers all but a crescent along its bottom
    // edge.
    g.setColour (juce::Colour (0x66000000));
    g.fillEllipse (knob.translated (0.0f, 2.0f));

    // Lit from the upper left: a linear gradient corner to corner.
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xFF2A2A2A),
                                             knob.getTopLeft(),
                                             juce::Colour (0xFF0A0A0A),
                                             knob.getBottomRight(),
                                             false));
    g.fillEllipse (knob);

    // The cap is inset 2.5 pixels on every side, leaving the darker knob visible as a rim: radius
    // 20 gives a 40 pixel knob and a 35 pixel cap. Below a radius of 2.5 the side would turn
    // negative, hence the clamp to zero.
    const auto capSide = juce::jmax (0.0f, 2.0f * radius - 5.0f);
    const juce::Rectangle<float> cap (knob.getX() + 2.5f, knob.getY() + 2.5f, capSide, capSide);

    g.setGradientFill (juce::ColourGradient (juce::Colour (0xFF4A4C50),
                                             cap.getTopLeft(),
                                             juce::Colour (0xFF2B2D31),
                                             cap.getBottomRight(),
                                             false));
    g.fillEllipse (cap);

    g.setColour (juce::Colour (0xB2000000));
    g.drawEllipse (cap, 1.0f);

    // A bar through the centre, so the value reads as a turned slot rather than a pointer.
    juce::Path bar;
    // Built around the origin so that the rotation turns it about its own middle; it is moved to
    // the knob's centre only afterwards. At radius 20 it is 32 pixels long and 4 thick.
    bar.addRectangle (-0.8f * radius, -2.0f, 1.6f * radius, 4.0f);

    // Interpolates linearly in radians: a start of 1, an end of 5 and a position of 0.5 give 3.
    const auto angle = rotaryStartAngle + sliderPosProportional * (rotaryEndAngle - rotaryStartAngle);
    g.setColour (juce::Colour (0xFF121212));
    g.fillPath (bar, juce::AffineTransform::rotation (angle).translated (centre));
}
