/*
 * Decodes FLAC through libFLAC's callback interface and serves sample ranges out of the one
 * decoded frame it holds. open() runs the decoder over the metadata, which fills in the reader's
 * format fields; readSamples() then copies from the held frame and calls decodeNextFrame() when
 * that runs out, while libFLAC pulls bytes and pushes samples through FlacCallbacks. Both sides
 * share frame, frameStart and frameLength, so the held samples are those from frameStart up to
 * frameStart + frameLength. An error raised in a callback waits in pendingError until
 * decodeNextFrame() can classify it; the outcome goes to problem, which is never cleared, so later
 * reads that ask for samples fail too.
 */
#include "input/FlacStreamReader.h"

#include "text/TextUtf8.h"

#include <FLAC/stream_decoder.h>

struct FlacStreamReader::Decoder
{
    ~Decoder()
    {
        if (handle != nullptr)
            FLAC__stream_decoder_delete (handle);
    }

    // Null when libFLAC cannot allocate a decoder; open() checks for that before using it, and
    // then treats the stream as not being FLAC.
    FLAC__StreamDecoder* handle = FLAC__stream_decoder_new();
    bool sawStreamInfo = false;
};

/** libFLAC's callbacks, each handing over to the reader given as client data. */
struct FlacCallbacks
{
    static FlacStreamReader& reader (void* data) { return *static_cast<FlacStreamReader*> (data); }

    static FLAC__StreamDecoderReadStatus read (const FLAC__StreamDecoder*, FLAC__byte buffer[], size_t* bytes, void* data)
    {
        auto& in = *reader (data).input;
        // libFLAC counts in size_t but the stream reads an int, so one request is capped at 1 MiB;
        // libFLAC simply calls again for the rest.
        const auto wanted = (int) juce::jmin (*bytes, (size_t) 1 << 20);
        const auto got = in.read (buffer, wanted);
        *bytes = (size_t) juce::jmax (0, got);

        // A negative count is a failed read. Aborting makes the decoder call fail, so that it is
        // not mistaken for the end of the data.
        if (got < 0)
            return FLAC__STREAM_DECODER_READ_STATUS_ABORT;

        return got == 0 ? FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM : FLAC__STREAM_DECODER_READ_STATUS_CONTINUE;
    }

    static FLAC__StreamDecoderSeekStatus seek (const FLAC__StreamDecoder*, FLAC__uint64 position, void* data)
    {
        return reader (data).input->setPosition ((juce::int64) position) ? FLAC__STREAM_DECODER_SEEK_STATUS_OK : FLAC__STREAM_DECODER_SEEK_STATUS_ERROR;
    }

    static FLAC__StreamDecoderTellStatus tell (const FLAC__StreamDecoder*, FLAC__uint64* position, void* data)
    {
        *position = (FLAC__uint64) reader (data).input->getPosition();
        return FLAC__STREAM_DECODER_TELL_STATUS_OK;
    }

    static FLAC__StreamDecoderLengthStatus length (const FLAC__StreamDecoder*, FLAC__uint64* length, void* data)
    {
        const auto total = reader (data).input->getTotalLength();

        // A stream of unknown length reports a negative total, which would turn into a huge
        // unsigned number if it were cast.
        if (total < 0)
            return FLAC__STREAM_DECODER_LENGTH_STATUS_UNSUPPORTED;

        *length = (FLAC__uint64) total;
        return FLAC__STREAM_DECODER_LENGTH_STATUS_OK;
    }

    static FLAC__bool endOfFile (const FLAC__StreamDecoder*, void* data)
    {
        return reader (data).input->isExhausted();
    }

    // Receives one decoded frame while a decode or seek call is running, and leaves it in the
    // reader as floats. Setting frameLength above zero is what tells decodeNextFrame() that
    // samples have arrived.
    static FLAC__StreamDecoderWriteStatus write (const FLAC__StreamDecoder*, const FLAC__Frame* frame, const FLAC__int32* const buffer[], void* data)
    {
        auto& r = reader (data);
        const auto length = (int) frame->header.blocksize;
        const auto bits = (int) frame->header.bits_per_sample;
        const auto channels = juce::jmin ((int) frame->header.channels, r.frame.getNumChannels());

        // The buffer has one channel for each one announced in the stream info, and the scale
        // below shifts by bits - 1, so a frame that fits neither is refused before its samples are
        // touched. The abort makes the decoder call fail, and the reason noted here survives
        // because noteProblem() keeps the first.
        if (bits < 4 || bits > 32 || (int) frame->header.channels != (int) r.numChannels)
        {
            r.noteProblem (utf8 ("una trama FLAC cambia el formato del flujo"));
            return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
        }

        // Blocks may be longer than the 4096 samples open() reserves. The old contents are not
        // kept, as readSamples() has used them up by the time another frame is decoded.
        if (r.frame.getNumSamples() < length)
            r.frame.setSize (r.frame.getNumChannels(), length, false, false, true);

        // Maps full scale to -1..1: at 16 bits the divisor is 32768, so -32768 becomes -1.0 and
        // 16384 becomes 0.5. The shift is done in 64 bits because 1 << 31, needed for 32-bit
        // samples, does not fit an int.
        const auto scale = 1.0f / (float) ((juce::int64) 1 << (bits - 1));

        for (int channel = 0; channel < channels; ++channel)
        {
            auto* destination = r.frame.getWritePointer (channel);

            for (int i = 0; i < length; ++i)
                destination[i] = (float) buffer[channel][i] * scale;
        }

        r.frameLength = length;
        return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
    }

