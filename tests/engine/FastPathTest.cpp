// The fast band-filter kernels against the reference path: every published value and every
// window sum must match bit for bit, for every kernel this machine can run.

#include "EngineTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>
#include <tuple>
#include <vector>

using namespace engine_test;

namespace
{
using Kernel = BandFilterBank::Kernel;

struct Settings
{
    int calibration = 1;
    int reaction = 1;
    float gainDb = 0.0f;
};

/** Everything the analysis leaves behind: the published values after every block, and
    the complete contents of every window. */
struct Trace
{
    std::vector<float> published;
    std::vector<double> windowSums;
    std::vector<long long> windowPositions;
};

void appendWindow (Trace& trace, const SlidingMeanSquare& window)
{
    trace.windowSums.insert (trace.windowSums.end(), window.prefixSums.begin(), window.prefixSums.end());
    trace.windowSums.push_back (window.runningSum);
    trace.windowPositions.push_back (window.filled);
    trace.windowPositions.push_back (static_cast<long long> (window.writeIndex));
}

void appendState (Trace& trace, const ZarvAudioProcessor& processor)
{
    for (const auto& band : processor.meter.bands)
        appendWindow (trace, band.window);

    appendWindow (trace, processor.meter.inputWindow);
}

void feedAndRecord (ZarvAudioProcessor& processor, Trace& trace, const juce::AudioBuffer<float>& signal, int blockSize)
{
    feed (processor, signal, blockSize, [&]
          {
              trace.published.push_back (processor.inputLevelDb.load());

              for (const auto deviation : deviations (processor))
                  trace.published.push_back (deviation); });
}

/** A processor running the given kernel. The host announces 512-sample blocks whatever it
    then sends, so that long blocks are cut into chunks of 8192. */
void prepare (ZarvAudioProcessor& processor, Kernel kernel, double sampleRate, Settings settings)
{
    ASSERT_TRUE (processor.meter.filterBank.setKernel (kernel));
    setPlain (*processor.calibrationModeParam, static_cast<float> (settings.calibration));
    setPlain (*processor.reactionPositionParam, static_cast<float> (settings.reaction));
    setPlain (*processor.inputGainParam, settings.gainDb);
    processor.prepareToPlay (sampleRate, 512);
    ASSERT_EQ (processor.meter.filterBank.getKernel(), kernel);
}

Trace analyse (Kernel kernel, const juce::AudioBuffer<float>& signal, double sampleRate, int blockSize, Settings settings)
{
    ZarvAudioProcessor processor;
    Trace trace;
    prepare (processor, kernel, sampleRate, settings);
    feedAndRecord (processor, trace, signal, blockSize);
    appendState (trace, processor);
    return trace;
}

template <typename T>
bool sameBits (const std::vector<T>& a, const std::vector<T>& b)
{
    return a.size() == b.size() && std::memcmp (a.data(), b.data(), a.size() * sizeof (T)) == 0;
}

/** Index of the first differing element, for the failure message. */
template <typename T>
std::size_t firstDifference (const std::vector<T>& a, const std::vector<T>& b)
{
    std::size_t i = 0;

    while (i < a.size() && i < b.size() && std::memcmp (&a[i], &b[i], sizeof (T)) == 0)
        ++i;

    return i;
}

void expectSameBits (const Trace& fast, const Trace& reference)
{
    EXPECT_TRUE (sameBits (fast.published, reference.published))
        << "published values differ first at " << firstDifference (fast.published, reference.published);
    EXPECT_TRUE (sameBits (fast.windowSums, reference.windowSums))
        << "window sums differ first at " << firstDifference (fast.windowSums, reference.windowSums);
    EXPECT_EQ (fast.windowPositions, reference.windowPositions);
}

/** Runs the reference once and every kernel this machine has on the same input. */
void expectEveryKernelMatchesTheReference (TestSignal signal, double sampleRate, int blockSize, Settings settings)
{
    const auto input = makeTestSignal (signal, sampleRate);
    const auto reference = analyse (Kernel::reference, input, sampleRate, blockSize, settings);

    for (const auto kernel : fastKernels)
    {
        if (! BandFilterBank::isSupported (kernel))
            continue;

        SCOPED_TRACE (BandFilterBank::getName (kernel));
        expectSameBits (analyse (kernel, input, sampleRate, blockSize, settings), reference);
    }
}

//==============================================================================
class EveryKernelMatchesTheReference : public testing::TestWithParam<SignalRateBlock>
{
};

class EverySettingMatchesTheReference : public testing::TestWithParam<std::tuple<int, int, TestSignal, int>>
{
};
} // namespace

TEST_P (EveryKernelMatchesTheReference, BitForBit)
{
    const auto [signal, sampleRate, blockSize] = GetParam();
    expectEveryKernelMatchesTheReference (signal, sampleRate, blockSize, {});
}

