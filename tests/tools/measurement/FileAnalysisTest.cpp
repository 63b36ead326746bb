#include "measurement/FileAnalysis.h"
#include "AnalyserTestSupport.h"
#include "engine/ZarvAudioProcessor.h"

#include <gtest/gtest.h>

using namespace AnalyserTestSupport;

namespace
{
/** A low-end test signal: 50 Hz and 33 Hz sines over a little noise, different per channel. */
Channels lowEndStereo (double seconds, double rate)
{
    juce::Random random (42);
    auto left = mix (sine (50.0, 0.3f, seconds, rate), sine (33.0, 0.1f, seconds, rate));
    auto right = sine (50.0, 0.25f, seconds, rate);

    for (auto& s : left)
        s += 0.01f * (random.nextFloat() - 0.5f);

    return { left, right };
}

/** A 50 Hz tone over loud noise, which keeps compressed files large enough to cut. */
std::vector<float> noisyTone (double seconds, double rate, int seed)
{
    juce::Random random (seed);
    auto samples = sine (50.0, 0.3f, seconds, rate);

    for (auto& s : samples)
        s += 0.2f * (random.nextFloat() - 0.5f);

    return samples;
}

void setParameter (juce::RangedAudioParameter* p, float plainValue)
{
    p->setValueNotifyingHost (p->convertTo0to1 (plainValue));
}
} // namespace

TEST (FileAnalysis, PublishesExactlyWhatTheProcessorPublishesWhenFedTheSameBlocks)
{
    // The settings reach the measurement as the processor's parameters would hand them over:
    // a gain off the parameter's 0.1 dB grid is measured, and reported, as the parameter
    // quantises it; a file wider than stereo is averaged as the processor averages its buffer.
    struct Case
    {
        int calibrationMode, reactionPosition;
        float gainDb, effectiveGainDb;
        int blockSize, channels;
    };

    const Case cases[] = {
        { 2, 2, -3.5f, -3.5f, 700, 2 }, // 700 does not divide the length: the last block is shorter
        { 0, 0, 1.234f, 1.2f, 512, 3 },
    };

    const ScratchFolder scratch;
    const double rate = 48000.0;
    const auto stereo = lowEndStereo (1.3, rate);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.channels << " channels, gain " << c.gainDb);
        auto audio = stereo;

        if (c.channels == 3)
            audio.push_back (sine (70.0, 0.2f, 1.3, rate));

        const auto file = writeWav (scratch.file ("mix-" + juce::String (c.channels) + ".wav"), audio, rate);

        AnalysisSettings settings;
        settings.calibrationMode = c.calibrationMode;
        settings.reactionPosition = c.reactionPosition;
        settings.inputGainDb = c.gainDb;
        settings.blockSize = c.blockSize;

        const auto result = FileAnalysis (settings, true).analyse (file);
        ASSERT_TRUE (result.succeeded()) << result.error;

        ZarvAudioProcessor direct;
        setParameter (direct.calibrationModeParam, (float) c.calibrationMode);
        setParameter (direct.reactionPositionParam, (float) c.reactionPosition);
        setParameter (direct.inputGainParam, c.gainDb);
        direct.prepareToPlay (rate, settings.blockSize);

        const auto length = (int) audio[0].size();
        const auto blockSize = settings.blockSize;
        ASSERT_EQ (result.samples, length);
        ASSERT_EQ (result.blocks.size(), (size_t) ((length + blockSize - 1) / blockSize));
        EXPECT_EQ (result.effectiveInputGainDb, direct.inputGainParam->get());
        EXPECT_NEAR (result.effectiveInputGainDb, c.effectiveGainDb, 1.0e-5f);

        juce::MidiBuffer midi;
        size_t index = 0;

        for (int start = 0; start < length; start += blockSize, ++index)
        {
            const auto n = std::min (blockSize, length - start);
            juce::AudioBuffer<float> block ((int) audio.size(), n);

            for (size_t channel = 0; channel < audio.size(); ++channel)
                block.copyFrom ((int) channel, 0, audio[channel].data() + start, n);

            direct.processBlock (block, midi);

            const auto& measured = result.blocks[index];
            ASSERT_EQ (measured.end, start + n);
            ASSERT_EQ (measured.inputLevelDb, direct.inputLevelDb.load());

            for (size_t band = 0; band < 4; ++band)
                ASSERT_EQ (measured.bandDeviationDb[band], direct.bandDeviationDb[band].load()) << "block " << index << " band " << band;
        }

        EXPECT_EQ (result.finalValues.end, length);
        EXPECT_EQ (result.finalValues.bandDeviationDb, result.blocks.back().bandDeviationDb);
    }
}

