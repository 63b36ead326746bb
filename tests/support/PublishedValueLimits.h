#pragma once

#include "engine/ZarvAudioProcessor.h"

#include <array>
#include <cmath>
#include <string>

/** The range every value the processor publishes must stay in, whatever it is fed: shared by
    the fuzz targets, the soak and the tests. */
namespace published_value_limits
{
/** The loudest input level: the processor limits samples to +-1e6 before measuring, and the
    input gain adds at most 6 dB, so 20 log10 (1e6 x 10^(6/20)) = 126 dB. */
constexpr float maximumInputLevelDb = 126.01f;

/** A bound on the band deviations far above what they can reach (a band signal of the limited
    input through the calibration gain and the filters' overshoot, less the lowest target, stays
    below 185 dB): beyond it something has gone wrong, not merely loud. */
constexpr float maximumBandDeviationDb = 200.0f;

/** An empty string when the input level and the band deviations are finite and within their
    ranges; otherwise a description of the first value that is not. */
inline std::string findProblem (float inputLevelDb, const std::array<float, 4>& bandDeviationDb)
{
    const auto within = [] (float value, float low, float high) { return std::isfinite (value) && value >= low && value <= high; };

    if (! within (inputLevelDb, ZarvAudioProcessor::floorDb, maximumInputLevelDb))
        return "input level " + std::to_string (inputLevelDb);

    for (std::size_t k = 0; k < bandDeviationDb.size(); ++k)
        if (! within (bandDeviationDb[k], ZarvAudioProcessor::floorDb, maximumBandDeviationDb))
            return "band " + std::to_string (k) + " deviation " + std::to_string (bandDeviationDb[k]);

    return {};
}

/** The same for what a processor publishes now. */
inline std::string findProblem (const ZarvAudioProcessor& processor)
{
    std::array<float, 4> deviations {};

    for (std::size_t k = 0; k < deviations.size(); ++k)
        deviations[k] = processor.bandDeviationDb[k].load();

    return findProblem (processor.inputLevelDb.load(), deviations);
}

/** True when every published value sits at the floor, as after an unusable sample rate. */
inline bool allAtFloor (const ZarvAudioProcessor& processor)
{
    if (processor.inputLevelDb.load() != ZarvAudioProcessor::floorDb)
        return false;

    for (const auto& deviation : processor.bandDeviationDb)
        if (deviation.load() != ZarvAudioProcessor::floorDb)
            return false;

    return true;
}
} // namespace published_value_limits
