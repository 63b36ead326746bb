#include "ZarvAudioProcessor.h"

#include "ParameterStateBlob.h"
#include "editor/ZarvAudioProcessorEditor.h"
#include "text/TextUtf8.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace
{
    /** Band edges, window lengths, weights and targets, by band: 30, 50, 70, 90 Hz. The edges
        lie symmetrically about each centre on a log scale, one bandwidth apart. */
    constexpr std::array<float, 4> lowerEdgeHz { 23.423294f, 44.75214f, 61.794754f, 85.13878f };
    constexpr std::array<float, 4> upperEdgeHz { 38.423294f, 55.86325f, 79.294754f, 95.13878f };
    constexpr std::array<double, 4> windowLengthSec { 0.75, 0.375, 0.25, 0.187 };
    constexpr std::array<float, 4> weightExponent { 0.0f, -0.1f, -0.2f, -0.05f };
    constexpr std::array<float, 4> targetDb { -20.66778f, -19.25147f, -19.642647f, -21.199636f };
    constexpr std::array<float, 4> targetFlatDb { -25.696651f, -30.314003f, -26.484432f, -19.235546f };

    constexpr auto floorDb = ZarvAudioProcessor::floorDb;
    constexpr int minimumAnalysisBufferSamples = 8192;
    constexpr float sampleLimit = 1000000.0f;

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

    int choiceIndex (const juce::AudioParameterChoice* parameter) noexcept
    {
        return parameter != nullptr ? juce::jlimit (0, 2, parameter->getIndex()) : 1;
    }
} // namespace

const juce::String ZarvAudioProcessor::calibrationModeParamID { "calibrationMode" };
const juce::String ZarvAudioProcessor::reactionPositionParamID { "reactionPosition" };
const juce::String ZarvAudioProcessor::inputGainParamID { "inputGain" };
const juce::StringArray ZarvAudioProcessor::calibrationModeChoices { "Plano", "Balanceado", "Extremo" };
const juce::StringArray ZarvAudioProcessor::reactionPositionChoices { utf8 ("R\xc3\xa1pida"), "Normal", "Lenta" };

//==============================================================================
ZarvAudioProcessor::ZarvAudioProcessor()
    : AudioProcessor (BusesProperties()
                          .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                          .withOutput ("Output", juce::AudioChannelSet::stereo(), true))
    , apvts (*this, nullptr, "PARAMETERS", createParameterLayout())
{
    calibrationModeParam = dynamic_cast<juce::AudioParameterChoice*> (apvts.getParameter (calibrationModeParamID));
    reactionPositionParam = dynamic_cast<juce::AudioParameterChoice*> (apvts.getParameter (reactionPositionParamID));
    inputGainParam = dynamic_cast<juce::AudioParameterFloat*> (apvts.getParameter (inputGainParamID));

    for (auto& deviation : bandDeviationDb)
        deviation.store (floorDb, std::memory_order_relaxed);

    for (auto& follower : bandFollowers)
    {
        follower.fastTimeSec = 0.025f;
        follower.slowTimeSec = 0.25f;
    }
}

ZarvAudioProcessor::~ZarvAudioProcessor() = default;

juce::AudioProcessorValueTreeState::ParameterLayout ZarvAudioProcessor::createParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    layout.add (std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { calibrationModeParamID, 1 },
                                                              "Modo de Calibracion",
                                                              calibrationModeChoices,
                                                              1));
    layout.add (std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { reactionPositionParamID, 1 },
                                                              "Tiempo de Reaccion",
                                                              reactionPositionChoices,
                                                              1));
    layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { inputGainParamID, 1 },
                                                             "Ganancia de Entrada",
                                                             juce::NormalisableRange<float> (-10.0f, 6.0f, 0.1f, 1.0f, false),
                                                             0.0f));
    return layout;
}

