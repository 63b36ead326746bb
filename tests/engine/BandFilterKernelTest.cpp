// The fast band-filter kernels against the reference at the filter bank itself, with nothing
// of the framework but its DSP: engine_tests runs it, and so does band_filter_tests, which cross
// builds make with the framework's DSP alone to prove the kernels on the target under emulation
// (FastPathTest makes the same comparison through the whole processor). The chain is the
// analysis chain's: an 8th-order low-pass at 120 Hz and the four bands' 12th-order edges, fed
// the processor's kinds of signals in its chunks, with denormals flushed as in processBlock.

#include "TestSignals.h"
#include "engine/BandFilterBank.h"
#include "engine/Bands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

using namespace engine_test;

namespace
{
using Kernel = BandFilterBank::Kernel;

/** The chunk the processor hands the filter bank at most. */
constexpr int maxChunkSamples = 8192;

/** The analysis signal, the channels already mixed, scaled by a gain. */
std::vector<float> makeAnalysisSignal (TestSignal signal, double sampleRate, float gain)
{
    auto samples = mixedDown (makeTestSignal (signal, sampleRate));

    for (auto& sample : samples)
        sample *= gain;

    return samples;
}

/** The low-pass and the bands, designed and sized for a rate. */
struct Chain
{
    explicit Chain (double sampleRate)
    {
        lowPass.prepare (8, ButterworthCascade::Type::lowPass);
        lowPass.setFrequency (sampleRate, 120.0f);
        lowPass.reset();

        for (std::size_t k = 0; k < bands.size(); ++k)
        {
            auto& band = bands[k];
            band.lowerEdge.prepare (12, ButterworthCascade::Type::highPass);
            band.lowerEdge.setFrequency (sampleRate, Bands::lowerEdgeHz[k]);
            band.upperEdge.prepare (12, ButterworthCascade::Type::lowPass);
            band.upperEdge.setFrequency (sampleRate, Bands::upperEdgeHz[k]);
            band.lowerEdge.reset();
            band.upperEdge.reset();
            band.weight = std::pow (10.0f, Bands::weightExponent[k]);
            band.window.configure (std::max (1, static_cast<int> (std::lround (Bands::windowSeconds[k] * sampleRate))));
        }
    }

    ButterworthCascade lowPass;
    std::array<AnalysisBand, Bands::count> bands;
};

/** Every window's running sum after each host block, then every window's whole ring. */
std::vector<double> analyse (Kernel kernel, const std::vector<float>& input, double sampleRate, int blockSize)
{
    Chain chain (sampleRate);
    BandFilterBank bank;
    EXPECT_TRUE (bank.setKernel (kernel));
    bank.prepare (chain.lowPass, chain.bands, maxChunkSamples);
    EXPECT_EQ (bank.getKernel(), kernel);

    const juce::ScopedNoDenormals noDenormals;
    std::vector<double> trace;
    const auto total = static_cast<int> (input.size());

    for (int start = 0; start < total; start += blockSize)
    {
        const auto blockEnd = std::min (total, start + blockSize);

        for (int chunk = start; chunk < blockEnd; chunk += maxChunkSamples)
            bank.process (chain.lowPass, chain.bands, input.data() + chunk, std::min (maxChunkSamples, blockEnd - chunk));

        for (const auto& band : chain.bands)
            trace.push_back (band.window.runningSum);
    }

    for (const auto& band : chain.bands)
    {
        trace.insert (trace.end(), band.window.prefixSums.begin(), band.window.prefixSums.end());
        trace.push_back (static_cast<double> (band.window.filled));
        trace.push_back (static_cast<double> (band.window.writeIndex));
    }

    return trace;
}

class BandFilterKernelTest : public testing::TestWithParam<SignalRateBlock>
{
};
} // namespace

TEST_P (BandFilterKernelTest, MatchesTheReferenceBitForBit)
{
    const auto [signal, sampleRate, blockSize] = GetParam();

    // The input gain walks through its range with the cases, so each gain meets every signal.
    const float gains[] { 0.31622776f, 1.0f, 1.9952623f };
    const auto gain = gains[(static_cast<int> (signal) + blockSize) % 3];
    const auto input = makeAnalysisSignal (signal, sampleRate, gain);
    const auto reference = analyse (Kernel::reference, input, sampleRate, blockSize);

    for (const auto kernel : fastKernels)
    {
        if (! BandFilterBank::isSupported (kernel))
            continue;

        SCOPED_TRACE (BandFilterBank::getName (kernel));
        const auto trace = analyse (kernel, input, sampleRate, blockSize);
        ASSERT_EQ (trace.size(), reference.size());

        std::size_t firstDifference = 0;

        while (firstDifference < trace.size() && std::memcmp (&trace[firstDifference], &reference[firstDifference], sizeof (double)) == 0)
            ++firstDifference;

        EXPECT_EQ (firstDifference, trace.size()) << "the sums differ first at " << firstDifference;
    }
}

INSTANTIATE_TEST_SUITE_P (AnalysisChain,
                          BandFilterKernelTest,
                          testing::Combine (testing::ValuesIn (allTestSignals),
                                            testing::ValuesIn (kernelTestRates),
                                            testing::ValuesIn (kernelTestBlockSizes)),
                          [] (const testing::TestParamInfo<SignalRateBlock>& info)
                          { return nameOf (info.param); });

TEST (BandFilterKernelTest, TheArchitecturesOwnKernelIsThere)
{
    // Every processor of an architecture has its baseline kernel: a build that lost it (the
    // file compiled empty, the check wrong) would quietly compare the portable kernel alone.
#if GRUNDVIK_X86_KERNELS
    EXPECT_TRUE (BandFilterBank::isSupported (Kernel::sse2));
#endif
#if GRUNDVIK_NEON_KERNELS
    EXPECT_EQ (BandFilterBank::fastestSupported(), Kernel::neon);
#endif
    EXPECT_TRUE (BandFilterBank::isSupported (Kernel::scalar));
}