INSTANTIATE_TEST_SUITE_P (FastPath,
                          EveryKernelMatchesTheReference,
                          testing::Combine (testing::ValuesIn (allTestSignals),
                                            testing::ValuesIn (kernelTestRates),
                                            testing::ValuesIn (kernelTestBlockSizes)),
                          [] (const testing::TestParamInfo<SignalRateBlock>& info)
                          { return nameOf (info.param); });

TEST_P (EverySettingMatchesTheReference, BitForBit)
{
    const auto [calibration, reaction, signal, blockSize] = GetParam();

    // The input gain walks through its range with the settings, so each gain meets a few.
    const float gainsDb[] { -10.0f, 0.0f, 6.0f };
    const Settings settings { calibration, reaction, gainsDb[(calibration + reaction) % 3] };

    expectEveryKernelMatchesTheReference (signal, 48000.0, blockSize, settings);
}

INSTANTIATE_TEST_SUITE_P (FastPath,
                          EverySettingMatchesTheReference,
                          testing::Combine (testing::Values (0, 1, 2),
                                            testing::Values (0, 1, 2),
                                            testing::Values (TestSignal::noise, TestSignal::burst50Hz),
                                            testing::Values (37, 20000)));

TEST (FastPath, ReleaseAndPrepareClearTheFiltersLikeTheReference)
{
    // A loud burst leaves energy in every filter; after releaseResources and a new
    // prepareToPlay (first at another rate, then back) both paths must start from silence
    // again and then agree on the next signal.
    const auto burst = makeTestSignal (TestSignal::burst50Hz, 48000.0);
    const auto noise = makeTestSignal (TestSignal::noise, 48000.0);

    const auto run = [&] (Kernel kernel)
    {
        ZarvAudioProcessor processor;
        Trace trace;
        prepare (processor, kernel, 48000.0, {});
        feedAndRecord (processor, trace, burst, 512);

        processor.releaseResources();
        processor.prepareToPlay (44100.0, 512);
        feedAndRecord (processor, trace, makeTestSignal (TestSignal::impulses, 44100.0), 333);

        processor.releaseResources();
        processor.prepareToPlay (48000.0, 512);
        feedAndRecord (processor, trace, noise, 512);
        appendState (trace, processor);
        return trace;
    };

    const auto fresh = [&] (Kernel kernel)
    {
        ZarvAudioProcessor processor;
        Trace trace;
        prepare (processor, kernel, 48000.0, {});
        feedAndRecord (processor, trace, noise, 512);
        appendState (trace, processor);
        return trace;
    };

    const auto reference = run (Kernel::reference);
    const auto freshReference = fresh (Kernel::reference);

    for (const auto kernel : fastKernels)
    {
        if (! BandFilterBank::isSupported (kernel))
            continue;

        SCOPED_TRACE (BandFilterBank::getName (kernel));
        const auto trace = run (kernel);
        expectSameBits (trace, reference);

        // What the noise left in the windows equals a fresh processor's: nothing of the
        // earlier signals survived in the fast filters' states.
        const auto freshTrace = fresh (kernel);
        EXPECT_TRUE (sameBits (trace.windowSums, freshTrace.windowSums));
        EXPECT_TRUE (sameBits (freshTrace.windowSums, freshReference.windowSums));
    }
}

TEST (FastPath, KernelChoice)
{
    // The reference and the portable kernel run anywhere, and by default the fastest
    // supported kernel is installed at prepareToPlay.
    EXPECT_TRUE (BandFilterBank::isSupported (Kernel::reference));
    EXPECT_TRUE (BandFilterBank::isSupported (Kernel::scalar));
    EXPECT_TRUE (BandFilterBank::isSupported (BandFilterBank::fastestSupported()));

    {
        ZarvAudioProcessor processor;
        processor.prepareToPlay (48000.0, 512);
        EXPECT_EQ (processor.meter.filterBank.getKernel(), BandFilterBank::fastestSupported());
    }

    // A kernel the processor lacks is refused and leaves the previous choice in force.
    for (const auto kernel : fastKernels)
    {
        ZarvAudioProcessor processor;
        ASSERT_TRUE (processor.meter.filterBank.setKernel (Kernel::scalar));
        EXPECT_EQ (processor.meter.filterBank.setKernel (kernel), BandFilterBank::isSupported (kernel));
        processor.prepareToPlay (48000.0, 512);
        EXPECT_EQ (processor.meter.filterBank.getKernel(), BandFilterBank::isSupported (kernel) ? kernel : Kernel::scalar);
    }
}

TEST (FastPath, ACascadeOfAnotherShapeFallsBackToTheReference)
{
    // The fast kernels are laid out for the analysis chain's 4 + 4 x (6 + 6) sections; any
    // other chain must still be filtered, by the reference.
    ZarvAudioProcessor processor;
    ASSERT_TRUE (processor.meter.filterBank.setKernel (Kernel::scalar));
    processor.prepareToPlay (48000.0, 512);

    ButterworthCascade shorterLowPass;
    shorterLowPass.prepare (4, ButterworthCascade::Type::lowPass);
    shorterLowPass.setFrequency (48000.0, 120.0f);
    shorterLowPass.reset();

    BandFilterBank bank;
    ASSERT_TRUE (bank.setKernel (Kernel::scalar));
    bank.prepare (shorterLowPass, processor.meter.bands, 512);
    EXPECT_EQ (bank.getKernel(), Kernel::reference);
}

