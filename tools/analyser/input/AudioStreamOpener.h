#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <functional>

/** An audio stream opened for analysis, or the reason it cannot be. */
struct OpenedAudio final
{
    /** The decoder; null when the stream cannot be analysed. */
    std::unique_ptr<juce::AudioFormatReader> reader;

    /** Why there is no decoder, in one line without the file name. */
    juce::String error;

    /** Asked after every read: a one-line reason once the data read so far is not what the
        file holds (damaged or missing data, a failed read), empty while all is well. */
    std::function<juce::String()> readProblem;
};

/** Opens the formats the analyser reads (WAV, AIFF, FLAC, Ogg Vorbis, MP3) from a stream and
    checks, before and while reading, that every sample handed on is one the file holds: a
    file that ends early is reported as truncated, a damaged or unreadable stretch as an error,
    never as silence. Files and streams in memory go through this one path alike. */
namespace AudioStreamOpener
{
/** Opens a seekable stream. The format named by the extension hint (".flac", "mp3"...) is
    tried first, then the others by their content; MP3 only when the hint names it, since its
    decoder takes almost any bytes for frames. */
OpenedAudio open (std::unique_ptr<juce::InputStream> stream, const juce::String& extensionHint);

/** The extensions of the formats read, for searching folders. */
juce::StringArray supportedExtensions();
} // namespace AudioStreamOpener
