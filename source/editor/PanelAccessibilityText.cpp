/*
 * Builds the Spanish phrases that the lamps and the meter give to screen readers, and reads
 * decibel texts back into numbers. The band and level readings both format their number through
 * decibels, and levelReading takes its wording from levelZone. The functions keep no state.
 */
#include "PanelAccessibilityText.h"
#include "text/TextUtf8.h"

#include <cmath>

namespace
{
// The meter's target zone, between its two bracket marks.
constexpr float targetZoneLowDb = -16.0f;
// Both limits belong to the zone. They must match the meter's bracket marks, which are set
// separately as positions along its bar.
constexpr float targetZoneHighDb = -12.0f;
constexpr float silenceDb = -100.0f;
} // namespace

namespace PanelAccessibilityText
{
juce::String decibels (double valueDb)
{
    // Rounded first, so that -0.04 reads as "0,0 dB" and not as a negative zero.
    const auto tenths = std::round (valueDb * 10.0);
    const auto rounded = tenths / 10.0;
    // The sign comes from the rounded tenths and the digits from the absolute value: -3.46 becomes
    // -35 tenths and reads "-3,5 dB".
    const auto sign = tenths > 0.0 ? juce::String ("+") : (tenths < 0.0 ? juce::String ("-") : juce::String());
    return sign + juce::String (std::abs (rounded), 1).replaceCharacter ('.', ',') + " dB";
}

double parseDecibels (const juce::String& text)
{
    // Accepts both decimal signs and the typographic minus, with or without the unit.
    const auto normalised = text.trim()
                                .replace (utf8 ("\xe2\x88\x92"), "-")
                                .replaceCharacter (',', '.')
                                .upToFirstOccurrenceOf ("d", false, true)
                                .removeCharacters (" +");
    // "+4,2 dB" arrives here as "4.2", and "- 3,5" as "-3.5".
    return normalised.getDoubleValue();
}

juce::String bandReading (const juce::String& bandName, BandState state, float deviationDb)
{
    const auto stateText = [state]
    {
        switch (state)
        {
            case BandState::tooLoud:
                return juce::String ("demasiado fuerte");
            case BandState::tooQuiet:
                // The literal is split because a hex escape takes in every hex digit that follows,
                // and the "b" would count as one.
                return utf8 ("demasiado d\xc3\xa9"
                             "bil");
            case BandState::within:
                break;
        }

        return juce::String ("dentro de tolerancia");
    }();

    return bandName + ": " + stateText + ", " + decibels (deviationDb);
}

LevelZone levelZone (float levelDb) noexcept
{
    // Silence is tested first, since such a level would also pass the next test. The limits apply
    // to the unrounded level, so -16.04 dB reads as "-16,0 dB" but lies below the zone.
    if (levelDb <= silenceDb)
        return LevelZone::silent;

    if (levelDb < targetZoneLowDb)
        return LevelZone::belowTarget;

    if (levelDb > targetZoneHighDb)
        return LevelZone::aboveTarget;

    return LevelZone::onTarget;
}

juce::String levelReading (float levelDb)
{
    switch (levelZone (levelDb))
    {
        case LevelZone::silent:
            return utf8 ("sin se\xc3\xb1"
                         "al");
        case LevelZone::belowTarget:
            return decibels (levelDb) + ": por debajo de la zona objetivo";
        case LevelZone::aboveTarget:
            return decibels (levelDb) + ": por encima de la zona objetivo";
        case LevelZone::onTarget:
            break;
    }

    return decibels (levelDb) + ": dentro de la zona objetivo";
}
} // namespace PanelAccessibilityText
