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
} // namespace AudioFileIntegrity
