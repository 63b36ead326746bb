#pragma once

#include "AnalysisSettings.h"
#include "BandTolerance.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <array>
#include <functional>
#include <vector>

/** The values the processor published after one block. */
struct BlockMeasurement final
{
    /** Samples processed so far, this block included. */
    juce::int64 end = 0;

    /** The published input level, in dBFS. */
    float inputLevelDb = -100.0f;

    /** The published band deviations, in dB, in band order. */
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

    /** The input gain the parameter actually took (it moves in steps of 0.1 dB). */
    float effectiveInputGainDb = 0.0f;

    /** The published values after the last block. */
    BlockMeasurement finalValues;

    /** One entry per processed block, in order; empty unless the series was asked for. */
    std::vector<BlockMeasurement> blocks;

    /** True when the file was analysed to its end. */
    bool succeeded() const noexcept { return error.isEmpty(); }

    /** The file's length in seconds. */
    double durationSeconds() const noexcept { return sampleRate > 0.0 ? (double) samples / sampleRate : 0.0; }
};

/** Runs the plug-in's own processor over an audio file, block by block, exactly as a host
    would play it, and collects the values it publishes after each block.

    Every channel of the file is handed to the processor, which averages them into its analysis
    signal: mono and stereo files with the matching bus layout, files with more channels in a
    buffer of that many channels on the default stereo layout.
*/
class FileAnalysis final
{
public:
    /** Called now and then with the samples processed so far, the file's length and rate. */
    using ProgressCallback = std::function<void (juce::int64 done, juce::int64 total, double sampleRate)>;

    /** Sets up an analysis with these settings; keepBlocks asks for the per-block series. */
    FileAnalysis (AnalysisSettings settings, bool keepBlocks);

    /** Analyses a file; never throws for bad input, it reports it in the result instead. */
    AnalysisResult analyse (const juce::File& file, const juce::String& nameAsGiven = {}, const ProgressCallback& progress = {}) const;

    /** Analyses audio that is already open. */
    AnalysisResult analyse (juce::AudioFormatReader& reader, const juce::String& name, const ProgressCallback& progress = {}) const;

    /** Opens a file with the formats this tool reads (WAV, AIFF, FLAC, Ogg Vorbis, MP3): by its
        extension first, then by its content. Null if no format accepts it. */
    static std::unique_ptr<juce::AudioFormatReader> openReader (const juce::File& file);

    /** The extensions of the formats this tool reads, for searching folders. */
    static juce::StringArray supportedExtensions();

private:
    /** Called after each read with the samples read so far; true stops the analysis because
        the file's data ran out long before its announced end. */
    using TruncationProbe = std::function<bool (juce::int64 samplesRead)>;

    AnalysisResult analyseReader (juce::AudioFormatReader& reader, const juce::String& name, const ProgressCallback& progress, const TruncationProbe& endedEarly) const;

    AnalysisSettings settings;
    bool keepBlocks = false;
};
