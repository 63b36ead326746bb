/*
 * Paints two decorations straight into the caller's graphics context, keeping no state between
 * calls. The screw is built from its radius and turned by a temporary transform, while the bracket
 * and its caption are placed from the sides and bottom edge of a rectangle.
 */
#include "PanelOrnaments.h"

namespace PanelOrnaments
{
void drawScrew (juce::Graphics& g, juce::Point<float> centre, float angle)
{
    const juce::Graphics::ScopedSaveState savedState (g);

    // The cross and the gradient's highlight turn with the head; the disc looks the same.
    g.addTransform (juce::AffineTransform::rotation (angle, centre.x, centre.y));

    // With a radius of 20.3 the highlight sits 8.12 up and left of the centre, and the slots reach
    // 12.18 each way, short of the rim. The gradient is radial around the highlight, and the
    // second point sets how far it reaches.
    const auto highlightOffset = 0.4f * screwRadius;
    const auto shadowOffset = 0.5f * screwRadius;
    const auto slotHalfLength = 0.6f * screwRadius;

    g.setGradientFill (juce::ColourGradient (juce::Colour (0xFF5A5A5D),
                                             centre.x - highlightOffset,
                                             centre.y - highlightOffset,
                                             juce::Colour (0xFF101010),
                                             centre.x + shadowOffset,
                                             centre.y + shadowOffset,
                                             true));

    const juce::Rectangle<float> head (centre.x - screwRadius, centre.y - screwRadius, 2.0f * screwRadius, 2.0f * screwRadius);
    g.fillEllipse (head);

    g.setColour (juce::Colour (0x99000000));
    g.drawEllipse (head, 2.1f);

    g.setColour (juce::Colour (0xB2000000));
    g.drawLine (centre.x - slotHalfLength, centre.y, centre.x + slotHalfLength, centre.y, 2.64f);
    g.drawLine (centre.x, centre.y - slotHalfLength, centre.x, centre.y + slotHalfLength, 2.64f);
}

// Only the left, right and bottom of area matter. For {55, 395, 501, 116} the bracket runs from x
// 55 to 556, with its base at y 511 and its ends at 495. The caption box starts at y 517, below
// area, so the caller must leave room there.
void drawGroupBracket (juce::Graphics& g, juce::Rectangle<int> area, const juce::String& text, const juce::Font& font)
{
    const auto left = (float) area.getX();
    const auto right = (float) area.getRight();
    const auto bottom = (float) area.getBottom();

    // A flat U whose ends rise 16 px, its corners curved over 10 px.
    juce::Path bracket;
    bracket.startNewSubPath (left, bottom - 16.0f);
    bracket.lineTo (left, bottom - 10.0f);
    bracket.quadraticTo (left, bottom, left + 10.0f, bottom);
    bracket.lineTo (right - 10.0f, bottom);
    bracket.quadraticTo (right, bottom, right, bottom - 10.0f);
    bracket.lineTo (right, bottom - 16.0f);

    g.setColour (juce::Colour (0x80FFFFFF));
    g.strokePath (bracket, juce::PathStrokeType (1.5f));

    g.setColour (juce::Colour (0xD9FFFFFF));
    g.setFont (font);
    g.drawText (text, juce::Rectangle<float> (left - 20.0f, bottom + 6.0f, right - left + 40.0f, 30.0f), juce::Justification::centred, true);
}
} // namespace PanelOrnaments
