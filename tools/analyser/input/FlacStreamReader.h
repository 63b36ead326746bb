#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

/** Reads FLAC with libFLAC directly, so that nothing is ever made up: the framework's reader
    fills whatever a file cut short lacks with silence, and libFLAC itself hands over a frame
    whose checksum fails as silence. This reader reports both instead: a read that reaches past
    the decoded data, or any decoding error, fails with a reason (getProblem()). */
class FlacStreamReader final : public juce::AudioFormatReader
{
public:
    /** Opens a FLAC stream, taking the stream over when it is one; null (and the stream left
        with the caller) when it is not. */
    static std::unique_ptr<FlacStreamReader> open (std::unique_ptr<juce::InputStream>& stream);

    ~FlacStreamReader() override;

    bool readSamples (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer, juce::int64 startSampleInFile, int numSamples) override;

    /** Why the last read failed (damaged or missing data); empty while all is well. */
    const juce::String& getProblem() const noexcept { return problem; }

private:
    struct Decoder;

    explicit FlacStreamReader (juce::InputStream* stream);

    bool decodeNextFrame();
    void noteProblem (const juce::String& reason);
    void noteTruncation();

    std::unique_ptr<Decoder> decoder;
    juce::AudioBuffer<float> frame;
    juce::int64 frameStart = 0;
    int frameLength = 0;
    juce::String problem, pendingError;

    friend struct FlacCallbacks;
};
