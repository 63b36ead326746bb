#include "input/Mp3StreamReader.h"

#include "input/AudioFileIntegrity.h"
#include "text/TextUtf8.h"

#include <mpg123.h>

namespace
{
/** Samples per channel decoded at a time. */
constexpr int framesPerRead = 4096;
} // namespace

struct Mp3StreamReader::Decoder
{
    ~Decoder()
    {
        if (handle != nullptr)
            mpg123_delete (handle);
    }

    static mpg123_handle* create()
    {
        // Required once per process before libmpg123 1.27, and harmless since.
        static const auto initialised = mpg123_init() == MPG123_OK;
        return initialised ? mpg123_new (nullptr, nullptr) : nullptr;
    }

    mpg123_handle* handle = create();

    /** The stream as the decoder reads it, noting a read that fails before the end. */
    AudioFileIntegrity::ReadFailureWatcher* watcher = nullptr;
};

/** libmpg123's reader callbacks on the reader's stream. */
struct Mp3Callbacks
{
    static juce::InputStream& stream (void* data) { return *static_cast<Mp3StreamReader*> (data)->input; }

    static mpg123_ssize_t read (void* data, void* buffer, size_t bytes)
    {
        return (mpg123_ssize_t) juce::jmax (0, stream (data).read (buffer, (int) juce::jmin (bytes, (size_t) 1 << 20)));
    }

    static off_t seek (void* data, off_t offset, int whence)
    {
        auto& in = stream (data);
        auto target = (juce::int64) offset;

        if (whence == SEEK_CUR)
            target += in.getPosition();
        else if (whence == SEEK_END)
            target += in.getTotalLength();

        return target >= 0 && in.setPosition (target) ? (off_t) in.getPosition() : (off_t) -1;
    }
};

std::unique_ptr<Mp3StreamReader> Mp3StreamReader::open (std::unique_ptr<juce::InputStream>& stream)
{
    if (stream == nullptr)
        return nullptr;

    const auto start = stream->getPosition();
    auto watcher = std::make_unique<AudioFileIntegrity::ReadFailureWatcher> (std::move (stream));
    auto* watching = watcher.get();
    std::unique_ptr<Mp3StreamReader> reader (new Mp3StreamReader (watcher.release()));
    reader->decoder->watcher = watching;

    if (reader->prepare())
        return reader;

    // Not MPEG audio: hand the stream back where it was (the reader deletes the empty watcher).
    stream = watching->release();
    stream->setPosition (start);
    return nullptr;
}

Mp3StreamReader::Mp3StreamReader (juce::InputStream* stream)
    : juce::AudioFormatReader (stream, "MP3 file")
    , decoder (std::make_unique<Decoder>())
{
    usesFloatingPointData = true;
    bitsPerSample = 32;
}

Mp3StreamReader::~Mp3StreamReader()
{
    // The decoder may still hold the stream, which the base class deletes after this.
    decoder.reset();
}

bool Mp3StreamReader::prepare()
{
    auto* handle = decoder->handle;

    if (handle == nullptr)
        return false;

    // Float samples at the stream's own rate and channel count, never resampled or mixed; tags
    // are skipped unread, and a LAME/Info header's encoder delay and padding are taken off.
    mpg123_param (handle, MPG123_ADD_FLAGS, MPG123_QUIET | MPG123_GAPLESS | MPG123_SKIP_ID3V2, 0.0);
    mpg123_param (handle, MPG123_REMOVE_FLAGS, MPG123_AUTO_RESAMPLE, 0.0);
    mpg123_format_none (handle);

    const long* rates = nullptr;
    size_t rateCount = 0;
    mpg123_rates (&rates, &rateCount);

    for (size_t i = 0; i < rateCount; ++i)
        mpg123_format (handle, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_FLOAT_32);

    if (mpg123_replace_reader_handle (handle, Mp3Callbacks::read, Mp3Callbacks::seek, nullptr) != MPG123_OK
        || mpg123_open_handle (handle, this) != MPG123_OK)
        return false;

    long rate = 0;
    int channels = 0, encoding = 0;

    if (mpg123_getformat (handle, &rate, &channels, &encoding) != MPG123_OK || encoding != MPG123_ENC_FLOAT_32 || channels < 1)
        return false;

    sampleRate = (double) rate;
    numChannels = (unsigned int) channels;
    interleaved.resize ((size_t) (framesPerRead * channels));

    // Every frame is counted for the exact length, past junk and damage the way libmpg123
    // plays by default. Then decoding stops at junk or damage instead: playing on, libmpg123
    // would put silence where the damaged frames and the bits they share with the next were.
    if (mpg123_scan (handle) != MPG123_OK)
        noteProblem (utf8 ("no se pueden contar las tramas MP3"));

    lengthInSamples = juce::jmax ((off_t) 0, mpg123_length (handle));
    mpg123_param (handle, MPG123_ADD_FLAGS, MPG123_NO_RESYNC, 0.0);
    return true;
}

