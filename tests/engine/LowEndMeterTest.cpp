// The measurement without the plug-in around it: what the analyser and other callers rely on
// when they drive a LowEndMeter instead of a processor.

#include "EngineTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace engine_test;

namespace
{
constexpr double rate = 48000.0;

/** The readings after every block of a signal fed to a bare meter. */
std::vector<LowEndMeter::Readings> meterReadings (const juce::AudioBuffer<float>& signal, const LowEndMeter::Settings& settings, int blockSize)
{
    // A fresh meter for each call has no earlier signal behind it, like the fresh processor in
    // processorReadings, so both sides of a comparison start alike.
    LowEndMeter meter;
    // EXPECT rather than ASSERT, because a fatal GoogleTest assertion returns void and this
    // function returns a value.
    EXPECT_TRUE (meter.prepare (rate, blockSize));
    std::vector<LowEndMeter::Readings> readings;
    std::vector<const float*> channels ((size_t) signal.getNumChannels());

    // The signal is cut exactly as feed cuts it, so entry n here and entry n of processorReadings
    // cover the same samples: 40000 samples in blocks of 700 give 57 full blocks and one of 100.
    for (int start = 0; start < signal.getNumSamples(); start += blockSize)
    {
        for (int c = 0; c < signal.getNumChannels(); ++c)
            channels[(size_t) c] = signal.getReadPointer (c, start);

        EXPECT_TRUE (meter.process (channels.data(), signal.getNumChannels(), std::min (blockSize, signal.getNumSamples() - start), settings));
        readings.push_back (meter.getReadings());
    }

    return readings;
}

/** The values a processor publishes after every block, its parameters set as a host sets them. */
std::vector<LowEndMeter::Readings> processorReadings (const juce::AudioBuffer<float>& signal, int calibration, int reaction, float gainDb, int blockSize)
{
    ZarvAudioProcessor processor;
    setPlain (*processor.calibrationModeParam, static_cast<float> (calibration));
    setPlain (*processor.reactionPositionParam, static_cast<float> (reaction));
    setPlain (*processor.inputGainParam, gainDb);
    processor.prepareToPlay (rate, blockSize);
    std::vector<LowEndMeter::Readings> readings;

    feed (processor, signal, blockSize, [&]
          { readings.push_back ({ processor.inputLevelDb.load(), deviations (processor) }); });

    return readings;
}

// Comparing bytes tells -0.0 from 0.0 and lets identical NaNs match, which == would not. Going
// member by member keeps any padding out of the comparison.
bool sameReadings (const LowEndMeter::Readings& a, const LowEndMeter::Readings& b)
{
    return std::memcmp (&a.inputLevelDb, &b.inputLevelDb, sizeof (float)) == 0
           && std::memcmp (a.bandDeviationDb.data(), b.bandDeviationDb.data(), sizeof (float) * a.bandDeviationDb.size()) == 0;
}
} // namespace

TEST (LowEndMeter, ReadsBitForBitWhatTheProcessorPublishesForTheSameSettings)
{
    // Gains off the parameter's 0.1 dB grid and out of its range reach the meter quantised
    // as the parameter quantises them; channel counts beyond stereo are averaged alike.
    struct Case
    {
        int channels, calibration, reaction;
        float gainDb;
        int blockSize;
    };

    const Case cases[] = {
        { 2, 1, 1, 0.0f, 512 },
        { 1, 0, 0, 1.234f, 480 },
        { 2, 2, 2, -3.46f, 700 },
        { 3, 0, 2, 5.96f, 333 },
        { 6, 1, 0, -12.0f, 20000 },
        { 2, 2, 1, 7.5f, 64 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.channels << " channels, mode " << c.calibration << ", reaction " << c.reaction << ", gain " << c.gainDb << ", blocks of " << c.blockSize);
        // The channels differ in one frequency and in the level of the 90 Hz part, so a channel
        // left out or weighted differently would change the mix.
        const auto signal = makeBuffer (c.channels, 40000, [] (int i, int ch)
                                        { return sine (i, 30.0 + 20.0 * ch, rate, 0.3f) + sine (i, 90.0, rate, 0.1f * (float) (ch + 1)); });

        const auto published = processorReadings (signal, c.calibration, c.reaction, c.gainDb, c.blockSize);
        // The processor gets the raw gain and its parameter rounds it; the meter is handed the
        // rounded value. Here 1.234 becomes 1.2, -3.46 becomes -3.5, -12 stops at -10 and 7.5 at
        // 6.
        const auto measured = meterReadings (signal, { c.calibration, c.reaction, ZarvAudioProcessor::quantiseInputGainDb (c.gainDb) }, c.blockSize);

        ASSERT_EQ (measured.size(), published.size());

        for (std::size_t block = 0; block < measured.size(); ++block)
            ASSERT_TRUE (sameReadings (measured[block], published[block])) << "block " << block;

        EXPECT_GT (measured.back().inputLevelDb, -40.0f) << "the signal was measured, not the floor";
    }
}