TEST (FileAnalysis, AveragesEveryChannelOfFilesWiderThanStereo)
{
    const ScratchFolder scratch;
    const double rate = 44100.0;
    const auto tone = sine (50.0, 0.25f, 1.0, rate);
    const auto silence = std::vector<float> (tone.size(), 0.0f);

    // Four channels, one carrying the tone: the analysis signal is the tone at a quarter of its
    // amplitude, as a mono file of that quarter-level tone gives.
    const auto quad = writeWav (scratch.file ("quad.wav"), { tone, silence, silence, silence }, rate);
    auto quarter = tone;

    for (auto& s : quarter)
        s *= 0.25f;

    const auto mono = writeWav (scratch.file ("mono.wav"), { quarter }, rate);

    const FileAnalysis analysis ({}, false);
    const auto wide = analysis.analyse (quad);
    const auto narrow = analysis.analyse (mono);
    ASSERT_TRUE (wide.succeeded()) << wide.error;
    ASSERT_TRUE (narrow.succeeded()) << narrow.error;
    EXPECT_EQ (wide.channels, 4);
    EXPECT_TRUE (wide.blocks.empty()) << "the series is kept only when asked for";

    EXPECT_NEAR (wide.finalValues.inputLevelDb, narrow.finalValues.inputLevelDb, 1.0e-3);

    for (size_t band = 0; band < 4; ++band)
        EXPECT_NEAR (wide.finalValues.bandDeviationDb[band], narrow.finalValues.bandDeviationDb[band], 1.0e-3);

    EXPECT_GT (narrow.finalValues.bandDeviationDb[1], -20.0f) << "the 50 Hz band hears the tone";
}

TEST (FileAnalysis, ReportsFilesItCannotAnalyseByReason)
{
    const ScratchFolder scratch;
    const double rate = 44100.0;

    scratch.file ("empty.wav").create();
    scratch.file ("notes.wav").replaceWithText ("these are not the samples you are looking for\n");
    scratch.file ("folder.wav").createDirectory();
    writeTruncatedWav (scratch.file ("cut.wav"), sine (50.0, 0.3f, 1.0, rate), rate);
    writeWav (scratch.file ("zero.wav"), { {} }, rate);

    const auto writePcmWav = [&scratch] (const char* name, int channels, int bitsPerSample)
    {
        juce::MemoryOutputStream wav;
        const int frames = 2, bytesPerFrame = channels * bitsPerSample / 8, dataBytes = bytesPerFrame * frames;
        wav.write ("RIFF", 4);
        wav.writeInt (4 + 8 + 16 + 8 + dataBytes);
        wav.write ("WAVEfmt ", 8);
        wav.writeInt (16);
        wav.writeShort (1);
        wav.writeShort ((short) (juce::uint16) channels);
        wav.writeInt (8000);
        wav.writeInt (8000 * bytesPerFrame);
        wav.writeShort ((short) (juce::uint16) bytesPerFrame);
        wav.writeShort ((short) (juce::uint16) bitsPerSample);
        wav.write ("data", 4);
        wav.writeInt (dataBytes);
        wav.writeRepeatedByte (0, (size_t) dataBytes);
        scratch.file (name).replaceWithData (wav.getData(), wav.getDataSize());
    };

    // A header claiming a thousand channels would have every read take a thousand buffers.
    writePcmWav ("wide.wav", 1000, 16);

    // Sample sizes the framework's readers do not copy: they would leave the buffer as it was,
    // and frames wider than their read buffer (a fuzzer's AIFF claims 36,913-bit samples) would
    // hang the read.
    writePcmWav ("12-bit.wav", 1, 12);
    juce::MemoryBlock wideFrames;
    juce::File (GRUNDVIK_AUDIO_FILE_CORPUS "/regression-aiff-frames-wider-than-the-read-buffer").loadFileAsData (wideFrames);
    scratch.file ("wide-frames.aiff").replaceWithData (static_cast<const char*> (wideFrames.getData()) + 1, wideFrames.getSize() - 1);

    const struct
    {
        const char* name;
        const char* expected;
    } cases[] {
        { "missing.wav", "no existe" },
        { "empty.wav", "vacío" },
        { "notes.wav", "no es un archivo de audio" },
        { "folder.wav", "carpeta" },
        { "cut.wav", "truncado" },
        { "zero.wav", "0 muestras" },
        { "wide.wav", "1000 canales: el análisis admite hasta 256" },
        { "12-bit.wav", "muestras de 12 bits" },
        { "wide-frames.aiff", "muestras de 36913 bits" },
    };

    const FileAnalysis analysis ({}, true);

    for (const auto& c : cases)
    {
        const auto result = analysis.analyse (scratch.file (c.name), c.name);
        EXPECT_FALSE (result.succeeded()) << c.name;
        EXPECT_TRUE (result.error.contains (juce::String::fromUTF8 (c.expected))) << c.name << ": " << result.error;
        EXPECT_FALSE (result.error.containsChar ('\n'));
        EXPECT_EQ (result.fileName, c.name);
        EXPECT_TRUE (result.blocks.empty());
    }
}

