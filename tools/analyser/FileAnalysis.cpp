/*
 * Feeds an audio file through a fresh ZarvAudioProcessor and records what it publishes after each
 * block. The file overload of analyse first rejects unusable files with a reason in the result,
 * then opens a reader and checks for truncation, by chunk sizes for WAV and AIFF and by a watched
 * stream for FLAC. analyseReader does the processing for both overloads: it configures and
 * prepares the processor, then reads in large pieces and cuts these into blocks. Apart from the
 * format manager, which is shared, each call works on its own objects, so several threads can use
 * one FileAnalysis.
 */
#include "FileAnalysis.h"

#include "AudioFileIntegrity.h"
#include "TextUtf8.h"
#include "engine/ZarvAudioProcessor.h"

namespace
{
void setChoice (juce::AudioParameterChoice* parameter, int index)
{
    // The host-facing setter takes a value from 0 to 1, so the choice index is converted first.
    if (parameter != nullptr)
        parameter->setValueNotifyingHost (parameter->convertTo0to1 ((float) index));
}

void applySettings (ZarvAudioProcessor& processor, const AnalysisSettings& settings)
{
    setChoice (processor.calibrationModeParam, settings.calibrationMode);
    setChoice (processor.reactionPositionParam, settings.reactionPosition);

    if (auto* gain = processor.inputGainParam)
        gain->setValueNotifyingHost (gain->convertTo0to1 (settings.inputGainDb));
}

/** Gives the processor the bus layout a host would for this many channels, where it has
        one; wider files keep the default layout and are fed in a buffer of their own width. */
void chooseLayout (ZarvAudioProcessor& processor, int channels)
{
    if (channels > 2)
        return;

    const auto set = channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (set);
    layout.outputBuses.add (set);
    processor.setBusesLayout (layout);
}

// Copies the processor's atomics right after a block, while they still describe that block; end is
// the sample count that goes with them.
BlockMeasurement readPublishedValues (const ZarvAudioProcessor& processor, juce::int64 end)
{
    BlockMeasurement m;
    m.end = end;
    m.inputLevelDb = processor.inputLevelDb.load (std::memory_order_relaxed);

    for (size_t band = 0; band < Bands::count; ++band)
        m.bandDeviationDb[band] = processor.bandDeviationDb[band].load (std::memory_order_relaxed);

    return m;
}

juce::AudioFormatManager& sharedFormats()
{
    // Built once, before any worker thread asks for it; the manager is only read after.
    struct Formats
    {
        Formats() { manager.registerBasicFormats(); }
        juce::AudioFormatManager manager;
    };

    // Initialisation of a local static is thread-safe, so workers that arrive here together still
    // register the formats only once.
    static Formats formats;
    return formats.manager;
}

/** Enough samples per read to keep the decoders efficient, in whole blocks. */
int samplesPerRead (int blockSize)
{
    // Rounds down to whole blocks: 512 gives 64 * 512 = 32768, and 480 gives 68 * 480 = 32640.
    // Blocks of 32768 or more are read one at a time.
    constexpr int preferred = 32768;
    return blockSize >= preferred ? blockSize : blockSize * (preferred / blockSize);
}
} // namespace

FileAnalysis::FileAnalysis (AnalysisSettings s, bool keep)
    : settings (s)
    , keepBlocks (keep)
{
}

std::unique_ptr<juce::AudioFormatReader> FileAnalysis::openReader (const juce::File& file)
{
    auto& formats = sharedFormats();

    if (auto* byExtension = formats.createReaderFor (file))
        return std::unique_ptr<juce::AudioFormatReader> (byExtension);

    // A file whose extension names no format (or the wrong one) may still be audio.
    for (int i = 0; i < formats.getNumKnownFormats(); ++i)
    {
        auto* format = formats.getKnownFormat (i);

        // The MP3 decoder hunts for frame sync words anywhere in its input and would take
        // arbitrary binary data for audio; it only gets files that say they are MP3.
        if (format->getFormatName().containsIgnoreCase ("MP3"))
            continue;

        // Each format gets a new stream, since the previous attempt has moved its own. Passing
        // false leaves the stream with this function when the format declines it, and the
        // unique_ptr then deletes it.
        if (auto in = file.createInputStream())
            if (auto* reader = format->createReaderFor (in.get(), false))
            {
                // The reader owns the stream from here on.
                in.release();
                return std::unique_ptr<juce::AudioFormatReader> (reader);
            }
    }

    return nullptr;
}

juce::StringArray FileAnalysis::supportedExtensions()
{
    juce::StringArray extensions;

    for (int i = 0; i < sharedFormats().getNumKnownFormats(); ++i)
        extensions.addArray (sharedFormats().getKnownFormat (i)->getFileExtensions());

    // The flag makes the comparison ignore case, so ".wav" and ".WAV" count as one.
    extensions.removeDuplicates (true);
    return extensions;
}

