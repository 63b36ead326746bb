#include "input/AudioStreamOpener.h"

#include "input/AudioFileIntegrity.h"
#include "input/FlacStreamReader.h"
#include "input/Mp3StreamReader.h"
#include "input/OggVorbisStreamReader.h"
#include "text/TextUtf8.h"

namespace AudioStreamOpener
{
namespace
{
    enum class Format
    {
        wav,
        aiff,
        flac,
        ogg,
        mp3
    };

    constexpr Format allFormats[] { Format::wav, Format::aiff, Format::flac, Format::ogg, Format::mp3 };

    /** The extensions the framework's formats go by, so folders are searched as before. */
    juce::StringArray extensionsOf (Format format)
    {
        switch (format)
        {
            case Format::wav:
                return { ".wav", ".bwf" };
            case Format::aiff:
                return { ".aiff", ".aif" };
            case Format::flac:
                return { ".flac" };
            case Format::ogg:
                return { ".ogg" };
            case Format::mp3:
                break;
        }

        return { ".mp3" };
    }

    OpenedAudio failure (const juce::String& reason)
    {
        OpenedAudio opened;
        opened.error = reason;
        return opened;
    }

    /** A reader of the framework's (WAV, AIFF) on a stream whose reads are watched. */
    OpenedAudio openWithFramework (juce::AudioFormat& format, std::unique_ptr<juce::InputStream>& stream)
    {
        auto watcher = std::make_unique<AudioFileIntegrity::ReadFailureWatcher> (std::move (stream));
        auto* watching = watcher.get();
        std::unique_ptr<juce::AudioFormatReader> reader (format.createReaderFor (watching, false));

        if (reader == nullptr)
        {
            // Not this format: the watcher gives the stream back.
            stream = watcher->release();
            return {};
        }

        watcher.release(); // the reader owns it now

        // These readers copy 8, 16, 24 and 32-bit samples only: any other size would leave the
        // analysed buffer unwritten, and a frame wider than their read buffer (5,760 bytes)
        // would never advance, hanging the read.
        if (const auto bits = reader->bitsPerSample; bits != 8 && bits != 16 && bits != 24 && bits != 32)
        {
            // The headers' 16-bit field, which the framework reads as signed.
            const auto stated = bits >= 0xffff0000u ? bits & 0xffffu : bits;
            return failure ("muestras de " + juce::String (stated) + " bits: se leen muestras de 8, 16, 24 o 32 bits");
        }

        OpenedAudio opened;
        opened.reader = std::move (reader);
        opened.readProblem = [watching]
        { return watching->getFailure(); };
        return opened;
    }

    /** A reader of ours (FLAC, Ogg Vorbis, MP3), which says itself what went wrong. */
    template <typename Reader>
    OpenedAudio openWithOwnReader (std::unique_ptr<juce::InputStream>& stream)
    {
        auto reader = Reader::open (stream);

        if (reader == nullptr)
            return {};

        if (reader->getProblem().isNotEmpty())
            return failure (reader->getProblem());

        auto* reading = reader.get();
        OpenedAudio opened;
        opened.reader = std::move (reader);
        opened.readProblem = [reading]
        { return reading->getProblem(); };
        return opened;
    }

    /** Tries one format; an empty result (no reader, no error) means the stream is not in it. */
    OpenedAudio openAs (Format format, std::unique_ptr<juce::InputStream>& stream)
    {
        stream->setPosition (0);

        switch (format)
        {
            case Format::wav:
            case Format::aiff:
            {
                if (auto extent = AudioFileIntegrity::findDataChunkExtent (*stream); extent && extent->isTruncated())
                    return failure ("archivo truncado: la cabecera anuncia " + juce::String (extent->claimedBytes)
                                    + " bytes de audio y el archivo solo contiene " + juce::String (extent->presentBytes));

                stream->setPosition (0);
                juce::WavAudioFormat wav;
                juce::AiffAudioFormat aiff;
                return openWithFramework (format == Format::wav ? static_cast<juce::AudioFormat&> (wav) : aiff, stream);
            }

            case Format::flac:
                return openWithOwnReader<FlacStreamReader> (stream);

            case Format::ogg:
            {
                // Looked at before the reader takes the stream over; it only counts if the
                // stream turns out to be Ogg Vorbis.
                const auto truncation = AudioFileIntegrity::findOggTruncation (*stream);
                stream->setPosition (0);
                auto opened = openWithOwnReader<OggVorbisStreamReader> (stream);
                return opened.reader == nullptr || truncation.isEmpty() ? std::move (opened) : failure (truncation);
            }

            case Format::mp3:
            {
                if (const auto truncation = AudioFileIntegrity::findMp3Truncation (*stream); truncation.isNotEmpty())
                    return failure (truncation);

                stream->setPosition (0);
                return openWithOwnReader<Mp3StreamReader> (stream);
            }
        }

        return {};
    }
} // namespace

OpenedAudio open (std::unique_ptr<juce::InputStream> stream, const juce::String& extensionHint)
{
    if (stream == nullptr)
        return failure ("no se puede abrir");

    if (stream->getTotalLength() == 0)
        return failure (utf8 ("archivo vacío"));

    const auto hint = (extensionHint.startsWithChar ('.') ? extensionHint : "." + extensionHint).toLowerCase();
    std::vector<Format> order;

    for (const auto format : allFormats)
        if (extensionsOf (format).contains (hint))
            order.push_back (format);

    // A file whose extension names no format (or the wrong one) may still be audio, but the
    // MP3 decoder hunts for frame sync words anywhere and would take arbitrary binary data
    // for audio: it only gets files that say they are MP3.
    for (const auto format : allFormats)
        if (format != Format::mp3 && std::find (order.begin(), order.end(), format) == order.end())
            order.push_back (format);

    for (const auto format : order)
    {
        auto opened = openAs (format, stream);

        if (opened.reader != nullptr || opened.error.isNotEmpty())
            return opened;
    }

    return failure (utf8 ("no es un archivo de audio reconocible (WAV, AIFF, FLAC, Ogg Vorbis o MP3) o está dañado"));
}

juce::StringArray supportedExtensions()
{
    juce::StringArray extensions;

    for (const auto format : allFormats)
        extensions.addArray (extensionsOf (format));

    return extensions;
}
} // namespace AudioStreamOpener