TEST (FileAnalysis, ReadsAiffAndFlacAndFilesWhoseExtensionLies)
{
    const ScratchFolder scratch;
    const double rate = 44100.0;
    const auto tone = sine (50.0, 0.3f, 0.5, rate);
    const auto reference = FileAnalysis ({}, false).analyse (writeWav (scratch.file ("tone.wav"), { tone }, rate, 16));
    ASSERT_TRUE (reference.succeeded());

    const auto writeWith = [&] (juce::AudioFormat& format, const juce::String& name)
    { return writeAudio (format, scratch.file (name), { tone }, rate, 16); };

    juce::AiffAudioFormat aiff;
    juce::FlacAudioFormat flac;
    juce::WavAudioFormat wav;

    for (const auto& file : { writeWith (aiff, "tone.aiff"), writeWith (flac, "tone.flac"), writeWith (wav, "tone.dat") })
    {
        const auto result = FileAnalysis ({}, false).analyse (file);
        ASSERT_TRUE (result.succeeded()) << file.getFileName() << ": " << result.error;
        EXPECT_EQ (result.samples, (juce::int64) tone.size());

        for (size_t band = 0; band < 4; ++band)
            EXPECT_NEAR (result.finalValues.bandDeviationDb[band], reference.finalValues.bandDeviationDb[band], 1.0e-3) << file.getFileName();
    }

    // Ogg Vorbis is lossy: the same tone, measured within a fraction of a dB.
    juce::OggVorbisAudioFormat ogg;
    const auto vorbis = FileAnalysis ({}, false).analyse (writeWith (ogg, "tone.ogg"));
    ASSERT_TRUE (vorbis.succeeded()) << vorbis.error;
    EXPECT_NEAR (vorbis.finalValues.bandDeviationDb[1], reference.finalValues.bandDeviationDb[1], 0.5);

    // An AIFF cut off mid-way is caught like a WAV.
    const auto aiffFile = scratch.file ("tone.aiff");
    juce::MemoryBlock data;
    aiffFile.loadFileAsData (data);
    data.setSize (data.getSize() - 1000);
    aiffFile.replaceWithData (data.getData(), data.getSize());
    const auto cut = FileAnalysis ({}, false).analyse (aiffFile);
    EXPECT_TRUE (cut.error.contains ("truncado")) << cut.error;
}

