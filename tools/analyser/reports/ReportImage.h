#pragma once

#include "reports/ReportFormatter.h"

#include <juce_graphics/juce_graphics.h>

/** The report picture of one file, in the panel's look: a dark plate with a header (file name,
    settings, a lamp and verdict per band), four lanes with each band's deviation over time
    against its tolerance range, and a lane with the input level against the meter's target
    zone. Drawn with the software renderer, so it works without a display. */
namespace ReportImage
{
/** Default picture size. */
constexpr int defaultWidth = 1600;
constexpr int defaultHeight = 1000;

/** Deviation range shown in the band lanes, in dB; values beyond are drawn at the edge. */
constexpr float laneMinDb = -18.0f;
constexpr float laneMaxDb = 12.0f;

/** Level range of the input lane, in dB, and the meter's target zone. */
constexpr float inputMinDb = -30.0f;
constexpr float inputMaxDb = 0.0f;
constexpr float targetZoneLowDb = -16.0f;
constexpr float targetZoneHighDb = -12.0f;

/** Where things are in a picture of a given size. */
struct Layout final
{
    /** The title, settings and verdict cards. */
    juce::Rectangle<float> header;

    /** The plotting areas of the four band lanes, then the input lane. */
    std::array<juce::Rectangle<float>, Bands::count> bandLanes;
    juce::Rectangle<float> inputLane;

    /** The x of a time in a file of the given duration. */
    float xForTime (double seconds, double durationSeconds) const noexcept;

    /** The y of a deviation in a band lane (clamped to the lane). */
    float yForDeviation (int band, float deviationDb) const noexcept;

    /** The y of a level in the input lane (clamped to the lane). */
    float yForInputLevel (float levelDb) const noexcept;

    static Layout forSize (int width, int height);
};

/** Draws the report. Needs the per-block series; statistics and the reference comparison
        are shown when the report has them. */
juce::Image render (const FileReport& report, const ReportOptions& options, int width = defaultWidth, int height = defaultHeight);
} // namespace ReportImage
