/*
 * Decodes Ogg Vorbis through libvorbisfile, which pulls its bytes from the reader's input stream
 * by way of C-style callbacks. Opening either yields a reader that owns the stream or gives the
 * stream back to the caller at its old position. Reads follow one cursor, nextSample, which has to
 * match the library's own position, so a request for another place seeks first. A reason stored in
 * problem is not cleared here, so later reads of one or more samples fail too, with silence in the
 * output.
 */
#include "input/OggVorbisStreamReader.h"

#include "text/TextUtf8.h"

#define OV_EXCLUDE_STATIC_CALLBACKS
#include <vorbis/vorbisfile.h>

struct OggVorbisStreamReader::File
{
    OggVorbis_File handle {};
    bool open = false;

    ~File()
    {
        if (open)
            ov_clear (&handle);
    }
};

/** libvorbisfile's callbacks on the reader's stream. */
struct OggCallbacks
{
    static juce::InputStream& stream (void* data) { return *static_cast<OggVorbisStreamReader*> (data)->input; }

    static size_t read (void* buffer, size_t size, size_t count, void* data)
    {
        // Capped at 1 MiB so that the size_t product fits the int the stream takes; as with fread,
        // a short count is allowed. A negative result from the stream is passed on as nothing
        // read.
        const auto wanted = (int) juce::jmin (size * count, (size_t) 1 << 20);
        return size == 0 ? 0 : (size_t) juce::jmax (0, stream (data).read (buffer, wanted)) / size;
    }

    static int seek (void* data, ogg_int64_t offset, int whence)
    {
        auto& in = stream (data);

        if (whence == SEEK_CUR)
            offset += in.getPosition();
        else if (whence == SEEK_END)
            offset += in.getTotalLength();

        // SEEK_SET leaves the offset as it came. The result follows fseek: 0 for success, -1 for
        // failure or a target before the start.
        return offset >= 0 && in.setPosition (offset) ? 0 : -1;
    }

    static long tell (void* data)
    {
        return (long) stream (data).getPosition();
    }
};

std::unique_ptr<OggVorbisStreamReader> OggVorbisStreamReader::open (std::unique_ptr<juce::InputStream>& stream)
{
    if (stream == nullptr)
        return nullptr;

    const auto start = stream->getPosition();
    std::unique_ptr<OggVorbisStreamReader> reader (new OggVorbisStreamReader (stream.release()));
    auto& handle = reader->file->handle;
    // The close callback is null because the reader's base class owns the stream; ov_clear must
    // not end its life.
    const ov_callbacks callbacks { OggCallbacks::read, OggCallbacks::seek, nullptr, OggCallbacks::tell };

    if (ov_open_callbacks (reader.get(), &handle, nullptr, 0, callbacks) != 0)
    {
        // ov_open_callbacks clears the handle itself when it fails. Not Ogg Vorbis: hand the
        // stream back where it was.
        stream.reset (reader->input);
        // The caller owns the stream again; if this were left set, the base destructor would
        // delete it a second time.
        reader->input = nullptr;
        stream->setPosition (start);
        return nullptr;
    }

    reader->file->open = true;
    const auto* info = ov_info (&handle, -1);
    reader->sampleRate = info != nullptr ? (double) info->rate : 0.0;
    reader->numChannels = info != nullptr ? (unsigned int) juce::jmax (0, info->channels) : 0;
    reader->bitsPerSample = 32;
    reader->lengthInSamples = juce::jmax ((ogg_int64_t) 0, ov_pcm_total (&handle, -1));

    // Chained links can each have their own format, while the reader announces a single rate and
    // channel count for the whole length.
    for (long link = 0; link < ov_streams (&handle); ++link)
    {
        const auto* linkInfo = ov_info (&handle, (int) link);

        if (linkInfo == nullptr || (double) linkInfo->rate != reader->sampleRate || linkInfo->channels != (int) reader->numChannels)
        {
            reader->problem = utf8 ("flujo Ogg encadenado con partes de distinta frecuencia o número de canales");
            break;
        }
    }

    return reader;
}

OggVorbisStreamReader::OggVorbisStreamReader (juce::InputStream* stream)
    : juce::AudioFormatReader (stream, "Ogg-Vorbis file")
    , file (std::make_unique<File>())
{
    usesFloatingPointData = true;
}

OggVorbisStreamReader::~OggVorbisStreamReader()
{
    // Clear the library's state while the stream it reads is still there.
    file.reset();
}

bool OggVorbisStreamReader::readSamples (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer, juce::int64 startSampleInFile, int numSamples)
{
    const auto clearFrom = [&] (int offset)
    {
        for (int channel = 0; channel < numDestChannels; ++channel)
            if (destChannels[channel] != nullptr)
                juce::FloatVectorOperations::clear (reinterpret_cast<float*> (destChannels[channel]) + startOffsetInDestBuffer + offset, numSamples - offset);
    };

    if (problem.isEmpty() && startSampleInFile != nextSample)
    {
        // Not where the last read ended: seek (the analyser itself only ever reads onwards).
        if (ov_pcm_seek (&file->handle, startSampleInFile) != 0)
            problem = "no se puede saltar a la muestra " + juce::String (startSampleInFile);

        nextSample = startSampleInFile;
    }

    for (int done = 0; done < numSamples;)
    {
        // Tested at the top so that a problem from opening, the seek or the previous pass keeps
        // the samples already copied and clears just the rest.
        if (problem.isNotEmpty())
        {
            clearFrom (done);
            return false;
        }

        float** decoded = nullptr;
        int link = 0;
        // This can deliver fewer samples than asked, hence the loop. The decoded pointers refer to
        // the library's own buffers, so the samples are copied out before the next call.
        const auto got = ov_read_float (&file->handle, &decoded, numSamples - done, &link);

        if (got == 0)
            problem = "archivo truncado: los datos se acaban en la muestra " + juce::String (nextSample) + " de las "
                      + juce::String (lengthInSamples) + " que anuncia el flujo";
        else if (got < 0)
            problem = utf8 ("datos Ogg Vorbis dañados hacia la muestra ") + juce::String (nextSample)
                      + (got == OV_HOLE ? utf8 (" (faltan datos o una página está dañada)") : juce::String());

        // Nothing was added to done, so the loop goes round once more and leaves through the
        // failure branch above.
        if (got <= 0)
            continue;

        // Surplus destination channels repeat the last source channel: for a mono file,
        // destination 1 takes min(1, 0) = 0.
        for (int channel = 0; channel < numDestChannels; ++channel)
            if (destChannels[channel] != nullptr)
                juce::FloatVectorOperations::copy (reinterpret_cast<float*> (destChannels[channel]) + startOffsetInDestBuffer + done,
                                                   decoded[juce::jmin (channel, (int) numChannels - 1)],
                                                   (int) got);

        done += (int) got;
        nextSample += got;
    }

    return true;
}
