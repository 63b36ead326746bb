#pragma once

/** Where a band's deviation lies against the range its LED shows green. */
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

    /** The LED's range for a band (limited to 0..3); in flat mode ("Plano") the lower
        tolerance is the flat mode's for every band. */
    static BandTolerance forBand (int band, bool flatMode) noexcept;

    /** Classifies a deviation with the LED's strict comparisons: the edges are within. */
    BandState classify (float deviationDb) const noexcept;
};
