#pragma once

#include <juce_core/juce_core.h>

#include <array>

/** Where a band's deviation lies relative to the range the panel's LED shows green. */
enum class BandState
{
    within,
    tooLoud,
    tooQuiet
};

/** The LED's tolerance range of one band: within when -belowDb <= d <= +aboveDb. */
struct BandTolerance final
{
    /** How far below the target the band may lie, as a positive number of dB. */
    float belowDb = 0.0f;

    /** How far above the target the band may lie, in dB. */
    float aboveDb = 0.0f;

    /** The LED's range for a band; in flat mode ("Plano") the lower tolerance is 9 dB. */
    static BandTolerance forBand (int band, bool flatMode) noexcept;

    /** Classifies a deviation with the LED's strict comparisons: the edges are within. */
    BandState classify (float deviationDb) const noexcept;
};

/** The four analysed bands. */
namespace Bands
{
constexpr int count = 4;

/** The panel's band labels. */
const std::array<const char*, count> labels { "30Hz", "50Hz", "70Hz", "90Hz" };

/** Each band's longest averaging window, in seconds: the time a change needs to pass
        through its meter completely. */
constexpr std::array<double, count> windowSeconds { 0.75, 0.375, 0.25, 0.187 };

/** Lower tolerance of every band in flat mode. */
constexpr float flatModeBelowDb = 9.0f;
} // namespace Bands
