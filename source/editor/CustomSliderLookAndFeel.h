#pragma once

#include "PanelLookAndFeel.h"

/** The machined look of the panel's rotary knob: a soft drop shadow, a dark body lit from the
    upper left, a lighter inset cap with a thin dark rim and a dark bar across the cap that turns
    with the value. Everything but the rotary face keeps the panel's look.
*/
class CustomSliderLookAndFeel final : public PanelLookAndFeel
{
public:
    /** The knob never grows beyond this radius, however large its bounds. */
    static constexpr float maximumRadius = 25.6f;

    /** Creates the look. */
    CustomSliderLookAndFeel();

    /** Destroys the look; no component may still use it. */
    ~CustomSliderLookAndFeel() override;

    /** Draws the knob face centred in the given area. */
    void drawRotarySlider (juce::Graphics& g,
                           int x,
                           int y,
                           int width,
                           int height,
                           float sliderPosProportional,
                           float rotaryStartAngle,
                           float rotaryEndAngle,
                           juce::Slider& slider) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CustomSliderLookAndFeel)
};
