/*
 * Drives ZarvAudioProcessor through the calls a host makes and checks what it answers, allocates
 * and publishes. The usual path is prepareToPlay, then feed with a generated signal, then a read
 * of inputLevelDb and the four bandDeviationDb values. Two tests run a second, fresh processor
 * beside the first and demand exactly equal floats, so a chain that was released or given an
 * unusable rate must afterwards compute just what a new one does. Others read members such as
 * prepared and meter directly, so changing the layout of the analysis chain means changing these
 * tests.
 */
#include "EngineTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

using namespace engine_test;

namespace
{
// Copies the bytes with memcpy, since reading a float through an integer pointer would be
// undefined behaviour. Comparing the bits shows a difference in the last place and tells -0.0 from
// 0.0, which == does not.
juce::uint32 bitsOf (float value)
{
    juce::uint32 bits;
    std::memcpy (&bits, &value, sizeof (bits));
    return bits;
}

juce::AudioProcessor::BusesLayout layoutOf (juce::AudioChannelSet in, juce::AudioChannelSet out)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (in);
    layout.outputBuses.add (out);
    return layout;
}

// Each value is the -100 dB floor minus that band's target. The first calibrated target is about
// -20.66778, which gives -100 + 20.66778 = -79.33222; the first flat one is about -25.69665, which
// gives -74.30335. Changing a target therefore means changing its entry here too.
std::array<float, 4> silenceDeviations (bool flat)
{
    return flat ? std::array<float, 4> { -74.30335f, -69.686f, -73.51557f, -80.76445f }
                : std::array<float, 4> { -79.33222f, -80.74853f, -80.35735f, -78.80036f };
}
} // namespace

TEST (ProcessorShell, AnswersTheHostsFixedQuestions)
{
    ZarvAudioProcessor processor;
    EXPECT_EQ (processor.getName(), "Grundvik");
    EXPECT_EQ (processor.getTailLengthSeconds(), 0.0);
    EXPECT_FALSE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_FALSE (processor.isMidiEffect());
    EXPECT_TRUE (processor.hasEditor());
    EXPECT_EQ (processor.getNumPrograms(), 1);
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    // Neither call may have an effect: with a single program, index 3 is out of range, and the new
    // name is dropped.
    processor.setCurrentProgram (3);
    processor.changeProgramName (0, "renamed");
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    EXPECT_EQ (processor.getProgramName (0), "");
    EXPECT_EQ (processor.getTotalNumInputChannels(), 2);
    EXPECT_EQ (processor.getTotalNumOutputChannels(), 2);
}

TEST (ProcessorShell, AcceptsOnlyMonoToMonoAndStereoToStereo)
{
    using Set = juce::AudioChannelSet;
    ZarvAudioProcessor processor;

    EXPECT_TRUE (processor.checkBusesLayoutSupported (layoutOf (Set::mono(), Set::mono())));
    EXPECT_TRUE (processor.checkBusesLayoutSupported (layoutOf (Set::stereo(), Set::stereo())));
    EXPECT_FALSE (processor.checkBusesLayoutSupported (layoutOf (Set::mono(), Set::stereo())));
    EXPECT_FALSE (processor.checkBusesLayoutSupported (layoutOf (Set::stereo(), Set::mono())));
    EXPECT_FALSE (processor.checkBusesLayoutSupported (layoutOf (Set::create5point1(), Set::create5point1())));
    // A disabled set has no channels, so matching input and output is not enough: the last case
    // matches and is still refused.
    EXPECT_FALSE (processor.checkBusesLayoutSupported (layoutOf (Set::disabled(), Set::stereo())));
    EXPECT_FALSE (processor.checkBusesLayoutSupported (layoutOf (Set::disabled(), Set::disabled())));
}

