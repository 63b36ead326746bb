#pragma once

#include "AnalysisBand.h"
#include "BandFilterBank.h"
#include "ButterworthCascade.h"
#include "SlidingMeanSquare.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>

/** Grundvik's processor: passes the audio through untouched and measures its low end.

    The channels are averaged into one analysis signal, whose level over the last half second
    is published in inputLevelDb; four steep bands at 30, 50, 70 and 90 Hz are compared with
    their targets and the smoothed differences are published in bandDeviationDb. The published
    values are relaxed 32-bit atomics that the panel polls from the message thread.
*/
class ZarvAudioProcessor final : public juce::AudioProcessor
{
public:
    /** The two level followers of one band. */
    struct LevelFollower
    {
        /** Release time constant of the fast follower, in seconds. */
        float fastTimeSec = 0.0f;
        /** Release time constant of the slow follower, in seconds. */
        float slowTimeSec = 0.0f;
        /** Fast follower's level in dB. */
        float fastDb = 0.0f;
        /** Slow follower's level in dB. */
        float slowDb = 0.0f;
    };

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

    /** Analysis gain of each calibration mode, before the common -2 dB offset. */
    static constexpr std::array<float, 3> calibrationModeGainDb { 6.0f, 6.0f, 0.0f };
    /** Interpolation point of each reaction position, 1 to 2. */
    static constexpr std::array<float, 3> reactionPositionValues { 1.0f, 1.5f, 2.0f };
    /** Fastest averaging time of each band, in ms. */
    static constexpr std::array<float, 4> reactionPos1Ms { 250.0f, 125.0f, 83.0f, 62.0f };
    /** Slowest averaging time of each band (its window length), in ms. */
    static constexpr std::array<float, 4> reactionPos2Ms { 750.0f, 375.0f, 250.0f, 187.0f };
    /** How far below its target each band may lie and still be in tolerance, in dB. */
    static constexpr std::array<float, 4> toleranceBelowDb { 6.0f, 3.0f, 3.0f, 3.0f };
    /** How far above its target each band may lie and still be in tolerance, in dB. */
    static constexpr std::array<float, 4> toleranceAboveDb { 1.5f, 3.0f, 1.5f, 1.5f };

    /** Every published level and deviation is at least this, in dB: silence, an empty window
        and an unusable sample rate all read as the floor. */
    static constexpr float floorDb = -100.0f;

    /** Lowest sample rate the analysis runs at. The chain's highest corner, the 120 Hz
        low-pass in front of the bands, then lies just below a quarter of the Nyquist
        frequency; at lower rates the corners crowd the Nyquist frequency, where the designs no
        longer give the bands they stand for (and below about 20 Hz they become unstable). */
    static constexpr double minimumSampleRate = 1000.0;

    /** Highest sample rate the analysis runs at: twice the highest rate audio interfaces
        offer (768 kHz). The windows hold 2.1 s of samples, about 26 MB at this rate; a larger
        rate is a broken host, not audio, and must not decide how much memory is taken. */
    static constexpr double maximumSampleRate = 1536000.0;

    /** The most samples the scratch buffer holds, whatever block size the host announces:
        longer blocks are analysed in chunks of this size with the same result. */
    static constexpr int maximumAnalysisBufferSamples = 65536;

    /** True for a sample rate the analysis runs at: finite and within the limits above. */
    static bool isUsableSampleRate (double sampleRate) noexcept;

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
    /** 8th-order low-pass at 120 Hz in front of the bands. */
    ButterworthCascade inputLowPass;

    /** The four bands: 30, 50, 70 and 90 Hz. */
    std::array<AnalysisBand, 4> bands;

    /** Runs the low-pass and the bands over each chunk with the fastest kernel the processor
        supports; tests and benchmarks may choose another before prepareToPlay. */
    BandFilterBank filterBank;

    /** One-channel scratch buffer holding the calibrated analysis signal of one chunk. */
    juce::AudioBuffer<float> analysisBuffer;

    /** Published: each band's smoothed level minus its target, in dB. */
    std::array<std::atomic<float>, 4> bandDeviationDb;

    /** The two level followers of each band. */
    std::array<LevelFollower, 4> bandFollowers;

    /** Published: RMS level of the gain-scaled analysis input over the last 0.5 s, in dBFS. */
    std::atomic<float> inputLevelDb { -100.0f };

    /** True between prepareToPlay and releaseResources; blocks are ignored otherwise. */
    bool prepared = false;

    /** Sample rate of the last prepareToPlay. */
    double currentSampleRate = 44100.0;

    /** The input level's window. */
    SlidingMeanSquare inputWindow;

    /** Half a second of samples at the current rate. */
    int inputWindowSamples = 0;

    /** Capacity of each band's window, in samples. */
    std::array<int, 4> bandWindowSamples {};

    /** Each band's target in "Balanceado" and "Extremo", in dB. */
    std::array<float, 4> bandTargetDb {};

    /** Each band's target in "Plano", in dB. */
    std::array<float, 4> bandTargetFlatDb {};

private:
    void setUpAnalysisChain (double sampleRate, int samplesPerBlock);
    void clearAnalysisChain() noexcept;
    void publishFloor() noexcept;
    void analyseChunk (const float* const* channels, int numChannels, int startSample, int numSamples,
                       float inputGain, float calibrationGain, float inverseChannelCount) noexcept;
    void publishBandDeviations (int numSamples) noexcept;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZarvAudioProcessor)
};