TEST (FileAnalysis, ReadsMp3)
{
    // No encoder on the test machines: a small committed file (see fixtures/README.md) against
    // the same tone made here.
    const juce::File mp3 (GRUNDVIK_TOOLS_FIXTURES "/tone-50hz.mp3");
    ASSERT_TRUE (mp3.existsAsFile());

    const ScratchFolder scratch;
    const auto wav = writeWav (scratch.file ("tone.wav"), { sine (50.0, 0.3f, 1.0, 44100.0) }, 44100.0);

    const auto decoded = FileAnalysis ({}, false).analyse (mp3);
    const auto original = FileAnalysis ({}, false).analyse (wav);
    ASSERT_TRUE (decoded.succeeded()) << decoded.error;
    EXPECT_EQ (decoded.sampleRate, 44100.0);
    EXPECT_GE (decoded.samples, 44100) << "the decoder may add its padding, never lose audio";
    EXPECT_NEAR (decoded.finalValues.bandDeviationDb[1], original.finalValues.bandDeviationDb[1], 0.5);
}

TEST (FileAnalysis, CatchesFlacCutOffMidWay)
{
    const ScratchFolder scratch;
    const double rate = 44100.0;
    const auto noise = noisyTone (6.0, rate, 3);

    juce::FlacAudioFormat flac;
    const auto whole = writeAudio (flac, scratch.file ("whole.flac"), { noise }, rate, 16);

    const auto intact = FileAnalysis ({}, false).analyse (whole);
    EXPECT_TRUE (intact.succeeded()) << intact.error;

    juce::MemoryBlock data;
    whole.loadFileAsData (data);
    data.setSize (data.getSize() * 2 / 5);
    const auto cut = scratch.file ("cut.flac");
    cut.replaceWithData (data.getData(), data.getSize());

    const auto result = FileAnalysis ({}, true).analyse (cut);
    EXPECT_FALSE (result.succeeded());
    EXPECT_TRUE (result.error.contains ("truncado")) << result.error;
    EXPECT_TRUE (result.blocks.empty());
}

namespace
{
/** The bytes of a 16-bit WAV file with any header values, holding a 50 Hz tone. */
juce::MemoryBlock wavBytes (juce::uint32 sampleRate, juce::uint16 channels, int frames)
{
    juce::MemoryOutputStream out;
    const auto dataBytes = (juce::uint32) frames * channels * 2;
    out.write ("RIFF", 4);
    out.writeInt ((int) (36 + dataBytes));
    out.write ("WAVEfmt ", 8);
    out.writeInt (16);
    out.writeShort (1);
    out.writeShort ((short) channels);
    out.writeInt ((int) sampleRate);
    out.writeInt ((int) (sampleRate * channels * 2));
    out.writeShort ((short) (channels * 2));
    out.writeShort (16);
    out.write ("data", 4);
    out.writeInt ((int) dataBytes);

    for (int i = 0; i < frames * channels; ++i)
        out.writeShort ((short) (8000.0 * std::sin (0.01 * i)));

    return out.getMemoryBlock();
}

juce::File writeBytes (const juce::File& file, const juce::MemoryBlock& bytes)
{
    file.replaceWithData (bytes.getData(), bytes.getSize());
    return file;
}

/** Overwrites a stretch in the middle of a file with junk. */
juce::File damageMiddle (const juce::File& file)
{
    juce::MemoryBlock data;
    file.loadFileAsData (data);

    for (size_t i = data.getSize() / 2; i < data.getSize() / 2 + 64; ++i)
        data[i] = (char) (data[i] ^ 0x5a);

    return writeBytes (file, data);
}

/** A FLAC file whose header claims 2^36 - 1 samples, far more than it holds. */
juce::File flacClaimingTooMuch (const juce::File& whole, const juce::File& file)
{
    juce::MemoryBlock data;
    whole.loadFileAsData (data);

    // "fLaC", the block header, then STREAMINFO: the total is the low 36 bits of bytes 18 to 25.
    data[21] = (char) (data[21] | 0x0f);

    for (size_t i = 22; i < 26; ++i)
        data[i] = (char) 0xff;

    return writeBytes (file, data);
}

/** A copy of the MP3 fixture behind a first frame carrying a Xing header that counts the
    given number of frames, as the encoders that write one do, and, when asked, a LAME header
    giving the encoder's delay and padding. */
juce::File mp3WithXingCount (const juce::File& file, int frames, int encoderDelay = 0, int padding = 0)
{
    juce::MemoryBlock original;
    juce::File (GRUNDVIK_TOOLS_FIXTURES "/tone-50hz.mp3").loadFileAsData (original);

    // The fixture's frames are MPEG-1 layer III, 64 kbit/s, 44.1 kHz, mono: 208 bytes
    // unpadded, the Xing header after the 17 bytes of side information.
    juce::MemoryBlock tag (original.getData(), 208);
    tag[2] = (char) (tag[2] & ~0x02);
    auto* bytes = static_cast<juce::uint8*> (tag.getData());
    std::fill (bytes + 4, bytes + 208, (juce::uint8) 0);
    std::memcpy (bytes + 21, "Xing\0\0\0\x01", 8);
    bytes[29] = (juce::uint8) (frames >> 24);
    bytes[30] = (juce::uint8) (frames >> 16);
    bytes[31] = (juce::uint8) (frames >> 8);
    bytes[32] = (juce::uint8) frames;

    if (encoderDelay != 0 || padding != 0)
    {
        // The LAME header follows the frame count; delay and padding are 12 bits each, 21
        // bytes into it.
        std::memcpy (bytes + 33, "LAME3.100", 9);
        const auto packed = (encoderDelay << 12) | padding;
        bytes[54] = (juce::uint8) (packed >> 16);
        bytes[55] = (juce::uint8) (packed >> 8);
        bytes[56] = (juce::uint8) packed;
    }

    tag.append (original.getData(), original.getSize());
    return writeBytes (file, tag);
}
} // namespace

