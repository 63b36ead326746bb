/*
 * Feeds a ZarvAudioProcessor broken, extreme and empty audio and judges it by the values it
 * publishes: one input level and four band deviations. The first test runs a table of hostile
 * blocks between stretches of quiet sine and checks ranges after each block. The second compares
 * snapshots to show that blocks arriving before prepareToPlay, after releaseResources or without
 * content leave the values untouched. The last plays the same programme to a fresh processor and
 * to one that had a burst first, and expects matching readings.
 */
#include "ReliabilityTestSupport.h"

#include <array>
#include <limits>

using namespace reliability_test;

namespace
{
constexpr auto quietNaN = std::numeric_limits<float>::quiet_NaN();
constexpr auto inf = std::numeric_limits<float>::infinity();
constexpr auto biggest = std::numeric_limits<float>::max();

// One row of the table. The sample function takes the sample index first and the channel second,
// the reverse of the order of the two sizes above it.
struct HostileBlock
{
    const char* name;
    int channels;
    int samples;
    std::function<float (int, int)> sample;
};

const std::vector<HostileBlock>& hostileBlocks()
{
    // Built once and shared by reference. Sizes matter as much as contents: the test prepares for
    // 512 samples, so the blocks of 9000 and 20000 also exceed the announced size. Two channels of
    // the largest float, about 3.4e38 each, add up to infinity in float arithmetic.
    static const std::vector<HostileBlock> blocks {
        { "all NaN", 2, 512, [] (int, int)
          { return quietNaN; } },
        { "NaN in one channel only", 2, 512, [] (int, int c)
          { return c == 0 ? quietNaN : 0.5f; } },
        { "alternating infinities", 2, 512, [] (int i, int)
          { return i % 2 == 0 ? inf : -inf; } },
        { "opposite infinities per channel", 2, 512, [] (int, int c)
          { return c == 0 ? inf : -inf; } },
        { "denormals", 2, 512, [] (int i, int)
          { return (i % 2 == 0 ? 1.0f : -1.0f) * std::numeric_limits<float>::denorm_min() * static_cast<float> (i % 7); } },
        { "+-1e30 square wave", 2, 512, [] (int i, int)
          { return (i / 16) % 2 == 0 ? 1.0e30f : -1.0e30f; } },
        { "largest float in both channels (sum overflows)", 2, 512, [] (int, int)
          { return biggest; } },
        { "-1e30 DC, mono", 1, 512, [] (int, int)
          { return -1.0e30f; } },
        { "full-scale 30 Hz square, mono", 1, 512, [] (int i, int)
          { return (i / 800) % 2 == 0 ? 1.0f : -1.0f; } },
        { "eight channels of 1e30", 8, 512, [] (int, int)
          { return 1.0e30f; } },
        { "larger than announced, 1e30", 2, 20000, [] (int i, int)
          { return i % 3 == 0 ? 1.0e30f : -1.0e30f; } },
        { "single sample of NaN", 2, 1, [] (int, int)
          { return quietNaN; } },
        { "everything at once", 2, 9000, [] (int i, int c)
          {
              const float values[] = { quietNaN, inf, -inf, 1.0e30f, -1.0e30f, 1.0e-40f, biggest, -0.0f, 0.25f };
              // The second channel runs one entry ahead, so the channels never hold the same entry
              // at once. At i = 1 they hold +inf and -inf, whose sum is NaN.
              return values[(i + c) % 9];
          } },
    };

    return blocks;
}

// Peaks at 0.1, which is -20 dBFS. One period is 48000 / 50 = 960 samples, and the phase starts at
// zero on each call, so separately made 512-sample blocks do not join into a continuous sine.
juce::AudioBuffer<float> makeQuietSine (int samples)
{
    return makeBuffer (2, samples, [] (int i, int)
                       { return 0.1f * static_cast<float> (std::sin (juce::MathConstants<double>::twoPi * 50.0 * i / 48000.0)); });
}

// Takes the block by value because processBlock may write to its buffer; a caller's const block
// can thus be sent again unchanged.
void process (ZarvAudioProcessor& processor, juce::AudioBuffer<float> block)
{
    juce::MidiBuffer midi;
    processor.processBlock (block, midi);
}

struct PublishedValues
{
    float inputLevelDb;
    std::array<float, 4> bandDeviationDb;

    static PublishedValues of (const ZarvAudioProcessor& processor)
    {
        PublishedValues values { processor.inputLevelDb.load(), {} };

        for (std::size_t k = 0; k < 4; ++k)
            values.bandDeviationDb[k] = processor.bandDeviationDb[k].load();

        return values;
    }

    bool operator== (const PublishedValues& other) const
    {
        // Exact comparison is intended, since an ignored block must not move a value at all. A NaN
        // equals nothing, not even itself, so it fails the comparison too.
        return inputLevelDb == other.inputLevelDb && bandDeviationDb == other.bandDeviationDb;
    }
};
} // namespace

