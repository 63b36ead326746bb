#pragma once

#include "engine/BandTolerance.h"

#include <juce_core/juce_core.h>

/** What the panel says to assistive technology (screen readers and the like), in the panel's
    own Spanish: decibel readings, the lamps' states and the meter's zone.

    Numbers are read the Spanish way, with a decimal comma and one decimal place, and always
    with their sign when they are not zero ("+4,2 dB", "0,0 dB", "-3,5 dB").
*/
namespace PanelAccessibilityText
{
/** A level or a difference in dB with one decimal: "+4,2 dB", "0,0 dB", "-3,5 dB". */
juce::String decibels (double valueDb);

/** The value a knob text in dB stands for ("-3,5 dB", "+2", "2.5 dB" and so on), or 0 if
    the text holds no number. */
double parseDecibels (const juce::String& text);

/** A band lamp's reading: "30Hz: dentro de tolerancia, -0,5 dB", "50Hz: demasiado fuerte,
    +4,2 dB" or "70Hz: demasiado débil, -7,0 dB". */
juce::String bandReading (const juce::String& bandName, BandState state, float deviationDb);

/** Where the input level lies against the meter's target zone of -16 to -12 dB. */
enum class LevelZone
{
    silent,
    belowTarget,
    onTarget,
    aboveTarget
};

/** The zone of an input level in dB; -100 dB (the floor of every level) counts as silence. */
LevelZone levelZone (float levelDb) noexcept;

/** The meter's reading: "sin señal", or the level and its zone, e.g. "-14,0 dB: dentro de la
    zona objetivo". */
juce::String levelReading (float levelDb);
} // namespace PanelAccessibilityText