//==============================================================================
const juce::String ZarvAudioProcessor::getName() const { return "Grundvik"; }
double ZarvAudioProcessor::getTailLengthSeconds() const { return 0.0; }
bool ZarvAudioProcessor::acceptsMidi() const { return false; }
bool ZarvAudioProcessor::producesMidi() const { return false; }
bool ZarvAudioProcessor::isMidiEffect() const { return false; }
bool ZarvAudioProcessor::hasEditor() const { return true; }
int ZarvAudioProcessor::getNumPrograms() { return 1; }
int ZarvAudioProcessor::getCurrentProgram() { return 0; }
void ZarvAudioProcessor::setCurrentProgram (int) {}
const juce::String ZarvAudioProcessor::getProgramName (int) { return {}; }
void ZarvAudioProcessor::changeProgramName (int, const juce::String&) {}

juce::AudioProcessorEditor* ZarvAudioProcessor::createEditor()
{
    return new ZarvAudioProcessorEditor (*this);
}

bool ZarvAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto output = layouts.getMainOutputChannelSet();

    if (output != juce::AudioChannelSet::mono() && output != juce::AudioChannelSet::stereo())
        return false;

    return layouts.getMainInputChannelSet() == output;
}

//==============================================================================
void ZarvAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    ParameterStateBlob::write (apvts, destData);
}

void ZarvAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    ParameterStateBlob::read (apvts, data, sizeInBytes);
}

//==============================================================================
bool ZarvAudioProcessor::isUsableSampleRate (double sampleRate) noexcept
{
    // Written so that a NaN fails both comparisons.
    return sampleRate >= minimumSampleRate && sampleRate <= maximumSampleRate;
}

void ZarvAudioProcessor::prepareToPlay (double sampleRate, int samplesPerBlock)
{
    prepared = false;
    currentSampleRate = sampleRate;

    // Window lengths and filter designs computed from such a rate would be nonsense or
    // undefined (a NaN or a huge rate rounded into an int): no analysis rather than a wrong one.
    if (! isUsableSampleRate (sampleRate))
    {
        publishFloor();
        return;
    }

    setUpAnalysisChain (sampleRate, samplesPerBlock);
    prepared = true;
}

void ZarvAudioProcessor::releaseResources()
{
    prepared = false;
    clearAnalysisChain();
}

void ZarvAudioProcessor::setUpAnalysisChain (double sampleRate, int samplesPerBlock)
{
    const auto bufferSamples = std::clamp (samplesPerBlock, minimumAnalysisBufferSamples, maximumAnalysisBufferSamples);
    analysisBuffer.setSize (1, bufferSamples, false, true, true);
    analysisBuffer.clear();

    inputLowPass.prepare (8, ButterworthCascade::Type::lowPass);
    inputLowPass.setFrequency (sampleRate, 120.0f);
    inputLowPass.reset();

    inputWindowSamples = roundToSamples (0.5 * sampleRate);
    inputWindow.configure (std::max (1, inputWindowSamples));

    for (std::size_t k = 0; k < bands.size(); ++k)
    {
        auto& band = bands[k];
        bandWindowSamples[k] = std::max (1, roundToSamples (windowLengthSec[k] * sampleRate));

        band.lowerEdge.prepare (12, ButterworthCascade::Type::highPass);
        band.lowerEdge.setFrequency (sampleRate, lowerEdgeHz[k]);
        band.upperEdge.prepare (12, ButterworthCascade::Type::lowPass);
        band.upperEdge.setFrequency (sampleRate, upperEdgeHz[k]);

        // The sections' state storage is sized for the new coefficients here, where allocating
        // is allowed, instead of on their first sample on the audio thread.
        band.lowerEdge.reset();
        band.upperEdge.reset();

        band.weight = std::pow (10.0f, weightExponent[k]);
        band.window.configure (bandWindowSamples[k]);

        bandTargetDb[k] = targetDb[k];
        bandTargetFlatDb[k] = targetFlatDb[k];

        bandDeviationDb[k].store (floorDb, std::memory_order_relaxed);
        bandFollowers[k].fastDb = floorDb;
        bandFollowers[k].slowDb = floorDb;
    }

    filterBank.prepare (inputLowPass, bands, analysisBuffer.getNumSamples());
}