    static void metadata (const FLAC__StreamDecoder*, const FLAC__StreamMetadata* block, void* data)
    {
        if (block->type != FLAC__METADATA_TYPE_STREAMINFO)
            return;

        auto& r = reader (data);
        const auto& info = block->data.stream_info;
        r.sampleRate = info.sample_rate;
        r.numChannels = info.channels;
        r.bitsPerSample = info.bits_per_sample;
        r.lengthInSamples = (juce::int64) juce::jmin (info.total_samples, (FLAC__uint64) std::numeric_limits<juce::int64>::max());
        r.decoder->sawStreamInfo = true;
    }

    static void error (const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus status, void* data)
    {
        const char* what = "datos ilegibles";

        switch (status)
        {
            case FLAC__STREAM_DECODER_ERROR_STATUS_LOST_SYNC:
                what = "pérdida de sincronía";
                break;
            case FLAC__STREAM_DECODER_ERROR_STATUS_BAD_HEADER:
                what = "cabecera de trama no válida";
                break;
            case FLAC__STREAM_DECODER_ERROR_STATUS_FRAME_CRC_MISMATCH:
                what = "suma de comprobación incorrecta";
                break;
            default:
                break;
        }

        // Whether this is damage or the file being cut short is told once the decoder has
        // looked for the next frame.
        auto& r = reader (data);

        // Only the first error is kept, since one broken frame can set off several. During
        // decodeNextFrame() frameLength is still 0 here, so the position is where the missing
        // frame should begin: 8192 after two frames of 4096.
        if (r.pendingError.isEmpty())
            r.pendingError = utf8 ("datos FLAC dañados hacia la muestra ") + juce::String (r.frameStart + r.frameLength) + " (" + utf8 (what) + ")";
    }
};

// Ownership moves to the reader for the attempt, because the callbacks need the stream through it,
// and moves back if the metadata cannot be read.
std::unique_ptr<FlacStreamReader> FlacStreamReader::open (std::unique_ptr<juce::InputStream>& stream)
{
    if (stream == nullptr)
        return nullptr;

    const auto start = stream->getPosition();
    std::unique_ptr<FlacStreamReader> reader (new FlacStreamReader (stream.release()));
    auto* handle = reader->decoder->handle;

    const auto initialised = handle != nullptr
                             && FLAC__stream_decoder_init_stream (handle, FlacCallbacks::read, FlacCallbacks::seek, FlacCallbacks::tell, FlacCallbacks::length, FlacCallbacks::endOfFile, FlacCallbacks::write, FlacCallbacks::metadata, FlacCallbacks::error, reader.get())
                                    == FLAC__STREAM_DECODER_INIT_STATUS_OK;

    if (initialised && FLAC__stream_decoder_process_until_end_of_metadata (handle) && reader->decoder->sawStreamInfo && reader->numChannels > 0)
    {
        reader->frame.setSize ((int) reader->numChannels, 4096);
        // An error met while reading the metadata becomes a problem at once, so the caller can see
        // it through getProblem() before reading any samples. An empty pendingError leaves problem
        // empty.
        reader->noteProblem (reader->pendingError);
        return reader;
    }

    // Not FLAC: hand the stream back where it was.
    stream.reset (reader->input);
    // The base class deletes its input, so this pointer has to be cleared before the reader goes
    // out of scope, or the caller would be left with a deleted stream.
    reader->input = nullptr;
    stream->setPosition (start);
    return nullptr;
}

FlacStreamReader::FlacStreamReader (juce::InputStream* stream)
    : juce::AudioFormatReader (stream, "FLAC")
    , decoder (std::make_unique<Decoder>())
{
    // Makes callers treat the int pointers given to readSamples() as pointing to floats, which is
    // why that method casts them.
    usesFloatingPointData = true;
}

