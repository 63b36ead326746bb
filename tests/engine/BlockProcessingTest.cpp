/*
 * Runs the whole processor on synthetic signals and checks the input level and the four band
 * deviations it publishes. Most tests go through analyse, which sets the parameters, prepares a
 * fresh processor, feeds the signal in host blocks and reads the results once after the last
 * block. Expected values come from the designed filters, from the difference between two runs or
 * from a window filled by hand.
 */
#include "EngineTestSupport.h"

#include <gtest/gtest.h>

using namespace engine_test;

namespace
{
constexpr double rate = 48000.0;

struct Settings
{
    // 0 measures against the flat targets, 1 is the baseline, and 2 must read 6 dB below 1.
    int calibration = 1;
    int reaction = 1;
    float gainDb = 0.0f;
};

struct Reading
{
    float inputLevelDb;
    std::array<float, 4> deviationsDb;
};

// blockSize is what each host block delivers and announcedBlock what prepareToPlay is told, kept
// apart so that a test can deliver more than was announced.
Reading analyse (const juce::AudioBuffer<float>& signal, Settings settings, int blockSize = 512, int announcedBlock = 512)
{
    ZarvAudioProcessor processor;
    setPlain (*processor.calibrationModeParam, static_cast<float> (settings.calibration));
    setPlain (*processor.reactionPositionParam, static_cast<float> (settings.reaction));
    setPlain (*processor.inputGainParam, settings.gainDb);
    processor.prepareToPlay (rate, announcedBlock);
    feed (processor, signal, blockSize);
    return { processor.inputLevelDb.load(), deviations (processor) };
}

juce::AudioBuffer<float> lowEndMix (int channels, int samples)
{
    return makeBuffer (channels, samples, [] (int i, int c)
                       { return sine (i, 30.0, rate, 0.2f) + sine (i, 50.0, rate, 0.1f) + sine (i, 70.0 + c, rate, 0.05f) + sine (i, 90.0, rate, 0.08f); });
}

/** The level a steady sine must read in a band: its RMS through every filter and gain of
        the chain, computed from the designed coefficients. */
float expectedBandDeviation (const ZarvAudioProcessor& prepared, std::size_t band, double frequency, float amplitude, float calibrationGainDb)
{
    const auto& b = prepared.meter.bands[band];
    // The filters run in series, so their linear gains multiply. The calibration's decibels must
    // become a factor first, as 4 dB becomes 1.585.
    const auto gain = magnitudeAt (prepared.meter.inputLowPass, frequency, rate) * magnitudeAt (b.lowerEdge, frequency, rate)
                      * magnitudeAt (b.upperEdge, frequency, rate) * b.weight * std::pow (10.0, calibrationGainDb / 20.0);
    const auto levelDb = 20.0 * std::log10 (amplitude / std::sqrt (2.0) * gain);
    return static_cast<float> (levelDb) - Bands::targetDb[band];
}
} // namespace

TEST (BlockProcessing, ASteadySineReadsItsLevelThroughTheWholeChain)
{
    const auto signal = makeBuffer (1, 96000, [] (int i, int)
                                    { return sine (i, 50.0, rate, 0.1f); });

    ZarvAudioProcessor processor;
    processor.setPlayConfigDetails (1, 1, rate, 512);
    processor.prepareToPlay (rate, 512);
    feed (processor, signal, 512);

    EXPECT_NEAR (processor.inputLevelDb.load(), 20.0f * std::log10 (0.1f / std::sqrt (2.0f)), 0.01f);
    EXPECT_NEAR (processor.bandDeviationDb[1].load(), expectedBandDeviation (processor, 1, 50.0, 0.1f, 4.0f), 0.05f);

    // The neighbours lie a third of an octave away behind 72 dB/octave slopes.
    EXPECT_LT (processor.bandDeviationDb[0].load(), processor.bandDeviationDb[1].load() - 20.0f);
    EXPECT_LT (processor.bandDeviationDb[2].load(), processor.bandDeviationDb[1].load() - 20.0f);
    EXPECT_LT (processor.bandDeviationDb[3].load(), processor.bandDeviationDb[1].load() - 45.0f);
}

TEST (BlockProcessing, ParametersShiftTheReadingsByTheirDocumentedAmounts)
{
    const auto signal = lowEndMix (2, 96000);
    const auto balanced = analyse (signal, {});

    const auto louder = analyse (signal, { 1, 1, 6.0f });
    EXPECT_NEAR (louder.inputLevelDb - balanced.inputLevelDb, 6.0f, 0.01f);

    const auto extreme = analyse (signal, { 2, 1, 0.0f });
    EXPECT_EQ (extreme.inputLevelDb, balanced.inputLevelDb) << "calibration acts after the input meter";

    const auto flat = analyse (signal, { 0, 1, 0.0f });

    for (std::size_t k = 0; k < 4; ++k)
    {
        EXPECT_NEAR (louder.deviationsDb[k] - balanced.deviationsDb[k], 6.0f, 0.02f) << k;
        EXPECT_NEAR (balanced.deviationsDb[k] - extreme.deviationsDb[k], 6.0f, 0.02f) << k;
        // A deviation is level minus target, so with the same level in both modes the difference
        // is (level - flat target) - (level - target) = target - flat target.
        EXPECT_NEAR (flat.deviationsDb[k] - balanced.deviationsDb[k], Bands::targetDb[k] - Bands::targetFlatDb[k], 1e-3f) << k;
    }
}