TEST (AnalysisChain, IsSizedForTheSampleRateAndBlockSize)
{
    struct Case
    {
        double rate;
        int block;
        int bufferSamples;
        int inputWindow;
        std::array<int, 4> bandWindows;
    };

    // The input window lasts 0.5 s and the band windows 0.75, 0.375, 0.25 and 0.187 s, rounded to
    // whole samples: 0.375 * 44100 = 16537.5 becomes 16538. The buffer holds 8192 samples for the
    // two smaller blocks and grows to 16384 for the larger one.
    const Case cases[] = {
        { 44100.0, 512, 8192, 22050, { 33075, 16538, 11025, 8247 } },
        { 48000.0, 16384, 16384, 24000, { 36000, 18000, 12000, 8976 } },
        { 192000.0, 64, 8192, 96000, { 144000, 72000, 48000, 35904 } },
    };

    for (const auto& c : cases)
    {
        ZarvAudioProcessor processor;
        processor.prepareToPlay (c.rate, c.block);
        EXPECT_TRUE (processor.prepared);
        EXPECT_EQ (processor.currentSampleRate, c.rate);
        EXPECT_EQ (processor.meter.analysisBuffer.getNumChannels(), 1);
        EXPECT_EQ (processor.meter.analysisBuffer.getNumSamples(), c.bufferSamples);
        EXPECT_EQ (processor.meter.inputWindowSamples, c.inputWindow);
        EXPECT_EQ (processor.meter.inputWindow.capacity, c.inputWindow);
        EXPECT_EQ (processor.meter.bandWindowSamples, c.bandWindows);
        EXPECT_EQ (processor.meter.inputLowPass.sections.size(), 4u);

        for (std::size_t k = 0; k < 4; ++k)
        {
            EXPECT_EQ (processor.meter.bands[k].window.capacity, c.bandWindows[k]);
            // One entry more than the window holds, because a span of n values lies between n + 1
            // prefix sums.
            EXPECT_EQ (processor.meter.bands[k].window.prefixSums.size(), static_cast<std::size_t> (c.bandWindows[k]) + 1);
            EXPECT_EQ (processor.meter.bands[k].lowerEdge.sections.size(), 6u);
            EXPECT_EQ (processor.meter.bands[k].upperEdge.sections.size(), 6u);
        }
    }
}

TEST (AnalysisChain, BandsAreTheDocumentedBandPassesWithTheirWeightsAndTargets)
{
    ZarvAudioProcessor processor;
    processor.prepareToPlay (48000.0, 512);

    const std::array<double, 4> lower { 23.423294, 44.75214, 61.794754, 85.13878 };
    const std::array<double, 4> upper { 38.423294, 55.86325, 79.294754, 95.13878 };
    const std::array<float, 4> weights { 1.0f, 0.794328f, 0.630957f, 0.891251f };
    // Targets are compared as bit patterns, so that even a change in the last place of a constant
    // is noticed.
    const std::array<juce::uint32, 4> targetBits { 0xC1A5579D, 0xC19A0303, 0xC19D2424, 0xC1A998DB };
    const std::array<juce::uint32, 4> flatTargetBits { 0xC1CD92BE, 0xC1F28314, 0xC1D3E01E, 0xC199E266 };

    for (std::size_t k = 0; k < 4; ++k)
    {
        const auto& band = processor.meter.bands[k];
        // A Butterworth filter's gain at its cutoff is sqrt (0.5), about -3 dB, so this checks
        // where each edge lies without looking at coefficients.
        EXPECT_NEAR (magnitudeAt (band.lowerEdge, lower[k], 48000.0), std::sqrt (0.5), 1e-5) << k;
        EXPECT_NEAR (magnitudeAt (band.upperEdge, upper[k], 48000.0), std::sqrt (0.5), 1e-5) << k;
        EXPECT_EQ (band.lowerEdge.type, ButterworthCascade::Type::highPass);
        EXPECT_EQ (band.upperEdge.type, ButterworthCascade::Type::lowPass);
        EXPECT_NEAR (band.weight, weights[k], 1e-6f);
        EXPECT_EQ (bitsOf (Bands::targetDb[k]), targetBits[k]);
        EXPECT_EQ (bitsOf (Bands::targetFlatDb[k]), flatTargetBits[k]);
    }

    EXPECT_NEAR (magnitudeAt (processor.meter.inputLowPass, 120.0, 48000.0), std::sqrt (0.5), 1e-6);
}

