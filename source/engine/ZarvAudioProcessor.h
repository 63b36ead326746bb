#pragma once

#include "Bands.h"
#include "LowEndMeter.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>

/** Grundvik's processor: passes the audio through untouched and measures its low end.

    The measurement itself is a LowEndMeter; the processor adds what a host needs around it:
    the three parameters and their state blob, the buses, the panel, and the published values.
    Each block it reads the parameters, hands them and the audio to the meter, and publishes
    the meter's readings in inputLevelDb and bandDeviationDb: relaxed 32-bit atomics that the
    panel polls from the message thread.
*/
class ZarvAudioProcessor final : public juce::AudioProcessor
{
public:
    /** Builds the parameters and an unprepared analysis chain. */
    ZarvAudioProcessor();

    /** Destroys the processor; the editor, if any, is gone already. */
    ~ZarvAudioProcessor() override;

    /** "Grundvik". */
    const juce::String getName() const override;

    /** Designs the filters and sizes the windows for this sample rate and block size. A rate
        outside [minimumSampleRate, maximumSampleRate] (NaN, infinite, zero and negative rates
        included) leaves the processor unprepared, passing the audio through, with every
        published value at the floor. */
    void prepareToPlay (double sampleRate, int samplesPerBlock) override;

    /** Returns to the unprepared state and clears the analysis state. */
    void releaseResources() override;

    /** Measures the block and publishes the results; the audio is left untouched. */
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;

    using juce::AudioProcessor::processBlock;

    /** No tail: the audio passes through unchanged. */
    double getTailLengthSeconds() const override;

    /** No MIDI in. */
    bool acceptsMidi() const override;

    /** No MIDI out. */
    bool producesMidi() const override;

    /** Not a MIDI effect. */
    bool isMidiEffect() const override;

    /** Creates the panel. */
    juce::AudioProcessorEditor* createEditor() override;

    /** The plug-in has a panel. */
    bool hasEditor() const override;

    /** One program, with an empty name. */
    int getNumPrograms() override;

    /** Always program 0. */
    int getCurrentProgram() override;

    /** Does nothing: there is only one program. */
    void setCurrentProgram (int index) override;

    /** Empty. */
    const juce::String getProgramName (int index) override;

    /** Does nothing: the program has no name to change. */
    void changeProgramName (int index, const juce::String& newName) override;

    /** Writes the parameter tree as the framework's binary-wrapped XML. */
    void getStateInformation (juce::MemoryBlock& destData) override;

    /** Restores the parameters from a blob written by getStateInformation; anything that is
        not a valid blob is ignored. */
    void setStateInformation (const void* data, int sizeInBytes) override;

    /** Mono to mono and stereo to stereo only. */
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    /** The three parameters, in the order the host sees them. */
    static juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

    //==============================================================================
    /** ID of the calibration-mode choice. */
    static const juce::String calibrationModeParamID;
    /** ID of the reaction-position choice. */
    static const juce::String reactionPositionParamID;
    /** ID of the input gain in dB. */
    static const juce::String inputGainParamID;
    /** "Plano", "Balanceado", "Extremo". */
    static const juce::StringArray calibrationModeChoices;
    /** "Rápida", "Normal", "Lenta". */
    static const juce::StringArray reactionPositionChoices;

    /** The gain the input-gain parameter takes when it is set to gainDb: limited to its range
        and moved to its 0.1 dB steps, exactly as the parameter itself stores it. What a host
        or the panel sets is quantised by the parameter; whoever drives a LowEndMeter with a
        gain from elsewhere (the analyser) quantises it here to measure what the plug-in would. */
    static float quantiseInputGainDb (float gainDb);

    /** Analysis gain of each calibration mode, before the common -2 dB offset. */
    static constexpr const auto& calibrationModeGainDb = Bands::calibrationModeGainDb;
    /** Interpolation point of each reaction position, 1 to 2. */
    static constexpr const auto& reactionPositionValues = Bands::reactionPositionValues;
    /** Fastest averaging time of each band, in ms. */
    static constexpr const auto& reactionPos1Ms = Bands::reactionPos1Ms;
    /** Slowest averaging time of each band (its window length), in ms. */
    static constexpr const auto& reactionPos2Ms = Bands::reactionPos2Ms;
    /** How far below its target each band may lie and still be in tolerance, in dB. */
    static constexpr const auto& toleranceBelowDb = Bands::toleranceBelowDb;
    /** How far above its target each band may lie and still be in tolerance, in dB. */
    static constexpr const auto& toleranceAboveDb = Bands::toleranceAboveDb;

    /** Every published level and deviation is at least this, in dB (LowEndMeter::floorDb). */
    static constexpr float floorDb = LowEndMeter::floorDb;

    /** Lowest sample rate the analysis runs at (LowEndMeter::minimumSampleRate). */
    static constexpr double minimumSampleRate = LowEndMeter::minimumSampleRate;

    /** Highest sample rate the analysis runs at (LowEndMeter::maximumSampleRate). */
    static constexpr double maximumSampleRate = LowEndMeter::maximumSampleRate;

    /** The most samples the meter's scratch buffer holds, whatever block size the host
        announces (LowEndMeter::maximumAnalysisBufferSamples). */
    static constexpr int maximumAnalysisBufferSamples = LowEndMeter::maximumAnalysisBufferSamples;

    /** True for a sample rate the analysis runs at: finite and within the limits above. */
    static bool isUsableSampleRate (double sampleRate) noexcept { return LowEndMeter::isUsableSampleRate (sampleRate); }

    //==============================================================================
    /** The parameter tree. */
    juce::AudioProcessorValueTreeState apvts;

    /** The calibration-mode parameter; null only if the tree lacks it. */
    juce::AudioParameterChoice* calibrationModeParam = nullptr;
    /** The reaction-position parameter; null only if the tree lacks it. */
    juce::AudioParameterChoice* reactionPositionParam = nullptr;
    /** The input gain parameter; null only if the tree lacks it. */
    juce::AudioParameterFloat* inputGainParam = nullptr;

    //==============================================================================
    /** The measurement. Tests and benchmarks may look inside it, and choose its band filters'
        kernel (meter.filterBank) before prepareToPlay. */
    LowEndMeter meter;

    /** Published: each band's smoothed level minus its target, in dB. */
    std::array<std::atomic<float>, Bands::count> bandDeviationDb;

    /** Published: RMS level of the gain-scaled analysis input over the last 0.5 s, in dBFS. */
    std::atomic<float> inputLevelDb { floorDb };

    /** True between prepareToPlay and releaseResources; blocks are ignored otherwise. */
    bool prepared = false;

    /** Sample rate of the last prepareToPlay. */
    double currentSampleRate = 44100.0;

private:
    LowEndMeter::Settings readSettings() const noexcept;
    void publishReadings() noexcept;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZarvAudioProcessor)
};