void ZarvAudioProcessor::publishFloor() noexcept
{
    for (std::size_t k = 0; k < bands.size(); ++k)
    {
        bandDeviationDb[k].store (floorDb, std::memory_order_relaxed);
        bandFollowers[k].fastDb = floorDb;
        bandFollowers[k].slowDb = floorDb;
    }

    inputLevelDb.store (floorDb, std::memory_order_relaxed);
}

void ZarvAudioProcessor::clearAnalysisChain() noexcept
{
    inputLowPass.reset();

    for (auto& band : bands)
        band.reset();

    filterBank.reset();
    inputWindow.clear();
}

//==============================================================================
void ZarvAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const juce::ScopedNoDenormals noDenormals;

    const auto numSamples = buffer.getNumSamples();
    const auto numChannels = buffer.getNumChannels();

    if (numSamples <= 0 || numChannels <= 0 || ! prepared)
        return;

    const auto chunkSize = std::max (1, analysisBuffer.getNumSamples());

    const auto inputGain = inputGainParam != nullptr ? decibelsToGain (inputGainParam->get()) : 1.0f;
    const auto calibrationMode = choiceIndex (calibrationModeParam);
    const auto calibrationGain = decibelsToGain (calibrationModeGainDb[static_cast<std::size_t> (calibrationMode)] - 2.0f);
    const auto inverseChannelCount = 1.0f / static_cast<float> (numChannels);

    const auto* const* channels = buffer.getArrayOfReadPointers();

    for (int start = 0; start < numSamples; start += chunkSize)
        analyseChunk (channels, numChannels, start, std::min (chunkSize, numSamples - start), inputGain, calibrationGain, inverseChannelCount);

    inputWindow.rebaseIfNeeded();

    for (auto& band : bands)
        band.window.rebaseIfNeeded();

    inputLevelDb.store (meanSquareToDb (inputWindow.meanSquare (inputWindowSamples)), std::memory_order_relaxed);
    publishBandDeviations (numSamples);
}

void ZarvAudioProcessor::analyseChunk (const float* const* channels,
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
    const auto sanitise = [] (float x) noexcept { return std::isfinite (x) ? juce::jlimit (-sampleLimit, sampleLimit, x) : 0.0f; };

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

void ZarvAudioProcessor::publishBandDeviations (int numSamples) noexcept
{
    const auto reactionPosition = choiceIndex (reactionPositionParam);
    const auto t = juce::jlimit (0.0f, 1.0f, reactionPositionValues[static_cast<std::size_t> (reactionPosition)] - 1.0f);
    const auto blockSeconds = static_cast<double> (numSamples) / currentSampleRate;
    const auto flat = calibrationModeParam != nullptr && calibrationModeParam->getIndex() == 0;
    const auto& targets = flat ? bandTargetFlatDb : bandTargetDb;

    for (std::size_t k = 0; k < bands.size(); ++k)
    {
        const auto averagingMs = reactionPos1Ms[k] + (reactionPos2Ms[k] - reactionPos1Ms[k]) * t;
        const auto span = std::round (static_cast<double> (averagingMs) / 1000.0 * currentSampleRate);
        const auto requested = span > 0.0 ? static_cast<int> (std::min (static_cast<double> (bandWindowSamples[k]), span)) : 1;
        const auto level = meanSquareToDb (bands[k].window.meanSquare (requested));

        auto& follower = bandFollowers[k];

        const auto follow = [&] (float& state, float timeSec)
        {
            // Rises at once, falls exponentially.
            const auto coefficient = std::exp (static_cast<float> (-blockSeconds / static_cast<double> (timeSec)));
            state = state > level ? level + (state - level) * coefficient : level;
        };

        follow (follower.fastDb, follower.fastTimeSec);
        follow (follower.slowDb, follower.slowTimeSec);

        bandDeviationDb[k].store ((0.5f * follower.fastDb + 0.5f * follower.slowDb) - targets[k], std::memory_order_relaxed);
    }
}

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new ZarvAudioProcessor();
}