TEST (AnalysisChain, PrepareResetsTheDeviationsButKeepsTheInputLevel)
{
    ZarvAudioProcessor processor;
    processor.prepareToPlay (48000.0, 512);
    feed (processor, makeBuffer (2, 24000, [] (int i, int)
                                 { return sine (i, 50.0, 48000.0, 0.5f); }),
          512);
    const auto level = processor.inputLevelDb.load();
    // Both readings must first have left the floor, or the checks after the second prepare would
    // prove nothing. The sine's level is about 20 * log10 (0.5 / sqrt (2)) = -9 dB, and its 50 Hz
    // lie inside band 1, which spans about 44.8 to 55.9 Hz.
    ASSERT_GT (level, -20.0f);
    ASSERT_GT (processor.bandDeviationDb[1].load(), -40.0f);

    processor.prepareToPlay (44100.0, 256);
    EXPECT_EQ (processor.inputLevelDb.load(), level);

    for (const auto& deviation : processor.bandDeviationDb)
        EXPECT_EQ (deviation.load(), -100.0f);
}

TEST (AnalysisChain, AfterReleaseBlocksAreIgnoredAndARepreparedChainMeasuresAsNew)
{
    // 30 Hz on the left falls in band 0 and 70 Hz on the right in band 2, so the comparison covers
    // bands with signal as well as bands nearly without.
    const auto signal = makeBuffer (2, 30000, [] (int i, int c)
                                    { return sine (i, 30.0 + 40.0 * c, 48000.0, 0.3f); });

    ZarvAudioProcessor fresh;
    fresh.prepareToPlay (48000.0, 512);
    feed (fresh, signal, 512);

    ZarvAudioProcessor reused;
    // Another rate and blocks longer than announced leave window sizes and filter states behind
    // that would spoil the later comparison if any survived.
    reused.prepareToPlay (96000.0, 64);
    feed (reused, signal, 700);
    reused.releaseResources();
    EXPECT_FALSE (reused.prepared);

    const auto published = deviations (reused);
    const auto level = reused.inputLevelDb.load();
    feed (reused, signal, 512);
    EXPECT_EQ (deviations (reused), published) << "unprepared: nothing changes";
    EXPECT_EQ (reused.inputLevelDb.load(), level);

    reused.prepareToPlay (48000.0, 512);
    feed (reused, signal, 512);
    EXPECT_EQ (deviations (reused), deviations (fresh));
    EXPECT_EQ (reused.inputLevelDb.load(), fresh.inputLevelDb.load());
}

TEST (AnalysisChain, SilenceFromTheStartReadsTheFloorMinusEachTarget)
{
    for (const auto flat : { false, true })
    {
        ZarvAudioProcessor processor;
        // Plain value 0 selects the flat targets and 1 the calibrated ones.
        setPlain (*processor.calibrationModeParam, flat ? 0.0f : 1.0f);
        processor.prepareToPlay (48000.0, 512);
        feed (processor, makeBuffer (2, 4800, [] (int, int)
                                     { return 0.0f; }),
              480);

        EXPECT_EQ (processor.inputLevelDb.load(), -100.0f);

        const auto expected = silenceDeviations (flat);
        for (std::size_t k = 0; k < 4; ++k)
            EXPECT_NEAR (processor.bandDeviationDb[k].load(), expected[k], 1e-4f) << "band " << k << " flat " << flat;
    }
}

