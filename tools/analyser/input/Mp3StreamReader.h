#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

/** Reads MPEG audio (MP3, and layers I and II) with libmpg123, through its reader callbacks on
    our own stream, so that nothing is ever made up: the framework's decoder is not used at all
    (a crafted frame makes it write past its arrays), and libmpg123's own habit of skipping junk
    and damaged frames, which leaves silence in their place, is turned off once the length is
    known. The length is exact: every frame is counted up front, with the encoder's delay and
    padding from a LAME/Info header taken off. A read that meets damaged data, a change of rate
    or channel count, a failing read or the end of the data before that length fails with a
    reason (getProblem()). */
class Mp3StreamReader final : public juce::AudioFormatReader
{
public:
    /** Opens an MPEG audio stream, taking the stream over when it is one; null (and the stream
        left with the caller) when it is not. */
    static std::unique_ptr<Mp3StreamReader> open (std::unique_ptr<juce::InputStream>& stream);

    ~Mp3StreamReader() override;

    bool readSamples (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer, juce::int64 startSampleInFile, int numSamples) override;

    /** Why the last read failed (damaged or missing data); empty while all is well. */
    const juce::String& getProblem() const noexcept { return problem; }

private:
    struct Decoder;

    explicit Mp3StreamReader (juce::InputStream* stream);

    bool prepare();
    void noteProblem (const juce::String& reason);
    void noteDecoderError (int code);

    std::unique_ptr<Decoder> decoder;
    std::vector<float> interleaved;
    juce::int64 nextSample = 0;
    juce::int64 failedReadAt = -1;
    juce::String problem;

    friend struct Mp3Callbacks;
};
