#pragma once

#include "AccessibleReadingTracker.h"
#include "PanelAccessibilityText.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The round indicator lamp of one analysis band.

    Green while the band lies within its tolerance, blending towards red as it gets too loud and
    fading towards dark, losing its glow, as it gets too quiet. The lamp never reads the
    processor's live state: the canvas pushes the band's deviation and the flat-mode flag into it
    on every refresh tick, and the setters repaint only when the shown state really changes.

    Assistive technology reads the lamp as a read-only value that names the band, its state and
    the deviation ("30Hz: dentro de tolerancia, -0,5 dB"); it is told of a change when the state
    changes or the deviation has moved by a whole dB.
*/
class LedComponent final : public juce::Component
{
public:
    /** What the lamp shows for one deviation: the lens colour and the strength of its glow. */
    struct Visual
    {
        /** Colour of the lens and of the glow. */
        juce::Colour colour;
        /** Strength of the glow, 0 (none) to 1 (full). */
        float intensity = 1.0f;
    };

    /** The lamp's colour while the band is within its tolerance. */
    static constexpr juce::uint32 greenArgb = 0xFF2ECC71;
    /** The colour a band that is too loud blends towards. */
    static constexpr juce::uint32 redArgb = 0xFFE74C3C;
    /** The colour a band that is too quiet fades towards. */
    static constexpr juce::uint32 offArgb = 0xFF121416;
    /** How a band lies against its target. */
    using Status = BandState;

    /** Creates the lamp of band 0 to 3 (30, 50, 70, 90 Hz). */
    explicit LedComponent (int bandIndex);

    /** Destroys the lamp. */
    ~LedComponent() override;

    /** Shows a new deviation from the band's target, in dB; repaints only when it moved by more
        than 0.001 dB. */
    void setDeviationDb (float newDeviationDb);

    /** Switches the flat-calibration tolerances on or off; repaints only on a change. */
    void setFlatMode (bool shouldBeFlat);

    /** The deviation currently shown, in dB. */
    float getDeviationDb() const noexcept { return deviationDb; }

    /** True while the flat-calibration tolerances are in use. */
    bool isFlatMode() const noexcept { return flatMode; }

    /** The band this lamp shows. */
    int getBandIndex() const noexcept { return bandIndex; }

    /** The caption of band 0 to 3: "30Hz", "50Hz", "70Hz" or "90Hz". */
    static juce::String getBandName (int bandIndex);

    /** Whether a deviation lies within the tolerances (both given as positive dB), above them or
        below them; a deviation exactly at a tolerance is still within it. */
    static Status classify (float deviationDb, float toleranceBelowDb, float toleranceAboveDb) noexcept;

    /** The state the lamp shows now. */
    Status getStatus() const noexcept;

    /** What a screen reader says for the lamp now, e.g. "50Hz: demasiado fuerte, +4,2 dB". */
    juce::String getAccessibleReading() const;

    /** Maps a deviation and the band's tolerances (both given as positive dB) to the lamp's
        colour and glow; fadeRangeDb is how far beyond a tolerance the change takes to complete. */
    static Visual computeVisual (float deviationDb, float toleranceBelowDb, float toleranceAboveDb, float fadeRangeDb);

    /** The visual for the lamp's current state and band. */
    Visual getCurrentVisual() const;

    /** Draws glow, bezel, lens, highlight and rim. */
    void paint (juce::Graphics& g) override;

    /** A read-only value for assistive technology: the band, its state and the deviation. */
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

    /** Makes the accessibility handler as soon as the lamp is in a window, so that the refresh
        tick, which announces changes through it, never has to. */
    void parentHierarchyChanged() override;

private:
    BandTolerance getTolerance() const noexcept;
    void announceIfWorthIt();

    const int bandIndex;
    float deviationDb = 0.0f;
    bool flatMode = false;
    const float fadeRangeDb = 3.0f;
    AccessibleReadingTracker announcements { (int) Status::within, 0.0f, 1.0f };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LedComponent)
};
