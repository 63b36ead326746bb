#include "LowEndMeter.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace
{
constexpr auto floorDb = LowEndMeter::floorDb;
constexpr int minimumAnalysisBufferSamples = 8192;
constexpr float sampleLimit = 1000000.0f;
constexpr float frontLowPassHz = 120.0f;
constexpr double inputWindowSeconds = 0.5;
constexpr float fastFollowerSeconds = 0.025f;
constexpr float slowFollowerSeconds = 0.25f;

/** Half-way cases away from zero, as every sample count here is rounded. */
int roundToSamples (double value) noexcept
{
    return static_cast<int> (std::round (value));
}

/** A mean square as a level in dB, floored at -100 dB (also for an empty window). */
float meanSquareToDb (std::optional<double> meanSquare) noexcept
{
    if (! meanSquare.has_value())
        return floorDb;

    const auto rms = static_cast<float> (std::sqrt (*meanSquare));
    return rms > 0.0f ? std::max (20.0f * std::log10 (rms), floorDb) : floorDb;
}

float decibelsToGain (float db) noexcept
{
    return db > floorDb ? std::pow (10.0f, db / 20.0f) : 0.0f;
}

std::size_t choiceIndex (int index, int choices) noexcept
{
    return static_cast<std::size_t> (std::clamp (index, 0, choices - 1));
}
} // namespace

LowEndMeter::LowEndMeter()
{
    for (auto& follower : bandFollowers)
    {
        follower.fastTimeSec = fastFollowerSeconds;
        follower.slowTimeSec = slowFollowerSeconds;
    }
}

bool LowEndMeter::isUsableSampleRate (double rate) noexcept
{
    // Written so that a NaN fails both comparisons.
    return rate >= minimumSampleRate && rate <= maximumSampleRate;
}

bool LowEndMeter::prepare (double newSampleRate, int maximumBlockSize)
{
    prepared = false;

    // Window lengths and filter designs computed from such a rate would be nonsense or
    // undefined (a NaN or a huge rate rounded into an int): no analysis rather than a wrong one.
    if (! isUsableSampleRate (newSampleRate))
    {
        resetReadings (true);
        return false;
    }

    sampleRate = newSampleRate;
    setUpChain (newSampleRate, maximumBlockSize);
    resetReadings (false);
    prepared = true;
    return true;
}

void LowEndMeter::setUpChain (double rate, int maximumBlockSize)
{
    const auto bufferSamples = std::clamp (maximumBlockSize, minimumAnalysisBufferSamples, maximumAnalysisBufferSamples);
    analysisBuffer.setSize (1, bufferSamples, false, true, true);
    analysisBuffer.clear();

    inputLowPass.prepare (8, ButterworthCascade::Type::lowPass);
    inputLowPass.setFrequency (rate, frontLowPassHz);
    inputLowPass.reset();

    inputWindowSamples = roundToSamples (inputWindowSeconds * rate);
    inputWindow.configure (std::max (1, inputWindowSamples));

    for (std::size_t k = 0; k < bands.size(); ++k)
    {
        auto& band = bands[k];
        bandWindowSamples[k] = std::max (1, roundToSamples (Bands::windowSeconds[k] * rate));

        band.lowerEdge.prepare (12, ButterworthCascade::Type::highPass);
        band.lowerEdge.setFrequency (rate, Bands::lowerEdgeHz[k]);
        band.upperEdge.prepare (12, ButterworthCascade::Type::lowPass);
        band.upperEdge.setFrequency (rate, Bands::upperEdgeHz[k]);

        // The sections' state storage is sized for the new coefficients here, where allocating
        // is allowed, instead of on their first sample on the audio thread.
        band.lowerEdge.reset();
        band.upperEdge.reset();

        band.weight = std::pow (10.0f, Bands::weightExponent[k]);
        band.window.configure (bandWindowSamples[k]);

        // Each reaction position's averaging time lies between the band's fastest and slowest
        // (its window), in single precision as the plug-in has always worked it out.
        for (std::size_t p = 0; p < averagingSamples.size(); ++p)
        {
            const auto t = std::clamp (Bands::reactionPositionValues[p] - 1.0f, 0.0f, 1.0f);
            const auto averagingMs = Bands::reactionPos1Ms[k] + (Bands::reactionPos2Ms[k] - Bands::reactionPos1Ms[k]) * t;
            const auto span = std::round (static_cast<double> (averagingMs) / 1000.0 * rate);
            averagingSamples[p][k] = span > 0.0 ? static_cast<int> (std::min (static_cast<double> (bandWindowSamples[k]), span)) : 1;
        }
    }

    filterBank.prepare (inputLowPass, bands, analysisBuffer.getNumSamples());
}