TEST (FileAnalysis, EveryFormatThatStatesItsLengthReportsBeingCutShort)
{
    const ScratchFolder scratch;
    const double rate = 44100.0;
    const auto noisy = noisyTone (6.0, rate, 5);

    juce::FlacAudioFormat flac;
    juce::OggVorbisAudioFormat ogg;
    const auto flacFile = writeAudio (flac, scratch.file ("whole.flac"), { noisy }, rate, 16);
    const auto oggFile = writeAudio (ogg, scratch.file ("whole.ogg"), { noisy, noisy }, rate, 16);

    const auto copyCut = [&scratch] (const juce::File& whole, const juce::String& name, double keptShare)
    {
        whole.copyFileTo (scratch.file (name));
        return cutShort (scratch.file (name), keptShare);
    };

    // Files cut just before their end as well as mid-way: nothing is read as silence.
    const juce::File cutFiles[] {
        copyCut (flacFile, "end.flac", 0.995),
        copyCut (flacFile, "middle.flac", 0.4),
        copyCut (oggFile, "middle.ogg", 0.6),
        copyCut (juce::File (GRUNDVIK_TOOLS_FIXTURES "/tone-50hz.mp3"), "frame.mp3", 0.93),
        mp3WithXingCount (scratch.file ("counted.mp3"), 60),
        flacClaimingTooMuch (flacFile, scratch.file ("claims.flac")),
    };

    const FileAnalysis analysis ({}, true);

    for (const auto& file : { flacFile, oggFile, mp3WithXingCount (scratch.file ("whole.mp3"), 41) })
        EXPECT_TRUE (analysis.analyse (file).succeeded()) << file.getFileName() << ": " << analysis.analyse (file).error;

    for (const auto& file : cutFiles)
    {
        const auto result = analysis.analyse (file);
        EXPECT_FALSE (result.succeeded()) << file.getFileName();
        EXPECT_TRUE (result.error.startsWith ("archivo truncado")) << file.getFileName() << ": " << result.error;
        EXPECT_FALSE (result.error.containsChar ('\n'));
        EXPECT_TRUE (result.blocks.empty());
    }
}

