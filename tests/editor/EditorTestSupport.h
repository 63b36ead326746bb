#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace EditorTestSupport
{
/** Records every invalidation of the component it is attached to, which is what repaint()
        amounts to for a component without a window of its own; no display is needed. The
        component owns the probe, so it lives as long as the component. */
class RepaintProbe final : public juce::CachedComponentImage
{
public:
    /** Attaches a new probe to the component and returns it. */
    static RepaintProbe& attachTo (juce::Component& component)
    {
        auto* probe = new RepaintProbe (component);
        component.setCachedComponentImage (probe); // this itself repaints once
        probe->reset();
        return *probe;
    }

    /** Invalidations seen since the last reset. */
    int count() const noexcept { return invalidations; }

    /** True if the whole component was invalidated since the last reset. */
    bool sawWholeComponent() const noexcept { return wholeComponent; }

    /** The areas invalidated since the last reset, in the component's coordinates. */
    const juce::RectangleList<int>& areas() const noexcept { return dirty; }

    /** Forgets what was seen so far. */
    void reset()
    {
        invalidations = 0;
        wholeComponent = false;
        dirty.clear();
    }

    void paint (juce::Graphics& g) override { owner.paintEntireComponent (g, false); }

    bool invalidateAll() override
    {
        ++invalidations;
        wholeComponent = true;
        dirty.add (owner.getLocalBounds());
        return true;
    }

    bool invalidate (const juce::Rectangle<int>& area) override
    {
        ++invalidations;
        dirty.add (area);
        return true;
    }

    void releaseResources() override {}

private:
    explicit RepaintProbe (juce::Component& component)
        : owner (component)
    {
    }

    juce::Component& owner;
    int invalidations = 0;
    bool wholeComponent = false;
    juce::RectangleList<int> dirty;
};

/** Paints a component and its children into a new transparent image of its size. */
inline juce::Image paintToImage (juce::Component& component)
{
    juce::Image image (juce::Image::ARGB, juce::jmax (1, component.getWidth()), juce::jmax (1, component.getHeight()), true);
    juce::Graphics g (image);
    component.paintEntireComponent (g, true);
    return image;
}

/** A left-button mouse event on the component at a local position, for a press that began
        at downPosition. */
inline juce::MouseEvent makeMouseEvent (juce::Component& component, juce::Point<float> position, juce::Point<float> downPosition)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(),
                             position,
                             juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier),
                             juce::MouseInputSource::defaultPressure,
                             juce::MouseInputSource::defaultOrientation,
                             juce::MouseInputSource::defaultRotation,
                             juce::MouseInputSource::defaultTiltX,
                             juce::MouseInputSource::defaultTiltY,
                             &component,
                             &component,
                             now,
                             downPosition,
                             now,
                             1,
                             position != downPosition);
}

/** A left-button press on the component at the given local position. */
inline juce::MouseEvent makeMouseDown (juce::Component& component, juce::Point<float> position)
{
    return makeMouseEvent (component, position, position);
}

/** Broad colour classes for pixel probes: rendering details may shift exact values. */
inline bool isGreen (juce::Colour c) { return c.getGreen() > c.getRed() + 60 && c.getGreen() > c.getBlue() + 30; }
inline bool isRed (juce::Colour c) { return c.getRed() > c.getGreen() + 80 && c.getRed() > c.getBlue() + 60; }
inline bool isBlue (juce::Colour c) { return c.getBlue() > c.getRed() + 60 && c.getBlue() > c.getGreen() + 20; }
inline bool isDark (juce::Colour c) { return c.getRed() < 60 && c.getGreen() < 60 && c.getBlue() < 60; }
inline bool isGrey (juce::Colour c)
{
    return std::abs (c.getRed() - c.getBlue()) < 25 && std::abs (c.getRed() - c.getGreen()) < 25;
}
} // namespace EditorTestSupport
