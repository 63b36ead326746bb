#pragma once

#include <juce_core/juce_core.h>

#include <optional>

/** Tells whether an uncompressed audio file holds all the sample data its header announces.

    The framework's WAV and AIFF readers take the header's word for the length and fill
    whatever the file lacks with silence, so a file cut off mid-way would otherwise be
    analysed as if it ended in digital silence. Compressed formats are left to their decoders.
*/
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

/** Walks the chunks of a RIFF/WAVE or FORM/AIFF(C) file to its sample data chunk; nothing
        for other formats, for headers it cannot follow, and for streaming headers that leave
        the length open. */
std::optional<DataChunkExtent> findDataChunkExtent (const juce::File& file);

/** Passes a file's bytes through to a decoder and notes when a read comes back short, which
    means the data has run out. A FLAC decoder fills whatever a cut-off file lacks with
    silence, but it can only do so after its input ran dry long before the announced end. */
class EndOfDataWatcher final : public juce::InputStream
{
public:
    /** Watches the given stream, which it owns. */
    explicit EndOfDataWatcher (std::unique_ptr<juce::InputStream> source);

    /** Starts watching: reads before this (the decoder's look at the header) do not count. */
    void arm() noexcept { armed = true; }

    /** True once an armed read has come back short. */
    bool hasRunOut() const noexcept { return ranOut; }

    juce::int64 getTotalLength() override { return source->getTotalLength(); }
    bool isExhausted() override { return source->isExhausted(); }
    int read (void* destination, int maxBytesToRead) override;
    juce::int64 getPosition() override { return source->getPosition(); }
    bool setPosition (juce::int64 newPosition) override { return source->setPosition (newPosition); }

private:
    std::unique_ptr<juce::InputStream> source;
    bool armed = false;
    bool ranOut = false;
};
} // namespace AudioFileIntegrity
