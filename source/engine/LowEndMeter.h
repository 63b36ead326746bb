#pragma once

#include "AnalysisBand.h"
#include "BandFilterBank.h"
#include "Bands.h"
#include "ButterworthCascade.h"
#include "SlidingMeanSquare.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>

/** Grundvik's measurement on its own: plain settings and audio in, the input level and the
    four band deviations out, with no parameters, buses or host around it.

    The channels are averaged into one analysis signal, whose level over the last half second
    is the input level; the signal is calibrated, low-passed at 120 Hz and split into the four
    bands of the band table (Bands), and each band's recent mean square, smoothed by two level
    followers, is compared with its target. The plug-in's processor wraps one meter; the
    analyser drives one per file. process() neither allocates, locks nor waits.
*/
class LowEndMeter final
{
public:
    /** The panel's three choices, as plain values. */
    struct Settings final
    {
        /** Calibration mode: 0 "Plano", 1 "Balanceado", 2 "Extremo"; others count as the
            nearest of these. */
        int calibrationMode = 1;

        /** Reaction position: 0 "Rápida", 1 "Normal", 2 "Lenta"; others count as the nearest
            of these. */
        int reactionPosition = 1;

        /** Gain of the analysis signal, in dB, used as given: the input-gain parameter's range
            and 0.1 dB steps are its own (ZarvAudioProcessor::quantiseInputGainDb). */
        float inputGainDb = 0.0f;
    };

    /** Every level and deviation is at least this, in dB: silence, an empty window and an
        unusable sample rate all read as the floor. */
    static constexpr float floorDb = -100.0f;

    /** What the meter read after the last measured block. */
    struct Readings final
    {
        /** RMS level of the gain-scaled analysis signal over the last 0.5 s, in dBFS. */
        float inputLevelDb = floorDb;

        /** Each band's smoothed level minus its current target, in dB. */
        std::array<float, Bands::count> bandDeviationDb { floorDb, floorDb, floorDb, floorDb };
    };

    /** The two level followers of one band. */
    struct LevelFollower final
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

    /** An unprepared meter: it measures nothing until prepare(). */
    LowEndMeter();

    /** Designs the filters and sizes the windows for this sample rate and for blocks of up to
        maximumBlockSize samples (longer ones are measured in chunks, with the same result).
        Every band deviation returns to the floor; the input level keeps its last reading. A
        rate outside [minimumSampleRate, maximumSampleRate] (NaN, infinite, zero and negative
        included) leaves the meter unprepared with every reading at the floor, and returns
        false. Allocates: never call it from the audio thread while it processes. */
    bool prepare (double sampleRate, int maximumBlockSize);

    /** Returns to the unprepared state and clears the filters and windows, keeping the design
        and the readings. */
    void release() noexcept;

    /** True between a successful prepare() and release(). */
    bool isPrepared() const noexcept { return prepared; }

    /** Measures a block of numChannels channels of numSamples samples each, and returns true;
        returns false and changes nothing while unprepared or for an empty block. */
    bool process (const float* const* channels, int numChannels, int numSamples, const Settings& settings) noexcept;

    /** The readings after the last measured block. */
    const Readings& getReadings() const noexcept { return readings; }

    /** Lowest sample rate the analysis runs at. The chain's highest corner, the 120 Hz
        low-pass in front of the bands, then lies just below a quarter of the Nyquist
        frequency; at lower rates the corners crowd the Nyquist frequency, where the designs no
        longer give the bands they stand for (and below about 20 Hz they become unstable). */
    static constexpr double minimumSampleRate = 1000.0;

    /** Highest sample rate the analysis runs at: twice the highest rate audio interfaces
        offer (768 kHz). The windows hold 2.1 s of samples, about 26 MB at this rate; a larger
        rate is a broken host, not audio, and must not decide how much memory is taken. */
    static constexpr double maximumSampleRate = 1536000.0;

    /** The most samples the scratch buffer holds, whatever block size is announced: longer
        blocks are analysed in chunks of this size with the same result. */
    static constexpr int maximumAnalysisBufferSamples = 65536;

    /** True for a sample rate the analysis runs at: finite and within the limits above. */
    static bool isUsableSampleRate (double sampleRate) noexcept;

    //==============================================================================
    // The analysis chain, open to the tests and benchmarks that look inside it.

    /** 8th-order low-pass at 120 Hz in front of the bands. */
    ButterworthCascade inputLowPass;

    /** The four bands: 30, 50, 70 and 90 Hz. */
    std::array<AnalysisBand, Bands::count> bands;

    /** Runs the low-pass and the bands over each chunk with the fastest kernel the processor
        supports; tests and benchmarks may choose another before prepare(). */
    BandFilterBank filterBank;

    /** One-channel scratch buffer holding the calibrated analysis signal of one chunk. */
    juce::AudioBuffer<float> analysisBuffer;

    /** The two level followers of each band. */
    std::array<LevelFollower, Bands::count> bandFollowers;

    /** The input level's window. */
    SlidingMeanSquare inputWindow;

    /** Half a second of samples at the current rate. */
    int inputWindowSamples = 0;

    /** Capacity of each band's window, in samples. */
    std::array<int, Bands::count> bandWindowSamples {};

    /** How many of its latest samples each band averages, by reaction position and band. */
    std::array<std::array<int, Bands::count>, Bands::reactionPositionCount> averagingSamples {};

private:
    void setUpChain (double sampleRate, int maximumBlockSize);
    void analyseChunk (const float* const* channels, int numChannels, int startSample, int numSamples, float inputGain, float calibrationGain, float inverseChannelCount) noexcept;
    void followBands (int numSamples, const Settings& settings) noexcept;
    void resetReadings (bool inputLevelToo) noexcept;

    Readings readings;
    bool prepared = false;
    double sampleRate = 0.0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LowEndMeter)
};