TEST (HostileInputTest, PublishedValuesStayFiniteAndInRangeWhateverTheHostSends)
{
    struct Setting
    {
        float mode, reaction, gainDb;
    };

    // The defaults, and the setting that raises the analysis signal most with flat targets.
    for (const auto setting : { Setting { 1.0f, 1.0f, 0.0f }, Setting { 0.0f, 0.0f, 6.0f } })
    {
        for (const auto& hostile : hostileBlocks())
        {
            SCOPED_TRACE (testing::Message() << hostile.name << ", mode " << setting.mode << ", gain " << setting.gainDb);

            // A new processor for each case keeps one hostile block's leftovers out of the next
            // case.
            ZarvAudioProcessor processor;
            setPlain (*processor.calibrationModeParam, setting.mode);
            setPlain (*processor.reactionPositionParam, setting.reaction);
            setPlain (*processor.inputGainParam, setting.gainDb);
            processor.prepareToPlay (48000.0, 512);

            process (processor, makeQuietSine (512));
            expectPublishedValuesSane (processor);

            // Several hostile blocks in a row, so that the windows and followers fill with them.
            for (int repeat = 0; repeat < 3; ++repeat)
            {
                process (processor, makeBuffer (hostile.channels, hostile.samples, hostile.sample));
                // An amplitude of 1e30 is 20 * log10(1e30) = 600 dBFS, far above the 120 that this
                // check allows, so the published level has to be bounded and not merely finite.
                expectPublishedValuesSane (processor);
            }

            // Ordinary audio afterwards is still measured without faults.
            for (int repeat = 0; repeat < 3; ++repeat)
            {
                process (processor, makeQuietSine (512));
                expectPublishedValuesSane (processor);
            }
        }
    }
}

TEST (HostileInputTest, BlocksTheProcessorMustIgnoreChangeNothing)
{
    const auto loud = makeBuffer (2, 512, [] (int i, int)
                                  { return i % 2 == 0 ? 1.0e30f : quietNaN; });

    ZarvAudioProcessor processor;
    const auto initial = PublishedValues::of (processor);

    // Before the first prepareToPlay.
    process (processor, loud);
    EXPECT_TRUE (PublishedValues::of (processor) == initial);

    processor.prepareToPlay (48000.0, 512);
    // 4800 samples are 100 ms, or five whole periods of the sine, sent as one block. The reading
    // taken next is the baseline for both comparisons below.
    process (processor, makeQuietSine (4800));
    const auto measured = PublishedValues::of (processor);
    expectPublishedValuesSane (processor);

    // Zero samples, zero channels, and a buffer of zero of both.
    process (processor, juce::AudioBuffer<float> (2, 0));
    process (processor, juce::AudioBuffer<float> (0, 512));
    process (processor, juce::AudioBuffer<float>());
    EXPECT_TRUE (PublishedValues::of (processor) == measured);

    // After releaseResources, until the next prepareToPlay.
    processor.releaseResources();
    process (processor, loud);
    process (processor, juce::AudioBuffer<float> (0, 0));
    EXPECT_TRUE (PublishedValues::of (processor) == measured);

    // Only ranges are checked from here on: the processor is active again, so the loud block may
    // change the values. It is also four times the announced 128 samples.
    processor.prepareToPlay (44100.0, 128);
    process (processor, loud);
    expectPublishedValuesSane (processor);
}

TEST (HostileInputTest, MeasurementRecoversOnceAnExtremeBurstHasLeftTheWindows)
{
    // The same quiet programme measured by a fresh processor and by one that first had a second
    // of clipped garbage: once the burst has left every window and the followers have fallen,
    // both read the same.
    const auto programme = makeQuietSine (512 * 282); // three seconds, in whole blocks

    ZarvAudioProcessor reference;
    reference.prepareToPlay (48000.0, 512);

    ZarvAudioProcessor survivor;
    survivor.prepareToPlay (48000.0, 512);

    // 94 blocks of 512 are 48128 samples, just over a second at 48 kHz. The reference gets nothing
    // meanwhile, so the burst is the only difference between the two.
    for (int i = 0; i < 94; ++i)
        process (survivor, makeBuffer (2, 512, [] (int s, int)
                                       { return s % 2 == 0 ? 1.0e30f : -1.0e30f; }));

    juce::MidiBuffer midi;

    for (int start = 0; start < programme.getNumSamples(); start += 512)
    {
        // Each processor gets its own copy, so a write by one cannot reach the other's input. The
        // copies stay within the programme because its length is a multiple of 512.
        juce::AudioBuffer<float> a (2, 512);
        juce::AudioBuffer<float> b (2, 512);

        for (int c = 0; c < 2; ++c)
        {
            a.copyFrom (c, 0, programme, c, start, 512);
            b.copyFrom (c, 0, programme, c, start, 512);
        }

        reference.processBlock (a, midi);
        survivor.processBlock (b, midi);
    }

    EXPECT_NEAR (survivor.inputLevelDb.load(), reference.inputLevelDb.load(), 0.01f);

    for (std::size_t k = 0; k < 4; ++k)
        EXPECT_NEAR (survivor.bandDeviationDb[k].load(), reference.bandDeviationDb[k].load(), 0.01f) << "band " << k;
}
