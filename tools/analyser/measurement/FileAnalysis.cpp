/*
 * Opens an audio file or stream, runs it through the low-end meter block by block and returns the
 * readings, or a result whose error says why it failed. The overloads of analyse() converge on
 * analyseReader(), which checks the header's claims before any buffer is sized from them. It then
 * reads in large chunks, feeds each to the optional loudness meter and cuts it into blocks for the
 * low-end meter. The meter is local to each call and carries its state from block to block, so
 * blocks must be processed in file order.
 */
#include "measurement/FileAnalysis.h"

#include "engine/LowEndMeter.h"
#include "engine/ZarvAudioProcessor.h"
#include "input/AudioStreamOpener.h"
#include "text/TextUtf8.h"

namespace
{
BlockMeasurement measurementOf (const LowEndMeter::Readings& readings, juce::int64 end)
{
    BlockMeasurement m;
    m.end = end;
    m.inputLevelDb = readings.inputLevelDb;
    m.bandDeviationDb = readings.bandDeviationDb;
    return m;
}

AnalysisResult failedResult (const juce::String& name, const AnalysisSettings& settings, const juce::String& reason)
{
    AnalysisResult failed;
    failed.fileName = name;
    failed.settings = settings;
    failed.error = reason;
    return failed;
}

/** Enough samples per read to keep the decoders efficient, in whole blocks. */
int samplesPerRead (int blockSize)
{
    constexpr int preferred = 32768;
    // Integer division rounds down to whole blocks: 512 gives 64 blocks or 32768 samples, 1000
    // gives 32 blocks or 32000. If a read ended inside a block, short blocks would appear in
    // mid-file. The block size must be at least 1, as it is the divisor.
    return blockSize >= preferred ? blockSize : blockSize * (preferred / blockSize);
}
} // namespace

FileAnalysis::FileAnalysis (AnalysisSettings s, bool keep, std::optional<LoudnessMeter::Scope> l)
    : settings (s)
    , keepBlocks (keep)
    , loudness (l)
{
}

juce::StringArray FileAnalysis::supportedExtensions()
{
    return AudioStreamOpener::supportedExtensions();
}

AnalysisResult FileAnalysis::analyse (const juce::File& file, const juce::String& nameAsGiven, const ProgressCallback& progress) const
{
    const auto name = nameAsGiven.isNotEmpty() ? nameAsGiven : file.getFullPathName();

    const auto fail = [&] (const juce::String& reason)
    { return failedResult (name, settings, reason); };

    // Tested before existsAsFile(), which is false for a folder too and would report it as
    // missing.
    if (file.isDirectory())
        return fail ("es una carpeta, no un archivo de audio");

    if (! file.existsAsFile())
        return fail ("no existe");

    if (! file.hasReadAccess())
        return fail ("no se puede leer (permiso denegado)");

    auto stream = file.createInputStream();

    if (stream == nullptr)
        return fail ("no se puede abrir");

    // The framework's WAV and AIFF readers read a few kilobytes at a time; a buffer in front
    // saves most of the system calls. A failing read still comes back short through it.
    return analyse (std::make_unique<juce::BufferedInputStream> (stream.release(), 1 << 18, true), name, file.getFileExtension(), progress);
}

AnalysisResult FileAnalysis::analyse (std::unique_ptr<juce::InputStream> stream, const juce::String& name, const juce::String& extensionHint, const ProgressCallback& progress) const
{
    auto opened = AudioStreamOpener::open (std::move (stream), extensionHint);

    if (opened.reader == nullptr)
        return failedResult (name, settings, opened.error);

    // The opened object stays alive for the whole call, as it holds both the reader and the check
    // that is asked after each read.
    return analyseReader (*opened.reader, name, progress, opened.readProblem);
}

AnalysisResult FileAnalysis::analyse (juce::AudioFormatReader& reader, const juce::String& name, const ProgressCallback& progress) const
{
    // An empty check: here a failure shows just in what read() returns.
    return analyseReader (reader, name, progress, {});
}