TEST (FileAnalysis, DamagedDataIsAnErrorNotSilence)
{
    const ScratchFolder scratch;
    const double rate = 44100.0;
    const auto noisy = noisyTone (4.0, rate, 9);

    juce::FlacAudioFormat flac;
    juce::OggVorbisAudioFormat ogg;

    for (auto* format : { static_cast<juce::AudioFormat*> (&flac), static_cast<juce::AudioFormat*> (&ogg) })
    {
        const auto file = damageMiddle (writeAudio (*format, scratch.file ("damaged" + format->getFileExtensions()[0]), { noisy }, rate, 16));
        const auto result = FileAnalysis ({}, false).analyse (file);
        EXPECT_FALSE (result.succeeded()) << file.getFileName();
        EXPECT_TRUE (result.error.contains (juce::String::fromUTF8 ("dañados"))) << file.getFileName() << ": " << result.error;
    }
}

TEST (FileAnalysis, Mp3LengthIsExactWithNothingMadeUpOrLost)
{
    // The fixture holds 40 frames of 1152 samples. A LAME header's delay and padding are taken
    // off; tags before and after the audio and zeros after the last frame are not audio.
    const ScratchFolder scratch;
    juce::MemoryBlock fixture;
    juce::File (GRUNDVIK_TOOLS_FIXTURES "/tone-50hz.mp3").loadFileAsData (fixture);

    const auto withBytes = [&scratch, &fixture] (const juce::String& name, const juce::MemoryBlock& before, const juce::MemoryBlock& after)
    {
        juce::MemoryBlock bytes (before);
        bytes.append (fixture.getData(), fixture.getSize());
        bytes.append (after.getData(), after.getSize());
        return writeBytes (scratch.file (name), bytes);
    };

    const juce::MemoryBlock nothing;
    const char id3v2[] = "ID3\x03\0\0\0\0\0\x0a\0\0\0\0\0\0\0\0\0\0";
    const char id3v1[] = "TAGtitle";
    juce::MemoryBlock id3v1Tag (id3v1, 8);
    id3v1Tag.setSize (128, true);

    const struct
    {
        juce::File file;
        juce::int64 samples;
    } cases[] {
        { juce::File (GRUNDVIK_TOOLS_FIXTURES "/tone-50hz.mp3"), 40 * 1152 },
        { mp3WithXingCount (scratch.file ("gapless.mp3"), 40, 576, 1000), 40 * 1152 - 576 - 1000 },
        { withBytes ("id3v2.mp3", juce::MemoryBlock (id3v2, sizeof (id3v2) - 1), nothing), 40 * 1152 },
        { withBytes ("id3v1.mp3", nothing, id3v1Tag), 40 * 1152 },
        { withBytes ("zeros.mp3", nothing, juce::MemoryBlock (300, true)), 40 * 1152 },
    };

    for (const auto& [file, samples] : cases)
    {
        const auto result = FileAnalysis ({}, false).analyse (file);
        ASSERT_TRUE (result.succeeded()) << file.getFileName() << ": " << result.error;
        EXPECT_EQ (result.samples, samples) << file.getFileName();
    }
}

TEST (FileAnalysis, Mp3JunkBetweenFramesAndCraftedFramesAreErrors)
{
    const ScratchFolder scratch;
    juce::MemoryBlock fixture;
    juce::File (GRUNDVIK_TOOLS_FIXTURES "/tone-50hz.mp3").loadFileAsData (fixture);

    // Bytes that form no frame between the 20th and 21st frames: reading on past them would
    // leave silence where the frames that share bits with them were.
    juce::MemoryBlock junk (fixture.getData(), 20 * 208);
    junk.append (juce::MemoryBlock (50, true).getData(), 50);
    junk.append (static_cast<const char*> (fixture.getData()) + 20 * 208, fixture.getSize() - 20 * 208);

    // A fuzzer's find: intensity-stereo frames whose scale factors point past the spectrum
    // (the audio-file fuzz input, after its first byte that picks the extension).
    juce::MemoryBlock crafted;
    juce::File (GRUNDVIK_AUDIO_FILE_CORPUS "/regression-mp3-intensity-stereo-index-past-576").loadFileAsData (crafted);
    crafted.removeSection (0, 1);

    for (const auto& file : { writeBytes (scratch.file ("junk.mp3"), junk), writeBytes (scratch.file ("crafted.mp3"), crafted) })
    {
        const auto result = FileAnalysis ({}, false).analyse (file);
        EXPECT_FALSE (result.succeeded()) << file.getFileName();
        EXPECT_TRUE (result.error.contains (juce::String::fromUTF8 ("dañados"))) << file.getFileName() << ": " << result.error;
        EXPECT_FALSE (result.error.containsChar ('\n'));
    }
}

