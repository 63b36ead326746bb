/*
 * Compares the sample data a WAV or AIFF header promises with what the file really holds, and
 * watches a stream for running dry. findDataChunkExtent reads the 12-byte container header, picks
 * byte order and chunk name from it, and lets walkChunks step from chunk to chunk.
 * EndOfDataWatcher forwards reads to the stream it owns and latches a flag on the first short read
 * after arm.
 */
#include "AudioFileIntegrity.h"

namespace AudioFileIntegrity
{
namespace
{
    bool hasId (const char* bytes, const char* id) noexcept
    {
        return std::memcmp (bytes, id, 4) == 0;
    }

    std::optional<DataChunkExtent> walkChunks (juce::FileInputStream& in, bool bigEndian, const char* dataId, bool dataHasOffsetHeader)
    {
        const auto fileSize = in.getTotalLength();
        juce::int64 position = 12;

        while (position + 8 <= fileSize)
        {
            in.setPosition (position);
            char id[4];

            if (in.read (id, 4) != 4)
                return std::nullopt;

            // The detour through uint32 keeps sizes of 2 GB and more positive in 64 bits, and lets
            // the open size be recognised as 0xffffffff.
            const auto size = (juce::int64) (juce::uint32) (bigEndian ? in.readIntBigEndian() : in.readInt());
            const auto body = position + 8;

            if (hasId (id, dataId))
            {
                // A streaming writer that never came back to fill in the size leaves it open.
                if (size == 0xffffffffLL)
                    return std::nullopt;

                if (! dataHasOffsetHeader)
                    return DataChunkExtent { size, juce::jmin (size, fileSize - body) };

                // SSND: offset and block size words, then the frames from the offset on.
                const auto offset = (juce::int64) (juce::uint32) in.readIntBigEndian();
                const auto dataStart = body + 8 + offset;
                // With size 1008 and offset 0, the frames claim 1000 bytes. The lower limits turn
                // a start beyond the file's end into 0 bytes present.
                const auto claimed = juce::jmax ((juce::int64) 0, size - 8 - offset);
                return DataChunkExtent { claimed, juce::jlimit ((juce::int64) 0, claimed, fileSize - dataStart) };
            }

            // Chunks are padded to even length: a 5-byte body at position 12 puts the next chunk
            // at 20 + 5 + 1 = 26.
            position = body + size + (size & 1);
        }

        return std::nullopt;
    }
} // namespace

std::optional<DataChunkExtent> findDataChunkExtent (const juce::File& file)
{
    juce::FileInputStream in (file);

    if (! in.openedOk() || in.getTotalLength() < 12)
        return std::nullopt;

    char header[12];

    if (in.read (header, 12) != 12)
        return std::nullopt;

    if (hasId (header, "RIFF") && hasId (header + 8, "WAVE"))
        return walkChunks (in, false, "data", false);

    if (hasId (header, "FORM") && (hasId (header + 8, "AIFF") || hasId (header + 8, "AIFC")))
        return walkChunks (in, true, "SSND", true);

    return std::nullopt;
}

EndOfDataWatcher::EndOfDataWatcher (std::unique_ptr<juce::InputStream> s)
    : source (std::move (s))
{
}

int EndOfDataWatcher::read (void* destination, int maxBytesToRead)
{
    const auto got = source->read (destination, maxBytesToRead);

    if (armed && got < maxBytesToRead)
        ranOut = true;

    return got;
}
} // namespace AudioFileIntegrity