TEST (LowEndMeter, QuantisesTheGainExactlyAsTheParameterStoresIt)
{
    ZarvAudioProcessor processor;

    // The sweep runs 1 dB past both ends of the range, and its step is no multiple of 0.1, so the
    // values fall at changing places between the grid points.
    for (auto gainDb = -11.0f; gainDb <= 7.0f; gainDb += 0.0137f)
    {
        setPlain (*processor.inputGainParam, gainDb);
        EXPECT_EQ (ZarvAudioProcessor::quantiseInputGainDb (gainDb), processor.inputGainParam->get()) << gainDb;
    }

    // The tolerance is for the float arithmetic of the 0.1 grid; the two limits are expected
    // exactly.
    EXPECT_NEAR (ZarvAudioProcessor::quantiseInputGainDb (1.234f), 1.2f, 1.0e-5f);
    EXPECT_EQ (ZarvAudioProcessor::quantiseInputGainDb (-20.0f), -10.0f);
    EXPECT_EQ (ZarvAudioProcessor::quantiseInputGainDb (20.0f), 6.0f);
}

TEST (LowEndMeter, EachReactionPositionAveragesItsSpanOfEveryBand)
{
    struct Case
    {
        double rate;
        // The outer index is the reaction position, the inner one the band.
        std::array<std::array<int, 4>, 3> spans; // "Rápida", "Normal", "Lenta"
    };

    // Both rows describe the same durations, rounded to whole samples. The second band's fastest
    // span is 6000 / 48000 = 0.125 s, which at 44100 Hz is 5512.5 samples and so 5513.
    const Case cases[] = {
        { 48000.0, { { { 12000, 6000, 3984, 2976 }, { 24000, 12000, 7992, 5976 }, { 36000, 18000, 12000, 8976 } } } },
        { 44100.0, { { { 11025, 5513, 3660, 2734 }, { 22050, 11025, 7343, 5490 }, { 33075, 16538, 11025, 8247 } } } },
    };

    for (const auto& c : cases)
    {
        LowEndMeter meter;
        ASSERT_TRUE (meter.prepare (c.rate, 512));
        EXPECT_EQ (meter.averagingSamples[0], c.spans[0]) << c.rate;
        EXPECT_EQ (meter.averagingSamples[1], c.spans[1]) << c.rate;
        EXPECT_EQ (meter.averagingSamples[2], c.spans[2]) << c.rate;
        EXPECT_EQ (meter.averagingSamples[2], meter.bandWindowSamples) << "the slowest position averages the whole window";
    }
}

TEST (LowEndMeter, MeasuresNothingUnpreparedOrReleasedAndOutOfRangeChoicesCountAsTheNearest)
{
    // At 48 kHz, 9600 samples exceed the third band's "Normal" span of 7992 but not its "Lenta"
    // span of 12000, so those two positions average different stretches of this signal.
    const auto signal = makeBuffer (2, 9600, [] (int i, int)
                                    { return sine (i, 50.0, rate, 0.5f); });
    const float* channels[] { signal.getReadPointer (0), signal.getReadPointer (1) };

    LowEndMeter meter;
    EXPECT_FALSE (meter.process (channels, 2, 9600, {}));
    EXPECT_EQ (meter.getReadings().inputLevelDb, LowEndMeter::floorDb);
    EXPECT_FALSE (meter.prepare (0.0, 512));
    EXPECT_FALSE (meter.isPrepared());

    ASSERT_TRUE (meter.prepare (rate, 512));
    EXPECT_FALSE (meter.process (channels, 2, 0, {})) << "an empty block";
    EXPECT_FALSE (meter.process (channels, 0, 9600, {})) << "no channels";
    // This block is far longer than the 512 samples announced to prepare and must still be
    // measured whole.
    ASSERT_TRUE (meter.process (channels, 2, 9600, { -3, 7, 0.0f }));
    // A copy, so that it still holds the earlier values when it is compared after the release.
    const auto readings = meter.getReadings();
    EXPECT_GT (readings.inputLevelDb, -20.0f);

    meter.release();
    EXPECT_FALSE (meter.process (channels, 2, 9600, {}));
    EXPECT_TRUE (sameReadings (meter.getReadings(), readings)) << "released: the readings stay as they were";

    // This meter skips the refused calls made on the first one, so equal readings also show that
    // those calls left no trace in the measurement.
    LowEndMeter nearest;
    ASSERT_TRUE (nearest.prepare (rate, 512));
    ASSERT_TRUE (nearest.process (channels, 2, 9600, { 0, 2, 0.0f }));
    EXPECT_TRUE (sameReadings (nearest.getReadings(), readings)) << "mode -3 is \"Plano\", reaction 7 is \"Lenta\"";
}
