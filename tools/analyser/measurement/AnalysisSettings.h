#pragma once

#include "engine/Bands.h"

#include <juce_core/juce_core.h>

/** The panel settings under which a file is analysed: the same three parameters the plug-in
    exposes, plus the block size in which the audio is handed to the measurement. */
struct AnalysisSettings final
{
    /** Calibration mode index: 0 "Plano", 1 "Balanceado", 2 "Extremo". */
    int calibrationMode = 1;

    /** Reaction position index: 0 "Rápida", 1 "Normal", 2 "Lenta". */
    int reactionPosition = 1;

    /** Input gain in dB, -10 to +6. */
    float inputGainDb = 0.0f;

    /** Samples per processed block; the last block of a file may be shorter. */
    int blockSize = 512;

    /** Smallest and largest block size accepted. */
    static constexpr int minBlockSize = 1;
    static constexpr int maxBlockSize = 1048576;

    /** Input gain range, as the parameter defines it. */
    static constexpr float minInputGainDb = -10.0f;
    static constexpr float maxInputGainDb = 6.0f;

    /** The panel's caption of the calibration mode ("Plano", "Balanceado", "Extremo"). */
    juce::String calibrationModeName() const;

    /** The panel's caption of the reaction position ("Rápida", "Normal", "Lenta"). */
    juce::String reactionPositionName() const;

    /** True in "Plano", where the lower tolerance is 9 dB for every band. */
    bool isFlatMode() const noexcept { return Bands::isFlatMode (calibrationMode); }
};
