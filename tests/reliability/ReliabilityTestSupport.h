#pragma once

#include "engine/EngineTestSupport.h"
#include "engine/ZarvAudioProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <random>

namespace reliability_test
{
using engine_test::makeBuffer;

/** Noise with every kind of awkward sample sprinkled in: NaNs, infinities, denormals,
        huge values and negative zero. */
inline juce::AudioBuffer<float> makeNastyNoise (int channels, int samples, unsigned seed)
{
    std::mt19937 random (seed);
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
    std::uniform_int_distribution<int> pick (0, 15);

    constexpr auto inf = std::numeric_limits<float>::infinity();
    const float specials[] = { std::numeric_limits<float>::quiet_NaN(), inf, -inf, std::numeric_limits<float>::denorm_min(), -1.0e-40f, 1.0e30f, -1.0e30f, -0.0f };

    return makeBuffer (channels, samples, [&] (int, int)
                       {
                               const auto choice = pick (random);
                               return choice < 8 ? specials[choice] : noise (random); });
}

/** True if both buffers hold the same bit patterns (NaNs included). */
inline bool bitIdentical (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples())
        return false;

    for (int c = 0; c < a.getNumChannels(); ++c)
        if (std::memcmp (a.getReadPointer (c), b.getReadPointer (c), sizeof (float) * static_cast<size_t> (a.getNumSamples())) != 0)
            return false;

    return true;
}

/** Every published value is finite and within the range the panel relies on: the input
        level in [-100, 120] dBFS, each band never below the floor minus its current target. */
inline void expectPublishedValuesSane (const ZarvAudioProcessor& processor)
{
    const auto level = processor.inputLevelDb.load();
    EXPECT_TRUE (std::isfinite (level)) << level;
    EXPECT_GE (level, -100.0f);
    EXPECT_LE (level, 120.0f);

    const auto& targets = Bands::targetsDb (processor.calibrationModeParam != nullptr ? processor.calibrationModeParam->getIndex() : 1);

    for (std::size_t k = 0; k < 4; ++k)
    {
        const auto deviation = processor.bandDeviationDb[k].load();
        EXPECT_TRUE (std::isfinite (deviation)) << "band " << k << ": " << deviation;
        EXPECT_GE (deviation, -100.0f - targets[k]) << "band " << k;
    }
}

/** Sets a parameter to a plain (denormalised) value as the host would. */
inline void setPlain (juce::RangedAudioParameter& parameter, float value)
{
    parameter.setValueNotifyingHost (parameter.convertTo0to1 (value));
}
} // namespace reliability_test
