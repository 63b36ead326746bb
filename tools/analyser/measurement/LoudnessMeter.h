#pragma once

#include "measurement/TruePeakMeter.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <limits>
#include <memory>
#include <vector>

/** A file's loudness (EBU R128 / ITU-R BS.1770). Values that do not exist (the integrated
    loudness of silence, the peaks of digital silence) are minus infinity. */
struct LoudnessMeasurement final
{
    /** Gated integrated loudness, in LUFS. */
    double integratedLufs = -std::numeric_limits<double>::infinity();

    /** Loudness range (EBU Tech 3342), in LU; with the rest below only for a full measurement. */
    double rangeLu = 0.0;

    /** The largest sample magnitude, in dBFS. */
    double samplePeakDbfs = -std::numeric_limits<double>::infinity();

    /** The largest magnitude between the samples too, in dBTP. */
    double truePeakDbtp = -std::numeric_limits<double>::infinity();

    /** False when only the integrated loudness was measured (for a level-matched reference). */
    bool complete = false;
};

/** Measures loudness as the audio streams past: integrated loudness and loudness range with
    libebur128, the library the open-source audio world uses for EBU R128, and the sample and
    true peaks with the vectorised TruePeakMeter, which is some thirty times faster than the
    library's scalar oversampler and agrees with it within 0.05 dB.

    Channels are weighted by their role where the layout says it (left, right and centre 1.0,
    surrounds 1.41, LFE left out); a mono file is one channel of weight 1.0, as BS.1770 sums it.
*/
class LoudnessMeter final
{
public:
    /** What to measure. */
    enum class Scope
    {
        /** The integrated loudness alone. */
        integrated,
        /** Integrated loudness, loudness range, sample peak and true peak. */
        everything
    };

    /** A meter for audio of this rate and channel layout. */
    LoudnessMeter (double sampleRate, const juce::AudioChannelSet& layout, Scope scope);
    ~LoudnessMeter();

    /** False if the library refused the format or ran out of memory; nothing is measured then. */
    bool isValid() const noexcept { return state != nullptr && ! failed; }

    /** Measures the next samples of every channel. */
    void process (const float* const* channels, int numSamples);

    /** The measurement of everything processed so far. */
    LoudnessMeasurement getMeasurement() const;

    /** Converts a linear magnitude to decibels, minus infinity for zero. */
    static double toDecibels (double magnitude) noexcept;

private:
    struct LibraryState;

    std::unique_ptr<LibraryState> state;
    const Scope scope;
    const int numChannels;
    std::unique_ptr<TruePeakMeter> truePeak;
    std::vector<float> interleaved;
    bool failed = false;
};