TEST (AnalysisChain, UnusableSampleRatesLeaveItUnpreparedAtTheFloorAndPassingAudio)
{
    constexpr auto inf = std::numeric_limits<double>::infinity();
    // NaN fails every ordered comparison, so a check written only as "below minimum or above
    // maximum" would let it through. The two nextafter values are the closest doubles outside the
    // accepted range, and 2147483648 is one more than a 32-bit int can hold.
    const double unusable[] = { std::numeric_limits<double>::quiet_NaN(), inf, -inf, 0.0, -0.0, -48000.0, std::numeric_limits<double>::denorm_min(), 20.0, std::nextafter (ZarvAudioProcessor::minimumSampleRate, 0.0), std::nextafter (ZarvAudioProcessor::maximumSampleRate, inf), 2147483648.0, 1.0e300 };
    const auto signal = makeBuffer (2, 9600, [] (int i, int)
                                    { return sine (i, 50.0, 48000.0, 0.5f); });

    for (const auto rate : unusable)
    {
        // Measuring at first, so that the floor is something the bad rate had to bring about.
        ZarvAudioProcessor processor;
        processor.prepareToPlay (48000.0, 512);
        feed (processor, signal, 512);
        ASSERT_GT (processor.inputLevelDb.load(), -20.0f);

        processor.prepareToPlay (rate, 512);
        EXPECT_FALSE (processor.prepared) << rate;
        EXPECT_EQ (processor.inputLevelDb.load(), -100.0f) << rate;
        // The extra parentheses keep the preprocessor from splitting the macro's arguments at the
        // commas inside the braces.
        EXPECT_EQ (deviations (processor), (std::array<float, 4> { -100.0f, -100.0f, -100.0f, -100.0f })) << rate;

        // processBlock works in place, so it gets a copy and the original stays for the bitwise
        // comparison.
        auto block = signal;
        juce::MidiBuffer midi;
        processor.processBlock (block, midi);
        EXPECT_EQ (processor.inputLevelDb.load(), -100.0f) << rate;

        for (int c = 0; c < 2; ++c)
            EXPECT_EQ (std::memcmp (block.getReadPointer (c), signal.getReadPointer (c), sizeof (float) * 9600), 0) << rate;

        // A usable rate afterwards measures as a fresh processor would.
        ZarvAudioProcessor fresh;
        fresh.prepareToPlay (44100.0, 512);
        feed (fresh, signal, 512);
        processor.prepareToPlay (44100.0, 512);
        feed (processor, signal, 512);
        EXPECT_EQ (deviations (processor), deviations (fresh)) << rate;
    }

    // The limits themselves are usable. The sine is generated at the rate under test, so it stays
    // at 50 Hz at both ends.
    for (const auto rate : { ZarvAudioProcessor::minimumSampleRate, ZarvAudioProcessor::maximumSampleRate })
    {
        ZarvAudioProcessor processor;
        processor.prepareToPlay (rate, 512);
        EXPECT_TRUE (processor.prepared) << rate;
        feed (processor, makeBuffer (1, 100000, [rate] (int i, int)
                                     { return sine (i, 50.0, rate, 0.5f); }),
              4096);
        EXPECT_TRUE (std::isfinite (processor.inputLevelDb.load()) && processor.inputLevelDb.load() > -20.0f) << rate;

        for (const auto deviation : deviations (processor))
            EXPECT_TRUE (std::isfinite (deviation)) << rate;
    }
}

TEST (AnalysisChain, AnAbsurdAnnouncedBlockSizeDoesNotDecideTheMemoryTaken)
{
    const auto signal = makeBuffer (2, 150000, [] (int i, int c)
                                    { return sine (i, 30.0 + 40.0 * c, 48000.0, 0.3f); });

    ZarvAudioProcessor modest;
    modest.prepareToPlay (48000.0, 512);
    feed (modest, signal, 150000);

    ZarvAudioProcessor absurd;
    // Taken literally, this size would ask for about 8 GiB of floats for one channel.
    absurd.prepareToPlay (48000.0, std::numeric_limits<int>::max());
    EXPECT_EQ (absurd.meter.analysisBuffer.getNumSamples(), ZarvAudioProcessor::maximumAnalysisBufferSamples);

    // A block longer than the buffer is analysed in chunks, with the same result.
    feed (absurd, signal, 150000);
    EXPECT_EQ (deviations (absurd), deviations (modest));
    EXPECT_EQ (absurd.inputLevelDb.load(), modest.inputLevelDb.load());
}
