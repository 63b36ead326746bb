#pragma once

#include "AccessibleReadingTracker.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The horizontal bar meter of the analysis input's level.

    A linear dB scale from -28 dB (empty) to 0 dB (full). The fill takes its colour from a
    gradient spread over the whole bar, so a low level reads blue, a level between the two
    bracket marks at -16 and -12 dB ends in green and a level above -9 dB ends in red; a green
    arrow points at -14 dB. The meter keeps no history: any smoothing happens in the processor.

    Assistive technology reads it as a read-only level on the same scale, with the zone it lies in
    ("-14,0 dB: dentro de la zona objetivo"); it is told of a change when the zone changes or the
    level has moved by a whole dB.
*/
class InputMeterComponent final : public juce::Component
{
public:
    /** The level at the empty end of the bar, in dB. */
    static constexpr float minimumDb = -28.0f;

    /** Creates an empty meter showing -100 dB. */
    InputMeterComponent();

    /** Destroys the meter. */
    ~InputMeterComponent() override;

    /** Shows a new level in dB; repaints only when it moved by more than 0.05 dB. */
    void setLevelDb (float newLevelDb);

    /** The level currently shown, in dB. */
    float getLevelDb() const noexcept { return levelDb; }

    /** Where a level lies along the bar, 0 (left end) to 1 (right end). */
    static float levelToPosition (float levelDb) noexcept;

    /** The bar's rectangle inside the component. */
    juce::Rectangle<float> getBarArea() const noexcept { return barArea; }

    /** The down-pointing arrow above the bar. */
    const juce::Path& getPointerPath() const noexcept { return pointerPath; }

    /** Draws track, border, fill, bracket marks and arrow. */
    void paint (juce::Graphics& g) override;

    /** Rebuilds the bar and the marks for the new size. */
    void resized() override;

    /** What a screen reader says for the meter now, e.g. "-20,5 dB: por debajo de la zona
        objetivo", or "sin señal". */
    juce::String getAccessibleReading() const;

    /** A read-only level for assistive technology, on the meter's -28 to 0 dB scale. */
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

    /** Makes the accessibility handler as soon as the meter is in a window, so that the refresh
        tick, which announces changes through it, never has to. */
    void parentHierarchyChanged() override;

private:
    float levelDb = -100.0f;
    AccessibleReadingTracker announcements;
    juce::Rectangle<float> barArea;
    juce::Path lowMarkPath, highMarkPath, pointerPath;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InputMeterComponent)
};
