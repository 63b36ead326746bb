#pragma once

#include <juce_core/juce_core.h>

#include <optional>

/** Checks that an audio stream holds everything it announces, for the formats whose readers
    would otherwise fill what is missing with silence: an uncompressed file whose header claims
    more sample data than there is, an MP3 whose last frame is cut or whose Xing/VBRI header
    counts more frames, an Ogg stream that stops without its final page. Each check reads the
    stream from wherever it is and leaves the position undefined; the caller rewinds. */
namespace AudioFileIntegrity
{
/** What the header of a WAV or AIFF file promises and what the file actually holds. */
struct DataChunkExtent final
{
    /** Bytes of sample data the header announces. */
    juce::int64 claimedBytes = 0;

    /** Bytes of sample data present in the file. */
    juce::int64 presentBytes = 0;

    /** True when the file ends before the announced data does. */
    bool isTruncated() const noexcept { return presentBytes < claimedBytes; }
};

/** Walks the chunks of a RIFF/WAVE, RF64 or FORM/AIFF(C) stream to its sample data chunk;
    nothing for other formats, for headers it cannot follow, and for streaming headers that
    leave the length open. */
std::optional<DataChunkExtent> findDataChunkExtent (juce::InputStream& stream);

/** Why an MP3 or Ogg stream ends early, when it does; empty when it is whole or nothing can
    be told. */
juce::String findMp3Truncation (juce::InputStream& stream);
juce::String findOggTruncation (juce::InputStream& stream);

/** Passes a stream's bytes through to a decoder and notes a read that fails before the end
    of the stream: a read error (a failing disk, a file shrinking under us) that the
    framework's WAV and AIFF readers, and libmpg123, would otherwise take for the end of the
    data or turn into silence. */
class ReadFailureWatcher final : public juce::InputStream
{
public:
    /** Watches the given stream, which it owns. */
    explicit ReadFailureWatcher (std::unique_ptr<juce::InputStream> source);

    /** Hands the watched stream back, for a reader that turned the stream down. */
    std::unique_ptr<juce::InputStream> release() noexcept { return std::move (source); }

    /** A one-line reason once a read has failed, empty until then. */
    juce::String getFailure() const;

    juce::int64 getTotalLength() override { return source->getTotalLength(); }
    bool isExhausted() override { return source->isExhausted(); }
    int read (void* destination, int maxBytesToRead) override;
    juce::int64 getPosition() override { return source->getPosition(); }
    bool setPosition (juce::int64 newPosition) override { return source->setPosition (newPosition); }

private:
    std::unique_ptr<juce::InputStream> source;
    juce::int64 failedAt = -1;
};
} // namespace AudioFileIntegrity