void LowEndMeter::resetReadings (bool inputLevelToo) noexcept
{
    for (std::size_t k = 0; k < bands.size(); ++k)
    {
        readings.bandDeviationDb[k] = floorDb;
        bandFollowers[k].fastDb = floorDb;
        bandFollowers[k].slowDb = floorDb;
    }

    if (inputLevelToo)
        readings.inputLevelDb = floorDb;
}

void LowEndMeter::release() noexcept
{
    prepared = false;
    inputLowPass.reset();

    for (auto& band : bands)
        band.reset();

    filterBank.reset();
    inputWindow.clear();
}

//==============================================================================
bool LowEndMeter::process (const float* const* channels, int numChannels, int numSamples, const Settings& settings) noexcept
{
    const juce::ScopedNoDenormals noDenormals;

    if (numSamples <= 0 || numChannels <= 0 || ! prepared)
        return false;

    const auto chunkSize = std::max (1, analysisBuffer.getNumSamples());
    const auto calibrationMode = choiceIndex (settings.calibrationMode, Bands::calibrationModeCount);
    const auto inputGain = decibelsToGain (settings.inputGainDb);
    const auto calibrationGain = decibelsToGain (Bands::calibrationModeGainDb[calibrationMode] + Bands::calibrationTrimDb);
    const auto inverseChannelCount = 1.0f / static_cast<float> (numChannels);

    for (int start = 0; start < numSamples; start += chunkSize)
        analyseChunk (channels, numChannels, start, std::min (chunkSize, numSamples - start), inputGain, calibrationGain, inverseChannelCount);

    inputWindow.rebaseIfNeeded();

    for (auto& band : bands)
        band.window.rebaseIfNeeded();

    readings.inputLevelDb = meanSquareToDb (inputWindow.meanSquare (inputWindowSamples));
    followBands (numSamples, settings);
    return true;
}

void LowEndMeter::analyseChunk (const float* const* channels,
                                int numChannels,
                                int startSample,
                                int numSamples,
                                float inputGain,
                                float calibrationGain,
                                float inverseChannelCount) noexcept
{
    auto* analysis = analysisBuffer.getWritePointer (0);

    // First pass: the mono analysis signal, its input level, and the calibrated copy. The
    // common channel counts get loops of their own, which the compiler can vectorise; the
    // sums are added in channel order as in the general loop.
    const auto sanitise = [] (float x) noexcept
    { return std::isfinite (x) ? juce::jlimit (-sampleLimit, sampleLimit, x) : 0.0f; };

    if (numChannels == 1)
    {
        const auto* mono = channels[0] + startSample;

        for (int i = 0; i < numSamples; ++i)
            analysis[i] = sanitise (mono[i] * inputGain);
    }
    else if (numChannels == 2)
    {
        const auto* left = channels[0] + startSample;
        const auto* right = channels[1] + startSample;

        for (int i = 0; i < numSamples; ++i)
        {
            auto sum = 0.0f;
            sum += left[i];
            sum += right[i];
            analysis[i] = sanitise (sum * inverseChannelCount * inputGain);
        }
    }
    else
    {
        for (int i = 0; i < numSamples; ++i)
        {
            auto sum = 0.0f;

            for (int channel = 0; channel < numChannels; ++channel)
                sum += channels[channel][startSample + i];

            analysis[i] = sanitise (sum * inverseChannelCount * inputGain);
        }
    }

    inputWindow.pushSquaredSamples (analysis, numSamples);

    for (int i = 0; i < numSamples; ++i)
        analysis[i] *= calibrationGain;

    // Second pass: the low-pass in front, then the four band-pass pairs.
    filterBank.process (inputLowPass, bands, analysis, numSamples);
}

void LowEndMeter::followBands (int numSamples, const Settings& settings) noexcept
{
    const auto& spans = averagingSamples[choiceIndex (settings.reactionPosition, Bands::reactionPositionCount)];
    const auto& targets = Bands::targetsDb (static_cast<int> (choiceIndex (settings.calibrationMode, Bands::calibrationModeCount)));
    const auto blockSeconds = static_cast<double> (numSamples) / sampleRate;

    for (std::size_t k = 0; k < bands.size(); ++k)
    {
        const auto level = meanSquareToDb (bands[k].window.meanSquare (spans[k]));
        auto& follower = bandFollowers[k];

        const auto follow = [&] (float& state, float timeSec)
        {
            // Rises at once, falls exponentially.
            const auto coefficient = std::exp (static_cast<float> (-blockSeconds / static_cast<double> (timeSec)));
            state = state > level ? level + (state - level) * coefficient : level;
        };

        follow (follower.fastDb, follower.fastTimeSec);
        follow (follower.slowDb, follower.slowTimeSec);

        readings.bandDeviationDb[k] = (0.5f * follower.fastDb + 0.5f * follower.slowDb) - targets[k];
    }
}
