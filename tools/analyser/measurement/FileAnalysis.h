#pragma once

#include "engine/Bands.h"
#include "engine/BandTolerance.h"
#include "measurement/AnalysisSettings.h"
#include "measurement/LoudnessMeter.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <array>
#include <functional>
#include <vector>

/** The meter's readings after one block: what the plug-in would have published. */
struct BlockMeasurement final
{
    /** Samples processed so far, this block included. */
    juce::int64 end = 0;

    /** The input level, in dBFS. */
    float inputLevelDb = -100.0f;

    /** The band deviations, in dB, in band order. */
    std::array<float, Bands::count> bandDeviationDb {};
};

/** What the analysis of one file found, or why it could not be analysed. */
struct AnalysisResult final
{
    /** The file as it was named. */
    juce::String fileName;

    /** Empty on success; otherwise a one-line reason, without the file name. */
    juce::String error;

    /** The file's sample rate, channel count and length in samples per channel. */
    double sampleRate = 0.0;
    int channels = 0;
    juce::int64 samples = 0;

    /** The settings the file was analysed with. */
    AnalysisSettings settings;

    /** The input gain the plug-in's parameter would take (it moves in steps of 0.1 dB), and
        the one the file was measured with. */
    float effectiveInputGainDb = 0.0f;

    /** The readings after the last block. */
    BlockMeasurement finalValues;

    /** One entry per processed block, in order; empty unless the series was asked for. */
    std::vector<BlockMeasurement> blocks;

    /** The file's loudness, when it was asked for. */
    std::optional<LoudnessMeasurement> loudness;

    /** True when the file was analysed to its end. */
    bool succeeded() const noexcept { return error.isEmpty(); }

    /** The file's length in seconds. */
    double durationSeconds() const noexcept { return sampleRate > 0.0 ? (double) samples / sampleRate : 0.0; }
};

/** Runs the plug-in's own measurement (LowEndMeter) over an audio file, block by block, exactly
    as the plug-in measures what a host plays it, and collects its readings after each block.

    Every channel of the file is handed to the meter, which averages however many there are into
    its analysis signal, as the plug-in does with the channels of its buffer.
*/
class FileAnalysis final
{
public:
    /** Called now and then with the samples processed so far, the file's length and rate. */
    using ProgressCallback = std::function<void (juce::int64 done, juce::int64 total, double sampleRate)>;

    /** The lowest sample rate analysed. The report prints deviations to 0.1 dB; from 8 kHz on,
        the same audio reads the same as at 48 kHz to within 0.03 dB, because the highest
        frequency the chain shapes (the 120 Hz low-pass in front of the bands) stays below
        1.5 % of the rate, where the filters' bilinear design hardly bends their response.
        Lower, the readings drift (0.1 dB at 2 kHz), and below 240 Hz that low-pass and then
        the bands pass the Nyquist frequency and read aliases. No recording format in use
        goes below 8 kHz, the telephone rate. */
    static constexpr double minSampleRate = 8000.0;

    /** The highest sample rate analysed: the fastest converters record at 768 kHz, and the
        band windows grow with the rate (4.6 MB for the longest there), so a header claiming
        an absurd rate cannot make a worker allocate gigabytes. */
    static constexpr double maxSampleRate = 768000.0;

    /** The most channels analysed (object-based masters carry up to 128); each worker reads
        in buffers of this many channels, so a header claiming thousands cannot exhaust memory. */
    static constexpr int maxChannels = 256;

    /** Sets up an analysis with these settings; keepBlocks asks for the per-block series, and
        a loudness scope for the loudness measurement. */
    FileAnalysis (AnalysisSettings settings, bool keepBlocks, std::optional<LoudnessMeter::Scope> loudness = std::nullopt);

    /** Analyses a file; never throws for bad input, it reports it in the result instead. */
    AnalysisResult analyse (const juce::File& file, const juce::String& nameAsGiven = {}, const ProgressCallback& progress = {}) const;

    /** Analyses audio from a seekable stream (a file's, or bytes in memory), named for the
        report, with a file extension as a hint of its format. This is the path every file
        takes after its checks as a file (that it exists, is not a folder, can be read): the
        same format detection, integrity checks, reading and error reporting, so what holds
        for a stream holds for a file on disk with those bytes. */
    AnalysisResult analyse (std::unique_ptr<juce::InputStream> stream, const juce::String& name, const juce::String& extensionHint, const ProgressCallback& progress = {}) const;

    /** Analyses audio that is already open. */
    AnalysisResult analyse (juce::AudioFormatReader& reader, const juce::String& name, const ProgressCallback& progress = {}) const;

    /** The extensions of the formats this tool reads, for searching folders. */
    static juce::StringArray supportedExtensions();

private:
    /** Asked after each read: a non-empty reason stops the analysis with that error. */
    using ReadCheck = std::function<juce::String()>;

    AnalysisResult analyseReader (juce::AudioFormatReader& reader, const juce::String& name, const ProgressCallback& progress, const ReadCheck& readProblem) const;

    AnalysisSettings settings;
    bool keepBlocks = false;
    std::optional<LoudnessMeter::Scope> loudness;
};
