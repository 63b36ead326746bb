#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The panel's hardware details, drawn by the canvas wherever it places them. */
namespace PanelOrnaments
{
/** Radius of a screw head. */
constexpr float screwRadius = 20.3f;

/** Draws a cross-head screw centred on the given point, its head turned clockwise by angle
        radians. Leaves the context's transform, colour and fill as they were. */
void drawScrew (juce::Graphics& g, juce::Point<float> centre, float angle);

/** Draws a thin rounded bracket along the bottom edge of area, with the text centred below
        it in the given font. Leaves the context's colour and font changed. */
void drawGroupBracket (juce::Graphics& g, juce::Rectangle<int> area, const juce::String& text, const juce::Font& font);
} // namespace PanelOrnaments