TEST (SlidingMeanSquareBulkPush, EqualsPushingTheSquaresOneByOne)
{
    // Across the ring's wrap, past the capacity and from a part-filled window.
    std::vector<float> samples (40);

    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = 0.3f * static_cast<float> (i % 7) - 1.0e-3f * static_cast<float> (i);

    const auto startWindow = []
    {
        SlidingMeanSquare window;
        window.configure (11);

        for (int i = 0; i < 4; ++i)
            window.push (0.5 * i);

        return window;
    };

    const auto expectSame = [] (const SlidingMeanSquare& bulk, const SlidingMeanSquare& single)
    {
        EXPECT_TRUE (sameBits (bulk.prefixSums, single.prefixSums));
        EXPECT_EQ (bulk.runningSum, single.runningSum);
        EXPECT_EQ (bulk.filled, single.filled);
        EXPECT_EQ (bulk.writeIndex, single.writeIndex);
    };

    for (const auto count : { 0, 1, 5, 11, 40 })
    {
        SCOPED_TRACE (count);
        auto single = startWindow();

        for (int i = 0; i < count; ++i)
        {
            const auto wide = static_cast<double> (samples[static_cast<std::size_t> (i)]);
            single.push (wide * wide);
        }

        auto fromSamples = startWindow();
        fromSamples.pushSquaredSamples (samples.data(), count);
        expectSame (fromSamples, single);

        // Running sums continued by a caller, interleaved with another band's at stride 2.
        auto fromSums = startWindow();
        std::vector<double> sums (2 * samples.size(), -1.0);
        auto sum = fromSums.runningSum;

        for (int i = 0; i < count; ++i)
        {
            const auto wide = static_cast<double> (samples[static_cast<std::size_t> (i)]);
            sum += wide * wide;
            sums[static_cast<std::size_t> (2 * i)] = sum;
        }

        fromSums.pushRunningSums (sums.data(), count, 2);
        expectSame (fromSums, single);
    }

    SlidingMeanSquare unconfigured;
    const double sums[] { 1.0, 2.0 };
    unconfigured.pushSquaredSamples (samples.data(), 5);
    unconfigured.pushRunningSums (sums, 2, 1);
    EXPECT_EQ (unconfigured.filled, 0);
    EXPECT_EQ (unconfigured.runningSum, 0.0);
}

TEST (FastPath, TheInputWindowHoldsTheSquaresOfTheMixedSanitisedSamples)
{
    // The mix has loops of its own for one and two channels; all must add the channels in
    // order in single precision, scale by 1/C and the gain, and clean out non-finite and
    // extreme samples before squaring in double precision.
    const float specials[] { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), -3.0e6f, 2.0e6f, 1.0e-39f, -0.0f };

    for (const auto numChannels : { 1, 2, 3 })
    {
        SCOPED_TRACE (numChannels);
        juce::Random random (99);
        const auto signal = makeBuffer (numChannels, 3000, [&] (int i, int c)
                                        { return i % 101 == c ? specials[(i / 101 + c) % 6] : 3.0f * random.nextFloat() - 1.5f; });

        ZarvAudioProcessor processor;
        setPlain (*processor.inputGainParam, 3.0f);
        processor.prepareToPlay (48000.0, 512);
        feed (processor, signal, 700);

        const auto gain = std::pow (10.0f, processor.inputGainParam->get() / 20.0f);
        const auto inverse = 1.0f / static_cast<float> (numChannels);
        SlidingMeanSquare expected;
        expected.configure (processor.meter.inputWindow.capacity);

        {
            // Denormals are flushed while the processor measures, so here too.
            const juce::ScopedNoDenormals noDenormals;

            for (int i = 0; i < signal.getNumSamples(); ++i)
            {
                float x;

                if (numChannels == 1)
                {
                    x = signal.getSample (0, i) * gain;
                }
                else
                {
                    auto sum = 0.0f;

                    for (int c = 0; c < numChannels; ++c)
                        sum += signal.getSample (c, i);

                    x = sum * inverse * gain;
                }

                x = std::isfinite (x) ? std::clamp (x, -1.0e6f, 1.0e6f) : 0.0f;
                const auto wide = static_cast<double> (x);
                expected.push (wide * wide);
            }
        }

        EXPECT_TRUE (sameBits (processor.meter.inputWindow.prefixSums, expected.prefixSums));
        EXPECT_EQ (processor.meter.inputWindow.runningSum, expected.runningSum);
        EXPECT_EQ (processor.meter.inputWindow.filled, expected.filled);
    }
}
