/*
 * Looks up a band's LED limits, clamping band numbers outside 0 to 3 to the nearest band, and
 * sorts a deviation against them. Flat mode replaces only the lower limit.
 */
#include "BandTolerance.h"

#include "engine/ZarvAudioProcessor.h"

BandTolerance BandTolerance::forBand (int band, bool flatMode) noexcept
{
    const auto index = (size_t) juce::jlimit (0, Bands::count - 1, band);

    return { flatMode ? Bands::flatModeBelowDb : ZarvAudioProcessor::toleranceBelowDb[index],
             ZarvAudioProcessor::toleranceAboveDb[index] };
}

BandState BandTolerance::classify (float deviationDb) const noexcept
{
    if (deviationDb > aboveDb)
        return BandState::tooLoud;

    if (deviationDb < -belowDb)
        return BandState::tooQuiet;

    return BandState::within;
}