TEST (FileAnalysis, StreamsInMemoryGoThroughTheSamePathAsFiles)
{
    const ScratchFolder scratch;
    const double rate = 44100.0;
    const auto tone = sine (50.0, 0.3f, 1.0, rate);
    juce::FlacAudioFormat flac;
    juce::AiffAudioFormat aiff;

    const juce::File files[] {
        writeWav (scratch.file ("tone.wav"), { tone }, rate),
        writeAudio (aiff, scratch.file ("tone.aiff"), { tone }, rate, 24),
        cutShort (writeAudio (flac, scratch.file ("cut.flac"), { tone }, rate, 16), 0.5),
        juce::File (GRUNDVIK_TOOLS_FIXTURES "/tone-50hz.mp3"),
        writeBytes (scratch.file ("low.wav"), wavBytes (4000, 1, 8000)),
        writeBytes (scratch.file ("noise.bin"), juce::MemoryBlock (4000, true)),
    };

    const FileAnalysis analysis ({}, true);

    for (const auto& file : files)
    {
        juce::MemoryBlock bytes;
        file.loadFileAsData (bytes);
        const auto fromFile = analysis.analyse (file, "name");
        const auto fromMemory = analysis.analyse (std::make_unique<juce::MemoryInputStream> (bytes, true), "name", file.getFileExtension());

        EXPECT_EQ (fromMemory.error, fromFile.error) << file.getFileName();
        EXPECT_EQ (fromMemory.samples, fromFile.samples) << file.getFileName();
        EXPECT_EQ (fromMemory.blocks.size(), fromFile.blocks.size()) << file.getFileName();
        EXPECT_EQ (fromMemory.finalValues.bandDeviationDb, fromFile.finalValues.bandDeviationDb) << file.getFileName();
    }
}

TEST (FileAnalysis, RatesAndWidthsOutsideTheAnalysableRangeAreErrors)
{
    const ScratchFolder scratch;

    // Below 8 kHz the bands drift from what the plug-in measures and near 240 Hz they alias;
    // absurd rates and channel counts would make a worker allocate without bound.
    const struct
    {
        juce::uint32 sampleRate;
        juce::uint16 channels;
        const char* expected;
    } cases[] {
        { 4000, 1, "fuera del margen analizable (8000 a 768000 Hz)" },
        { 7999, 2, "fuera del margen analizable" },
        { 8000, 1, nullptr },
        { 768000, 1, nullptr },
        { 768001, 1, "fuera del margen analizable" },
        { 2000000000u, 1, "fuera del margen analizable" },
        { 44100, 257, "hasta 256" },
    };

    const FileAnalysis analysis ({}, false);

    for (const auto& c : cases)
    {
        const auto file = writeBytes (scratch.file ("case.wav"), wavBytes (c.sampleRate, c.channels, 9000));
        const auto result = analysis.analyse (file);
        const auto description = juce::String (c.sampleRate) + " Hz, " + juce::String (c.channels) + " channels";

        if (c.expected == nullptr)
        {
            EXPECT_TRUE (result.succeeded()) << description << ": " << result.error;
            continue;
        }

        EXPECT_TRUE (result.error.contains (juce::String::fromUTF8 (c.expected))) << description << ": " << result.error;
    }
}
