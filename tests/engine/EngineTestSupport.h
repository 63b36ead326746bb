#pragma once

#include "TestSignals.h"
#include "engine/ButterworthCascade.h"
#include "engine/ZarvAudioProcessor.h"

#include <array>
#include <cmath>
#include <complex>
#include <functional>

namespace engine_test
{
    /** Magnitude of a designed cascade at a frequency, from its coefficients. */
    inline double magnitudeAt (const ButterworthCascade& cascade, double frequency, double sampleRate)
    {
        auto gain = 1.0;

        for (const auto& section : cascade.sections)
            gain *= section.coefficients->getMagnitudeForFrequency (frequency, sampleRate);

        return gain;
    }

    /** Feeds a whole signal in consecutive blocks of the given size (the last one shorter),
        calling afterEachBlock, if given, once every block has been processed. */
    inline void feed (ZarvAudioProcessor& processor,
                      const juce::AudioBuffer<float>& signal,
                      int blockSize,
                      const std::function<void()>& afterEachBlock = {})
    {
        juce::MidiBuffer midi;

        for (int start = 0; start < signal.getNumSamples(); start += blockSize)
        {
            const auto n = std::min (blockSize, signal.getNumSamples() - start);
            juce::AudioBuffer<float> block (signal.getNumChannels(), n);

            for (int c = 0; c < signal.getNumChannels(); ++c)
                block.copyFrom (c, 0, signal, c, start, n);

            processor.processBlock (block, midi);

            if (afterEachBlock)
                afterEachBlock();
        }
    }

    inline std::array<float, 4> deviations (const ZarvAudioProcessor& processor)
    {
        std::array<float, 4> result {};

        for (std::size_t k = 0; k < result.size(); ++k)
            result[k] = processor.bandDeviationDb[k].load();

        return result;
    }

    /** Sets a parameter to a plain (denormalised) value as the host would. */
    inline void setPlain (juce::RangedAudioParameter& parameter, float value)
    {
        parameter.setValueNotifyingHost (parameter.convertTo0to1 (value));
    }
} // namespace engine_test