FlacStreamReader::~FlacStreamReader()
{
    // The decoder's callbacks read the stream, which the base class deletes after this.
    decoder.reset();
}

void FlacStreamReader::noteProblem (const juce::String& reason)
{
    if (problem.isEmpty())
        problem = reason;
}

void FlacStreamReader::noteTruncation()
{
    noteProblem ("archivo truncado: los datos se acaban en la muestra " + juce::String (frameStart + frameLength) + " de las "
                 + juce::String (lengthInSamples) + " que anuncia la cabecera");
}

// Moves on to the frame that follows the held one. True means that frame and frameLength describe
// new samples; false means that problem says why there are none.
bool FlacStreamReader::decodeNextFrame()
{
    frameStart += frameLength;
    frameLength = 0;

    // A single decoding step may succeed without delivering samples, so it is repeated until
    // write() has set frameLength or something has gone wrong.
    while (frameLength == 0 && problem.isEmpty())
    {
        if (! FLAC__stream_decoder_process_single (decoder->handle))
        {
            noteProblem (utf8 ("el decodificador FLAC no puede seguir hacia la muestra ") + juce::String (frameStart));
            return false;
        }

        const auto atEnd = FLAC__stream_decoder_get_state (decoder->handle) == FLAC__STREAM_DECODER_END_OF_STREAM;

        // An error followed by the end of the data is a frame broken off where the file was
        // cut; an error with data after it is damage.
        if (pendingError.isNotEmpty())
        {
            if (atEnd)
                noteTruncation();
            else
                noteProblem (pendingError);

            return false;
        }

        // A clean end is a truncation as well: this method is only called when a reader still
        // wants samples. If the last step delivered a frame and reached the end together, that
        // frame is still handed on.
        if (atEnd && frameLength == 0)
        {
            noteTruncation();
            return false;
        }
    }

    return problem.isEmpty();
}

bool FlacStreamReader::readSamples (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer, juce::int64 startSampleInFile, int numSamples)
{
    // Silences the part of the request that was not filled, so a failed read leaves no stale
    // samples: with 400 of 1000 done, the last 600 are cleared.
    const auto clearFrom = [&] (int offset)
    {
        for (int channel = 0; channel < numDestChannels; ++channel)
            if (destChannels[channel] != nullptr)
                juce::FloatVectorOperations::clear (reinterpret_cast<float*> (destChannels[channel]) + startOffsetInDestBuffer + offset, numSamples - offset);
    };

    // A start equal to the end of the held frame needs no seek, as the next frame in sequence
    // begins there. This also covers the first read from sample 0, when both fields are 0.
    if (startSampleInFile < frameStart || startSampleInFile > frameStart + frameLength)
    {
        // Not where the last read ended: seek (the analyser itself only ever reads onwards).
        frameStart = startSampleInFile;
        frameLength = 0;

        // While seeking, libFLAC calls write() with samples that begin exactly at the target, not
        // at the start of its frame, so frameStart was set to the target beforehand. On failure
        // the flush takes the decoder out of its seek error state, and the noted problem makes the
        // loop below clear the output.
        if (! FLAC__stream_decoder_seek_absolute (decoder->handle, (FLAC__uint64) startSampleInFile))
        {
            FLAC__stream_decoder_flush (decoder->handle);
            noteProblem ("no se puede saltar a la muestra " + juce::String (startSampleInFile));
        }
    }

    for (int done = 0; done < numSamples;)
    {
        const auto position = startSampleInFile + done;

        if (! problem.isEmpty() || (position >= frameStart + frameLength && ! decodeNextFrame()))
        {
            clearFrom (done);
            return false;
        }

        const auto offsetInFrame = (int) (position - frameStart);
        // Copies up to the end of the request or of the frame, whichever comes first. With frames
        // of 4096, 1000 samples from 4000 take 96 from the first frame, then 904 from the next at
        // offset 0.
        const auto n = juce::jmin (numSamples - done, frameLength - offsetInFrame);

        // Destinations beyond the file's channels repeat its last one, so a mono file fills both
        // sides of a stereo request. Null destinations are skipped.
        for (int channel = 0; channel < numDestChannels; ++channel)
            if (destChannels[channel] != nullptr)
                juce::FloatVectorOperations::copy (reinterpret_cast<float*> (destChannels[channel]) + startOffsetInDestBuffer + done,
                                                   frame.getReadPointer (juce::jmin (channel, frame.getNumChannels() - 1), offsetInFrame),
                                                   n);

        done += n;
    }

    return true;
}
