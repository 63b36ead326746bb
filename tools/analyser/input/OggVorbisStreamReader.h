#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

/** Reads Ogg Vorbis with libvorbisfile directly, so that a gap in the data is an error rather
    than silence: the framework's reader stops at the first damaged page and fills the rest of
    the read with zeros. A read that meets a gap, or the end of the data before the length the
    stream announces, fails with a reason (getProblem()). */
class OggVorbisStreamReader final : public juce::AudioFormatReader
{
public:
    /** Opens an Ogg Vorbis stream, taking the stream over when it is one; null (and the stream
        left with the caller) when it is not. A stream whose links differ in rate or channels
        is opened with a problem already noted. */
    static std::unique_ptr<OggVorbisStreamReader> open (std::unique_ptr<juce::InputStream>& stream);

    ~OggVorbisStreamReader() override;

    bool readSamples (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer, juce::int64 startSampleInFile, int numSamples) override;

    /** Why the last read failed (damaged or missing data); empty while all is well. */
    const juce::String& getProblem() const noexcept { return problem; }

private:
    struct File;

    explicit OggVorbisStreamReader (juce::InputStream* stream);

    std::unique_ptr<File> file;
    juce::int64 nextSample = 0;
    juce::String problem;

    friend struct OggCallbacks;
};
