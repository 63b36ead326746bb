#include "input/AudioFileIntegrity.h"

#include "text/TextUtf8.h"

#include <array>

namespace AudioFileIntegrity
{
namespace
{
    bool hasId (const char* bytes, const char* id) noexcept
    {
        return std::memcmp (bytes, id, 4) == 0;
    }

    std::optional<DataChunkExtent> walkChunks (juce::InputStream& in, bool bigEndian, const char* dataId, bool dataHasOffsetHeader, bool rf64)
    {
        const auto fileSize = in.getTotalLength();
        juce::int64 position = 12;
        juce::int64 rf64DataSize = -1;

        while (position + 8 <= fileSize)
        {
            in.setPosition (position);
            char id[4];

            if (in.read (id, 4) != 4)
                return std::nullopt;

            auto size = (juce::int64) (juce::uint32) (bigEndian ? in.readIntBigEndian() : in.readInt());
            const auto body = position + 8;

            // RF64 keeps the 64-bit sizes in its first chunk; the data chunk's own size field
            // says "see there".
            if (rf64 && hasId (id, "ds64") && size >= 16)
            {
                in.setPosition (body + 8);
                rf64DataSize = in.readInt64();
            }

            if (hasId (id, dataId))
            {
                if (size == 0xffffffffLL)
                {
                    // A streaming writer that never came back to fill in the size leaves it open.
                    if (rf64DataSize < 0)
                        return std::nullopt;

                    size = rf64DataSize;
                }

                if (! dataHasOffsetHeader)
                    return DataChunkExtent { size, juce::jmin (size, fileSize - body) };

                // SSND: offset and block size words, then the frames from the offset on.
                const auto offset = (juce::int64) (juce::uint32) in.readIntBigEndian();
                const auto dataStart = body + 8 + offset;
                const auto claimed = juce::jmax ((juce::int64) 0, size - 8 - offset);
                return DataChunkExtent { claimed, juce::jlimit ((juce::int64) 0, claimed, fileSize - dataStart) };
            }

            position = body + size + (size & 1);
        }

        return std::nullopt;
    }

    /** An MPEG audio frame header: its length in bytes and where its Xing/Info tag would sit. */
    struct Mp3FrameHeader
    {
        int length = 0;
        int sideInfoBytes = 0;
    };

    std::optional<Mp3FrameHeader> parseMp3Header (const juce::uint8* h) noexcept
    {
        if (h[0] != 0xff || (h[1] & 0xe0) != 0xe0)
            return std::nullopt;

        const auto version = (h[1] >> 3) & 3; // 0: MPEG 2.5, 2: MPEG 2, 3: MPEG 1
        const auto layer = (h[1] >> 1) & 3; // 1: III, 2: II, 3: I
        const auto bitrateIndex = (h[2] >> 4) & 15;
        const auto rateIndex = (h[2] >> 2) & 3;
        const auto padding = (h[2] >> 1) & 1;
        const auto mono = ((h[3] >> 6) & 3) == 3;

        // Free-format frames (bitrate index 0) do not state their length.
        if (version == 1 || layer == 0 || bitrateIndex == 0 || bitrateIndex == 15 || rateIndex == 3)
            return std::nullopt;

        static constexpr int rates[3] = { 44100, 48000, 32000 };
        const auto rate = rates[rateIndex] >> (version == 3 ? 0 : (version == 2 ? 1 : 2));
        const auto mpeg1 = version == 3;

        static constexpr int kbps[2][3][15] = {
            // MPEG 1: layer I, II, III
            { { 0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448 },
              { 0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384 },
              { 0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320 } },
            // MPEG 2 and 2.5: layer I, II, III
            { { 0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256 },
              { 0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160 },
              { 0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160 } }
        };

        const auto layerIndex = 3 - layer; // 0: I, 1: II, 2: III
        const auto bitrate = kbps[mpeg1 ? 0 : 1][layerIndex][bitrateIndex] * 1000;
        Mp3FrameHeader header;

        if (layerIndex == 0)
            header.length = (12 * bitrate / rate + padding) * 4;
        else if (layerIndex == 2 && ! mpeg1)
            header.length = 72 * bitrate / rate + padding;
        else
            header.length = 144 * bitrate / rate + padding;

        header.sideInfoBytes = layerIndex == 2 ? (mpeg1 ? (mono ? 17 : 32) : (mono ? 9 : 17)) : 0;
        return header.length >= 4 ? std::optional<Mp3FrameHeader> (header) : std::nullopt;
    }

    juce::int64 readBigEndian32 (const juce::uint8* p) noexcept
    {
        return ((juce::int64) p[0] << 24) | ((juce::int64) p[1] << 16) | ((juce::int64) p[2] << 8) | (juce::int64) p[3];
    }

    /** The frame count a Xing/Info or VBRI header in the first frame announces, if any. */
    std::optional<juce::int64> announcedMp3Frames (juce::InputStream& in, juce::int64 frameStart, const Mp3FrameHeader& header)
    {
        std::array<juce::uint8, 64> bytes {};
        in.setPosition (frameStart);

        if (in.read (bytes.data(), (int) bytes.size()) != (int) bytes.size())
            return std::nullopt;

        const auto xing = 4 + (size_t) header.sideInfoBytes;

        if (header.sideInfoBytes > 0 && xing + 12 <= bytes.size()
            && (std::memcmp (bytes.data() + xing, "Xing", 4) == 0 || std::memcmp (bytes.data() + xing, "Info", 4) == 0)
            && (bytes[xing + 7] & 1) != 0)
            return readBigEndian32 (bytes.data() + xing + 8);

        if (std::memcmp (bytes.data() + 36, "VBRI", 4) == 0)
            return readBigEndian32 (bytes.data() + 36 + 14);

        return std::nullopt;
    }