void Mp3StreamReader::noteProblem (const juce::String& reason)
{
    // A failing read explains whatever the decoder made of the bytes it did not get.
    if (problem.isEmpty())
        problem = decoder->watcher->getFailure().isNotEmpty() ? decoder->watcher->getFailure() : reason;
}

void Mp3StreamReader::noteDecoderError (int code)
{
    const auto lostSync = code == MPG123_OUT_OF_SYNC || code == MPG123_RESYNC_FAIL;
    noteProblem (utf8 ("datos MP3 dañados hacia la muestra ") + juce::String (nextSample) + " ("
                 + (lostSync ? utf8 ("pérdida de sincronía: bytes que no forman una trama") : juce::String ("libmpg123: ") + mpg123_plain_strerror (code)) + ")");
}

bool Mp3StreamReader::readSamples (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer, juce::int64 startSampleInFile, int numSamples)
{
    auto* handle = decoder->handle;
    const auto channels = (int) numChannels;

    const auto clearFrom = [&] (int offset)
    {
        for (int channel = 0; channel < numDestChannels; ++channel)
            if (destChannels[channel] != nullptr)
                juce::FloatVectorOperations::clear (reinterpret_cast<float*> (destChannels[channel]) + startOffsetInDestBuffer + offset, numSamples - offset);
    };

    if (problem.isEmpty() && startSampleInFile != nextSample)
    {
        // Not where the last read ended: seek (the analyser itself only ever reads onwards).
        if (mpg123_seek (handle, (off_t) startSampleInFile, SEEK_SET) != (off_t) startSampleInFile)
            noteProblem ("no se puede saltar a la muestra " + juce::String (startSampleInFile));

        nextSample = startSampleInFile;
    }

    for (int done = 0; done < numSamples;)
    {
        if (problem.isNotEmpty())
        {
            clearFrom (done);
            return false;
        }

        size_t bytes = 0;
        const auto wanted = juce::jmin (numSamples - done, framesPerRead);
        const auto status = mpg123_read (handle, interleaved.data(), (size_t) (wanted * channels) * sizeof (float), &bytes);
        const auto got = (int) (bytes / (sizeof (float) * (size_t) channels));

        for (int channel = 0; channel < numDestChannels; ++channel)
        {
            if (destChannels[channel] == nullptr)
                continue;

            auto* destination = reinterpret_cast<float*> (destChannels[channel]) + startOffsetInDestBuffer + done;
            const auto* source = interleaved.data() + juce::jmin (channel, channels - 1);

            for (int i = 0; i < got; ++i)
                destination[i] = source[i * channels];
        }

        done += got;
        nextSample += got;

        if (status == MPG123_NEW_FORMAT)
        {
            long rate = 0;
            int newChannels = 0, encoding = 0;
            mpg123_getformat (handle, &rate, &newChannels, &encoding);

            if ((double) rate != sampleRate || newChannels != channels || encoding != MPG123_ENC_FLOAT_32)
                noteProblem ("el flujo MP3 cambia de frecuencia de muestreo o de canales en la muestra " + juce::String (nextSample));
        }
        else if (status == MPG123_DONE || (status == MPG123_OK && got == 0))
        {
            noteProblem ("archivo truncado: los datos se acaban en la muestra " + juce::String (nextSample) + " de las "
                         + juce::String (lengthInSamples) + " que contienen sus tramas");
        }
        else if (status != MPG123_OK)
        {
            noteDecoderError (status == MPG123_ERR ? mpg123_errcode (handle) : status);
        }
    }

    return true;
}
