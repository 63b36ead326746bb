#include "PanelFocusOutline.h"

#include "CustomSliderLookAndFeel.h"
#include "HardwareToggleButton.h"

namespace
{
/** A lit key's blue, which the halo borrows. */
const juce::Colour haloColour (HardwareToggleButton::onArgb);

/** The key's body inside its component: 16 units in from each side, corners of 22. */
constexpr float keyInset = 16.0f;
constexpr float keyCornerSize = 22.0f;
constexpr float frameCornerSize = 12.0f;
} // namespace

std::unique_ptr<juce::FocusOutline> PanelFocusOutline::createFor (juce::Component& control)
{
    return std::make_unique<juce::FocusOutline> (std::make_unique<PanelFocusOutline> (shapeFor (control)));
}

PanelFocusOutline::Shape PanelFocusOutline::shapeFor (juce::Component& control)
{
    if (auto* slider = dynamic_cast<juce::Slider*> (&control); slider != nullptr && slider->isRotary())
        return Shape::round;

    if (dynamic_cast<HardwareToggleButton*> (&control) != nullptr)
        return Shape::key;

    return Shape::frame;
}

PanelFocusOutline::PanelFocusOutline (Shape shapeToDraw)
    : shape (shapeToDraw)
{
}

juce::Rectangle<int> PanelFocusOutline::getOutlineBounds (juce::Component& control)
{
    // Worked out in the parent's space, where the panel's units are, then carried to the
    // screen through whatever scaling the window applies.
    const auto area = control.getBoundsInParent().toFloat().expanded (margin);

    if (auto* parent = control.getParentComponent())
        return parent->localAreaToGlobal (area).getSmallestIntegerContainer();

    return area.getSmallestIntegerContainer();
}

juce::Path PanelFocusOutline::getRingPath (float width, float height) const
{
    const juce::Rectangle<float> control (margin, margin, juce::jmax (0.0f, width - 2.0f * margin), juce::jmax (0.0f, height - 2.0f * margin));
    juce::Path ring;

    switch (shape)
    {
        case Shape::round:
        {
            const auto radius = juce::jmin (CustomSliderLookAndFeel::maximumRadius, 0.5f * juce::jmin (control.getWidth(), control.getHeight())) + gap;
            ring.addEllipse (juce::Rectangle<float> (2.0f * radius, 2.0f * radius).withCentre (control.getCentre()));
            break;
        }

        case Shape::key:
        {
            const auto body = control.reduced (keyInset);
            ring.addRoundedRectangle (body.expanded (gap), keyCornerSize + gap);
            break;
        }

        case Shape::frame:
            ring.addRoundedRectangle (control.expanded (gap), frameCornerSize);
            break;
    }

    return ring;
}

void PanelFocusOutline::drawOutline (juce::Graphics& g, int width, int height)
{
    const auto ring = getRingPath ((float) width, (float) height);

    // A soft halo, like the glow of a lit key: wide faint strokes under the ring.
    for (const auto thickness : { 9.0f, 6.0f, 4.0f })
    {
        g.setColour (haloColour.withAlpha (0.22f));
        g.strokePath (ring, juce::PathStrokeType (thickness));
    }

    g.setColour (juce::Colour (ringArgb));
    g.strokePath (ring, juce::PathStrokeType (2.0f));
}