AnalysisResult FileAnalysis::analyse (const juce::File& file, const juce::String& nameAsGiven, const ProgressCallback& progress) const
{
    const auto name = nameAsGiven.isNotEmpty() ? nameAsGiven : file.getFullPathName();

    const auto fail = [&] (const juce::String& reason)
    {
        AnalysisResult failed;
        failed.fileName = name;
        failed.settings = settings;
        failed.error = reason;
        return failed;
    };

    // These checks run from the general to the specific so that the reason names the actual
    // obstacle; without them, each case would end as an unrecognised format.
    if (file.isDirectory())
        return fail ("es una carpeta, no un archivo de audio");

    if (! file.existsAsFile())
        return fail ("no existe");

    if (! file.hasReadAccess())
        return fail ("no se puede leer (permiso denegado)");

    if (file.getSize() == 0)
        return fail (utf8 ("archivo vacío"));

    auto reader = openReader (file);

    if (reader == nullptr)
        return fail (utf8 ("no es un archivo de audio reconocible (WAV, AIFF, FLAC, Ogg Vorbis o MP3) o está dañado"));

    // An empty extent means the check does not apply or the header leaves the length open, and the
    // file goes on to be analysed.
    if (auto extent = AudioFileIntegrity::findDataChunkExtent (file); extent && extent->isTruncated())
        return fail ("archivo truncado: la cabecera anuncia " + juce::String (extent->claimedBytes)
                     + " bytes de audio y el archivo solo contiene " + juce::String (extent->presentBytes));

    if (! reader->getFormatName().containsIgnoreCase ("FLAC"))
        return analyseReader (*reader, name, progress, {});

    // FLAC announces its length in its header and its decoder pads a cut-off file with
    // silence: read it through a watcher that notices the data running out.
    auto watcher = new AudioFileIntegrity::EndOfDataWatcher (file.createInputStream());
    juce::FlacAudioFormat flac;
    // The reader takes over the watcher, and the true argument has it deleted if opening fails.
    // The raw pointer is therefore used only after the null check and while watchedReader lives.
    std::unique_ptr<juce::AudioFormatReader> watchedReader (flac.createReaderFor (watcher, true));

    if (watchedReader == nullptr)
        return fail (utf8 ("no es un archivo de audio reconocible (WAV, AIFF, FLAC, Ogg Vorbis o MP3) o está dañado"));

    watcher->arm();
    const auto length = watchedReader->lengthInSamples;
    // The decoder fetches input ahead of the samples it returns, so an intact file may also give a
    // short read near its end. The slack is two reads or one second, whichever is longer: 65536
    // samples for blocks of 512 at 44.1 kHz, but 96000 at 96 kHz.
    const auto slack = juce::jmax ((juce::int64) (2 * samplesPerRead (settings.blockSize)), (juce::int64) watchedReader->sampleRate);

    // With 441000 samples announced and a slack of 65536, running dry counts as truncation only
    // while fewer than 375464 samples have been read.
    return analyseReader (*watchedReader, name, progress, [watcher, length, slack] (juce::int64 samplesRead)
                          { return watcher->hasRunOut() && samplesRead + slack < length; });
}

AnalysisResult FileAnalysis::analyse (juce::AudioFormatReader& reader, const juce::String& name, const ProgressCallback& progress) const
{
    return analyseReader (reader, name, progress, {});
}

AnalysisResult FileAnalysis::analyseReader (juce::AudioFormatReader& reader, const juce::String& name, const ProgressCallback& progress, const TruncationProbe& endedEarly) const
{
    AnalysisResult result;
    result.fileName = name;
    result.settings = settings;
    result.sampleRate = reader.sampleRate;
    result.channels = (int) reader.numChannels;
    result.samples = reader.lengthInSamples;

    // The negated form also catches a NaN rate, for which every comparison is false.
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

    auto owner = std::make_unique<ZarvAudioProcessor>();
    auto& processor = *owner;
    // Settings and bus layout go in before prepareToPlay, so that the processor prepares with the
    // values it will run with.
    applySettings (processor, settings);
    chooseLayout (processor, result.channels);
    processor.prepareToPlay (reader.sampleRate, settings.blockSize);

    // Read back from the parameter, because it may have rounded the requested gain to its own
    // step.
    if (processor.inputGainParam != nullptr)
        result.effectiveInputGainDb = processor.inputGainParam->get();

    const auto blockSize = settings.blockSize;
    const auto readSize = samplesPerRead (blockSize);
    juce::AudioBuffer<float> audio (result.channels, readSize);
    juce::MidiBuffer midi;

    // Rounds up to count a final partial block: 1000 samples in blocks of 512 make 2 entries.
    if (keepBlocks)
        result.blocks.reserve ((size_t) ((result.samples + blockSize - 1) / blockSize));

    for (juce::int64 position = 0; position < result.samples;)
    {
        const auto numRead = (int) juce::jmin ((juce::int64) readSize, result.samples - position);

        if (! reader.read (audio.getArrayOfWritePointers(), result.channels, position, numRead))
        {
            // A failure midway drops the blocks gathered so far, so a failed result carries no
            // partial series.
            result.error = "error de lectura en la muestra " + juce::String (position);
            result.blocks.clear();
            return result;
        }

        // Asked after the read, because that is when the watcher may have noticed the shortage,
        // and before processing, so padded silence from this read never reaches the processor.
        if (endedEarly && endedEarly (position + numRead))
        {
            result.error = "archivo truncado: los datos se acaban hacia la muestra " + juce::String (position + numRead)
                           + " de las " + juce::String (result.samples) + " que anuncia la cabecera";
            result.blocks.clear();
            return result;
        }

        // Since readSize is a multiple of blockSize, only the last block of the whole file can be
        // shorter.
        for (int offset = 0; offset < numRead; offset += blockSize)
        {
            const auto numSamples = juce::jmin (blockSize, numRead - offset);
            // This buffer refers to the samples in audio without copying them. Whatever the
            // processor writes lands there and is overwritten by the next read.
            juce::AudioBuffer<float> block (audio.getArrayOfWritePointers(), result.channels, offset, numSamples);
            processor.processBlock (block, midi);

            result.finalValues = readPublishedValues (processor, position + offset + numSamples);

            if (keepBlocks)
                result.blocks.push_back (result.finalValues);
        }

        position += numRead;

        if (progress)
            progress (position, result.samples, result.sampleRate);
    }

    processor.releaseResources();
    return result;
}