    juce::int64 skipId3v2 (juce::InputStream& in)
    {
        juce::int64 position = 0;

        // Some files carry several tags in a row.
        for (int tags = 0; tags < 16; ++tags)
        {
            juce::uint8 h[10];
            in.setPosition (position);

            if (in.read (h, 10) != 10 || std::memcmp (h, "ID3", 3) != 0 || ((h[6] | h[7] | h[8] | h[9]) & 0x80) != 0)
                break;

            const auto size = ((juce::int64) h[6] << 21) | ((juce::int64) h[7] << 14) | ((juce::int64) h[8] << 7) | (juce::int64) h[9];
            position += 10 + size + ((h[5] & 0x10) != 0 ? 10 : 0);
        }

        return position;
    }

    /** True when the bytes start one of the tags that follow the audio of an MP3 file. */
    bool isTrailingTag (const juce::uint8* bytes, int available) noexcept
    {
        const auto startsWith = [&] (const char* id)
        { return available >= (int) std::strlen (id) && std::memcmp (bytes, id, std::strlen (id)) == 0; };

        return startsWith ("TAG") || startsWith ("APETAGEX") || startsWith ("LYRICSBEGIN") || startsWith ("ID3") || startsWith ("3DI");
    }
} // namespace

std::optional<DataChunkExtent> findDataChunkExtent (juce::InputStream& in)
{
    in.setPosition (0);

    if (in.getTotalLength() < 12)
        return std::nullopt;

    char header[12];

    if (in.read (header, 12) != 12)
        return std::nullopt;

    if ((hasId (header, "RIFF") || hasId (header, "RF64")) && hasId (header + 8, "WAVE"))
        return walkChunks (in, false, "data", false, hasId (header, "RF64"));

    if (hasId (header, "FORM") && (hasId (header + 8, "AIFF") || hasId (header + 8, "AIFC")))
        return walkChunks (in, true, "SSND", true, false);

    return std::nullopt;
}

juce::String findMp3Truncation (juce::InputStream& in)
{
    const auto size = in.getTotalLength();
    auto position = skipId3v2 (in);
    juce::int64 frames = 0;
    std::optional<juce::int64> announced;

    while (position + 4 <= size)
    {
        juce::uint8 bytes[16] {};
        in.setPosition (position);
        const auto got = in.read (bytes, (int) sizeof (bytes));
        const auto header = got >= 4 ? parseMp3Header (bytes) : std::nullopt;

        if (! header)
        {
            // A tag after the audio is expected; anything else the decoder resyncs over, and
            // what that means for the length cannot be told.
            if (isTrailingTag (bytes, got))
                break;

            return {};
        }

        if (frames == 0)
            announced = announcedMp3Frames (in, position, *header);

        if (position + header->length > size)
            return utf8 ("archivo truncado: la última trama MP3 anuncia ") + juce::String (header->length)
                   + " bytes y el archivo solo tiene " + juce::String (size - position);

        position += header->length;
        ++frames;
    }

    // The Xing/Info frame counts itself in some encoders' tags and not in others'.
    if (announced && frames + 1 < *announced)
        return "archivo truncado: la cabecera MP3 anuncia " + juce::String (*announced) + " tramas y el archivo solo contiene " + juce::String (frames);

    return {};
}

juce::String findOggTruncation (juce::InputStream& in)
{
    const auto size = in.getTotalLength();
    juce::int64 position = 0;
    bool lastPageEndsStream = false;

    while (position < size)
    {
        juce::uint8 header[27 + 255];
        in.setPosition (position);
        const auto got = in.read (header, 27);
        const auto capture = std::memcmp (header, "OggS", (size_t) juce::jlimit (0, 4, got)) == 0;

        // A page header cut by the end of the file is a truncation; anything else that is not
        // a page (junk after the stream) says nothing about the length.
        if (got < 27)
            return capture ? utf8 ("archivo truncado: el flujo Ogg se corta dentro de una cabecera de página") : juce::String();

        if (! capture || header[4] != 0)
            return {};

        const auto segments = (int) header[26];

        if (in.read (header + 27, segments) != segments)
            return utf8 ("archivo truncado: el flujo Ogg se corta dentro de una cabecera de página");

        juce::int64 body = 0;

        for (int i = 0; i < segments; ++i)
            body += header[27 + i];

        position += 27 + segments + body;

        if (position > size)
            return utf8 ("archivo truncado: la última página Ogg anuncia ") + juce::String (body) + " bytes y el archivo acaba antes";

        lastPageEndsStream = (header[5] & 0x04) != 0;
    }

    return lastPageEndsStream ? juce::String() : utf8 ("archivo truncado: el flujo Ogg acaba sin su página final");
}

ReadFailureWatcher::ReadFailureWatcher (std::unique_ptr<juce::InputStream> s)
    : source (std::move (s))
{
}

int ReadFailureWatcher::read (void* destination, int maxBytesToRead)
{
    const auto position = source->getPosition();
    const auto got = source->read (destination, maxBytesToRead);

    // Coming back short before the end of the stream is a failure, not the end of the data.
    if (got < maxBytesToRead && failedAt < 0 && position + juce::jmax (0, got) < source->getTotalLength())
        failedAt = position + juce::jmax (0, got);

    return got;
}

juce::String ReadFailureWatcher::getFailure() const
{
    if (failedAt < 0)
        return {};

    auto reason = "error de lectura en el byte " + juce::String (failedAt);

    if (auto* file = dynamic_cast<juce::FileInputStream*> (source.get()); file != nullptr && file->getStatus().failed())
        reason << " (" << file->getStatus().getErrorMessage() << ")";

    return reason;
}
} // namespace AudioFileIntegrity
