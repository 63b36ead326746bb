#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** The keyboard-focus outline of the panel's controls, drawn in the panel's own style instead
    of the framework's yellow rectangle: a thin ring in the white of the panel's captions with a
    soft halo in the blue of a lit key, following the control's shape (round around the knob,
    the key's rounded body around a key, a rounded frame around the logo and the update strip).
*/
class PanelFocusOutline final : public juce::FocusOutline::OutlineWindowProperties
{
public:
    /** The shape an outline follows. */
    enum class Shape
    {
        /** A circle around the face of a round control (the knob). */
        round,
        /** The rounded body of a key, inside its glow margin. */
        key,
        /** A rounded frame around the whole control. */
        frame
    };

    /** The ring's colour: the white of the panel's captions. */
    static constexpr juce::uint32 ringArgb = 0xE6FFFFFF;

    /** How far the ring lies outside the control's shape, in panel units. */
    static constexpr float gap = 5.0f;

    /** The outline for a control, whose shape follows from the control's kind. */
    static std::unique_ptr<juce::FocusOutline> createFor (juce::Component& control);

    /** The shape the outline of a control follows. */
    static Shape shapeFor (juce::Component& control);

    /** An outline of the given shape. */
    explicit PanelFocusOutline (Shape shapeToDraw);

    /** The control's area with room for the ring and its halo, on the screen. */
    juce::Rectangle<int> getOutlineBounds (juce::Component& control) override;

    /** Draws the ring and its halo in an area as large as getOutlineBounds gave. */
    void drawOutline (juce::Graphics& g, int width, int height) override;

    /** The ring's path within an outline area of the given size. */
    juce::Path getRingPath (float width, float height) const;

private:
    /** Room around the control for the gap, the ring and the halo. */
    static constexpr float margin = gap + 8.0f;

    const Shape shape;
};
