/*
 * Looks up a band's tolerance limits and sorts a deviation from the target into within, too loud
 * or too quiet.
 */
#include "BandTolerance.h"

#include "Bands.h"

#include <algorithm>

BandTolerance BandTolerance::forBand (int band, bool flatMode) noexcept
{
    // Band -1 reads entry 0 and band 7 reads entry 3.
    const auto index = (std::size_t) std::clamp (band, 0, Bands::count - 1);

    return { flatMode ? Bands::flatModeBelowDb : Bands::toleranceBelowDb[index],
             Bands::toleranceAboveDb[index] };
}

BandState BandTolerance::classify (float deviationDb) const noexcept
{
    if (deviationDb > aboveDb)
        return BandState::tooLoud;

    if (deviationDb < -belowDb)
        return BandState::tooQuiet;

    return BandState::within;
}