AnalysisResult FileAnalysis::analyseReader (juce::AudioFormatReader& reader, const juce::String& name, const ProgressCallback& progress, const ReadCheck& readProblem) const
{
    AnalysisResult result;
    result.fileName = name;
    result.settings = settings;
    // Filled in before the checks, so that a rejected file still reports what its header claims.
    result.sampleRate = reader.sampleRate;
    result.channels = (int) reader.numChannels;
    result.samples = reader.lengthInSamples;

    // Written as a negated test so that NaN is caught as well: it fails the comparison with 0,
    // while infinity passes that and is stopped by isfinite().
    if (! (reader.sampleRate > 0.0 && std::isfinite (reader.sampleRate)) || reader.numChannels == 0)
    {
        result.error = utf8 ("cabecera dañada (sin frecuencia de muestreo o sin canales)");
        return result;
    }

    if (reader.lengthInSamples <= 0)
    {
        result.error = "no contiene audio (0 muestras)";
        return result;
    }

    // Compares the unsigned count itself, since a huge value could turn negative in the int copy
    // and slip under the limit.
    if (reader.numChannels > (unsigned int) maxChannels)
    {
        result.error = juce::String (reader.numChannels) + utf8 (" canales: el análisis admite hasta ") + juce::String (maxChannels);
        return result;
    }

    if (reader.sampleRate < minSampleRate || reader.sampleRate > maxSampleRate)
    {
        result.error = "frecuencia de muestreo de " + juce::String (reader.sampleRate, 0) + " Hz fuera del margen analizable ("
                       + juce::String (minSampleRate, 0) + " a " + juce::String (maxSampleRate, 0) + utf8 (" Hz): con ella las bandas no se miden como en el plug-in");
        return result;
    }

    // The gain moves in the parameter's 0.1 dB steps, as it does in the plug-in, and the file is
    // measured with the gain the plug-in would have taken.
    result.effectiveInputGainDb = ZarvAudioProcessor::quantiseInputGainDb (settings.inputGainDb);

    LowEndMeter meter;
    // Prepared for the full block size, which the blocks below never exceed.
    meter.prepare (reader.sampleRate, settings.blockSize);
    const LowEndMeter::Settings meterSettings { settings.calibrationMode, settings.reactionPosition, result.effectiveInputGainDb };

    const auto blockSize = settings.blockSize;
    const auto readSize = samplesPerRead (blockSize);
    juce::AudioBuffer<float> audio (result.channels, readSize);
    std::vector<const float*> blockChannels ((size_t) result.channels);

    // The length is only what the header claims until the data bears it out: a million
    // blocks at most (about 3 hours at 48 kHz in blocks of 512) are set aside up front, and a
    // longer series grows as it comes.
    if (keepBlocks)
        result.blocks.reserve ((size_t) juce::jmin ((result.samples + blockSize - 1) / blockSize, (juce::int64) 1 << 20));

    std::unique_ptr<LoudnessMeter> loudnessMeter;

    if (loudness)
        loudnessMeter = std::make_unique<LoudnessMeter> (reader.sampleRate, reader.getChannelLayout(), *loudness);

    // The position moves on at the end of the body, once the whole chunk has been measured.
    for (juce::int64 position = 0; position < result.samples;)
    {
        const auto numRead = (int) juce::jmin ((juce::int64) readSize, result.samples - position);
        const auto readOk = reader.read (audio.getArrayOfWritePointers(), result.channels, position, numRead);

        // The reader's own reason is asked for after each read, even one that reports success, and
        // takes precedence over the generic message. Either sign of failure ends the analysis and
        // drops the series gathered so far, so no partial one is returned.
        if (const auto problem = readProblem ? readProblem() : juce::String(); problem.isNotEmpty() || ! readOk)
        {
            result.error = problem.isNotEmpty() ? problem : "error de lectura en la muestra " + juce::String (position);
            result.blocks.clear();
            return result;
        }

        if (loudnessMeter != nullptr)
            loudnessMeter->process (audio.getArrayOfReadPointers(), numRead);

        // Just the last chunk can end in a short block: 33000 samples in blocks of 512 make one
        // read of 64 blocks, then one of 232 samples as a single block.
        for (int offset = 0; offset < numRead; offset += blockSize)
        {
            const auto numSamples = juce::jmin (blockSize, numRead - offset);

            // Every channel goes to the meter, which averages however many there are.
            for (int channel = 0; channel < result.channels; ++channel)
                blockChannels[(size_t) channel] = audio.getReadPointer (channel, offset);

            meter.process (blockChannels.data(), result.channels, numSamples, meterSettings);
            // The end is counted in samples from the start of the file, one past the block's last
            // sample. Overwritten for each block, finalValues is left with the last reading even
            // when the series is not kept.
            result.finalValues = measurementOf (meter.getReadings(), position + offset + numSamples);

            if (keepBlocks)
                result.blocks.push_back (result.finalValues);
        }

        position += numRead;

        // Called once per chunk, not per block, with the samples finished so far.
        if (progress)
            progress (position, result.samples, result.sampleRate);
    }

    // Taken after the loop, so it covers the whole file; a failed read has returned before this.
    if (loudnessMeter != nullptr)
        result.loudness = loudnessMeter->getMeasurement();

    return result;
}