TEST (BlockProcessing, OppositeChannelsCancelToSilence)
{
    // Channel 1 is the exact negative of channel 0, so each mixed sample is zero and the readings
    // must equal those of silence, down to the -100 dB floor.
    const auto signal = makeBuffer (2, 9600, [] (int i, int c)
                                    { return (c == 0 ? 1.0f : -1.0f) * sine (i, 50.0, rate, 0.7f); });
    const auto silence = makeBuffer (2, 9600, [] (int, int)
                                     { return 0.0f; });

    const auto cancelled = analyse (signal, {});
    const auto quiet = analyse (silence, {});
    EXPECT_EQ (cancelled.inputLevelDb, -100.0f);
    EXPECT_EQ (cancelled.deviationsDb, quiet.deviationsDb);
}

TEST (BlockProcessing, LongHostBlocksAreChunkedWithoutChangingTheResult)
{
    const auto signal = lowEndMix (2, 60000);

    // 20000-sample blocks go through an 8192-sample scratch buffer as 8192 + 8192 + 3616.
    const auto chunked = analyse (signal, {}, 20000, 512);
    // Only the announced size differs. Both runs deliver the same three 20000-sample blocks, so
    // the readings must be exactly equal.
    const auto whole = analyse (signal, {}, 20000, 20000);
    EXPECT_EQ (chunked.inputLevelDb, whole.inputLevelDb);
    EXPECT_EQ (chunked.deviationsDb, whole.deviationsDb);
}

TEST (BlockProcessing, MidAndHighFrequenciesNeverReachTheBands)
{
    // 1000 Hz lies about three octaves above the 120 Hz input low-pass, whose 48 dB per octave
    // alone take off over 140 dB. The four seconds let the transient of the tone's onset die away
    // before the reading.
    const auto signal = makeBuffer (2, 4 * 48000, [] (int i, int)
                                    { return sine (i, 1000.0, rate, 1.0f); });
    const auto reading = analyse (signal, {});

    EXPECT_NEAR (reading.inputLevelDb, -3.0103f, 0.01f);

    for (std::size_t k = 0; k < 4; ++k)
        EXPECT_NEAR (reading.deviationsDb[k], -100.0f - Bands::targetDb[k], 1e-3f) << k;
}

TEST (BlockProcessing, FollowersFallExponentiallyOverTheReactionSpanAndRiseAtOnce)
{
    // Band 0 in "Rápida" averages 250 ms = 12000 samples at 48 kHz. Fill its window so that,
    // after one silent 480-sample block, those 12000 samples hold a mean square of -40 dB.
    ZarvAudioProcessor processor;
    setPlain (*processor.reactionPositionParam, 0.0f);
    processor.prepareToPlay (rate, 480);

    auto& window = processor.meter.bands[0].window;
    // The 11520 values sum to 1e-4 * 12000 = 1.2. The block's 480 zeros then complete the span,
    // and 1.2 / 12000 gives 1e-4, which is -40 dB.
    for (int i = 0; i < 12000 - 480; ++i)
        window.push (1.0e-4 * 12000.0 / (12000.0 - 480.0));

    auto& follower = processor.meter.bandFollowers[0];
    follower.fastDb = -20.0f;
    follower.slowDb = -20.0f;

    juce::AudioBuffer<float> silence (1, 480);
    silence.clear();
    juce::MidiBuffer midi;
    processor.processBlock (silence, midi);

    // The 480-sample block lasts 10 ms. The fast follower falls with a time constant of a tenth of
    // the 250 ms span: -40 + 20 * exp(-10 / 25) = -26.594. The slow one takes the full span: -40 +
    // 20 * exp(-10 / 250) = -20.784.
    EXPECT_NEAR (follower.fastDb, -26.594f, 1e-3f);
    EXPECT_NEAR (follower.slowDb, -20.784f, 1e-3f);
    // The published level is the mean of both followers in decibels: (-26.594 - 20.784) / 2 =
    // -23.689.
    EXPECT_NEAR (processor.bandDeviationDb[0].load(), -23.689f - Bands::targetDb[0], 1e-3f);

    // Both followers now start below the -40 dB that the refilled window gives. Rising has no time
    // constant, so one block takes them to exactly the same value.
    follower.fastDb = -60.0f;
    follower.slowDb = -70.0f;
    window.clear();
    for (int i = 0; i < 12000 - 480; ++i)
        window.push (1.0e-4 * 12000.0 / (12000.0 - 480.0));
    processor.processBlock (silence, midi);
    EXPECT_NEAR (follower.fastDb, -40.0f, 1e-3f);
    EXPECT_EQ (follower.fastDb, follower.slowDb);
}

TEST (BlockProcessing, ReactionPositionChoosesHowMuchOfTheWindowIsAveraged)
{
    // A 50 Hz burst followed by silence: the faster the reaction, the sooner the band lets go.
    const auto signal = makeBuffer (1, 72000, [] (int i, int)
                                    { return i < 48000 ? sine (i, 50.0, rate, 0.5f) : 0.0f; });

    const auto fast = analyse (signal, { 1, 0, 0.0f });
    const auto normal = analyse (signal, { 1, 1, 0.0f });
    const auto slow = analyse (signal, { 1, 2, 0.0f });

    EXPECT_LT (fast.deviationsDb[1], normal.deviationsDb[1] - 3.0f);
    EXPECT_LT (normal.deviationsDb[1], slow.deviationsDb[1] - 3.0f);
}
