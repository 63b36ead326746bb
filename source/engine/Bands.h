#pragma once

#include <array>

/** The four analysed bands, 30, 50, 70 and 90 Hz, and every fact about them: what the panel
    calls them, where their filters cut, how long they average, how much they weigh, the level
    each calibration mode aims them at and how far from it their LEDs still show green.

    The measurement (LowEndMeter), the processor's constant tables, the panel's LEDs and
    captions, the analyser's reports and the tests all read them here, so that a band is changed
    in one place. Arrays indexed by band run 30, 50, 70, 90 Hz; arrays indexed by calibration
    mode or reaction position follow the parameters' choices ("Plano", "Balanceado", "Extremo";
    "Rápida", "Normal", "Lenta"). It uses no framework type: the kernel tests, which are built
    with the band filters alone, read it too.
*/
namespace Bands
{
/** How many bands there are. */
inline constexpr int count = 4;

/** The panel's caption of each band. */
inline constexpr std::array<const char*, count> labels { "30Hz", "50Hz", "70Hz", "90Hz" };

/** The frequency each band stands for, in Hz. */
inline constexpr std::array<float, count> centreHz { 30.0f, 50.0f, 70.0f, 90.0f };

/** Corner of the high-pass at each band's lower edge, in Hz. The edges lie symmetrically about
    the centre on a log scale (lower × upper = centre²), one bandwidth apart (centre / Q, with
    Q = 2, 4.5, 4 and 9): 15, 11.11, 17.5 and 10 Hz wide. */
inline constexpr std::array<float, count> lowerEdgeHz { 23.423294f, 44.75214f, 61.794754f, 85.13878f };

/** Corner of the low-pass at each band's upper edge, in Hz. */
inline constexpr std::array<float, count> upperEdgeHz { 38.423294f, 55.86325f, 79.294754f, 95.13878f };

/** Each band's window, the longest span it ever averages, in seconds: also the time a change
    needs to pass through its meter completely. */
inline constexpr std::array<double, count> windowSeconds { 0.75, 0.375, 0.25, 0.187 };

/** Each band's signal is scaled by 10 to this power before squaring: 0, -2, -4 and -1 dB. */
inline constexpr std::array<float, count> weightExponent { 0.0f, -0.1f, -0.2f, -0.05f };

/** How many reaction positions and calibration modes the panel offers. */
inline constexpr int reactionPositionCount = 3;
inline constexpr int calibrationModeCount = 3;

/** Where each reaction position lies between the fastest averaging time (1) and the slowest
    (2): "Rápida", "Normal", "Lenta". */
inline constexpr std::array<float, reactionPositionCount> reactionPositionValues { 1.0f, 1.5f, 2.0f };

/** Each band's fastest averaging time ("Rápida"), in ms. */
inline constexpr std::array<float, count> reactionPos1Ms { 250.0f, 125.0f, 83.0f, 62.0f };

/** Each band's slowest averaging time ("Lenta"), in ms: its whole window. */
inline constexpr std::array<float, count> reactionPos2Ms { static_cast<float> (windowSeconds[0] * 1000.0),
                                                           static_cast<float> (windowSeconds[1] * 1000.0),
                                                           static_cast<float> (windowSeconds[2] * 1000.0),
                                                           static_cast<float> (windowSeconds[3] * 1000.0) };

/** The calibration mode whose targets are flat: "Plano". */
inline constexpr int flatCalibrationMode = 0;

/** Analysis gain of each calibration mode, before calibrationTrimDb. */
inline constexpr std::array<float, calibrationModeCount> calibrationModeGainDb { 6.0f, 6.0f, 0.0f };

/** Added to every calibration mode's gain: +4 dB in "Plano" and "Balanceado", -2 dB in
    "Extremo". */
inline constexpr float calibrationTrimDb = -2.0f;

/** Each band's target in "Balanceado" and "Extremo", in dB. The values are the exact single
    precision numbers the plug-in has always compared with. */
inline constexpr std::array<float, count> targetDb { -20.66778f, -19.25147f, -19.642647f, -21.199636f };

/** Each band's target in "Plano", in dB. */
inline constexpr std::array<float, count> targetFlatDb { -25.696651f, -30.314003f, -26.484432f, -19.235546f };

/** How far below its target each band may lie and still be within tolerance, in dB. */
inline constexpr std::array<float, count> toleranceBelowDb { 6.0f, 3.0f, 3.0f, 3.0f };

/** How far above its target each band may lie and still be within tolerance, in dB. */
inline constexpr std::array<float, count> toleranceAboveDb { 1.5f, 3.0f, 1.5f, 1.5f };

/** The lower tolerance of every band in "Plano", in place of toleranceBelowDb. */
inline constexpr float flatModeBelowDb = 9.0f;

/** True for "Plano": flat targets, and the flat mode's lower tolerance on the LEDs. */
constexpr bool isFlatMode (int calibrationMode) noexcept
{
    return calibrationMode == flatCalibrationMode;
}

/** The four targets a calibration mode compares the bands with, in dB. */
constexpr const std::array<float, count>& targetsDb (int calibrationMode) noexcept
{
    return isFlatMode (calibrationMode) ? targetFlatDb : targetDb;
}
} // namespace Bands
