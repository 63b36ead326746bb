// The fast band-filter kernels against the reference at the filter bank itself, with nothing
// of the framework but its DSP: engine_tests runs it, and so does band_filter_tests, which cross
// builds make with the framework's DSP alone to prove the kernels on the target under emulation
// (FastPathTest makes the same comparison through the whole processor). The chain is the
// analysis chain's: an 8th-order low-pass at 120 Hz and the four bands' 12th-order edges, fed
// the processor's kinds of signals in its chunks, with denormals flushed as in processBlock.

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

namespace
{
using Kernel = BandFilterBank::Kernel;

constexpr Kernel fastKernels[] { Kernel::scalar, Kernel::sse2, Kernel::avx2, Kernel::avx512, Kernel::neon };

/** The chunk the processor hands the filter bank at most. */
constexpr int maxChunkSamples = 8192;

enum class Signal
{
    noise,
    impulses,
    burst50Hz,
    silence,
    denormal,
    fullScaleSquare
};

const char* nameOf (Signal signal)
{
    switch (signal)
    {
        case Signal::noise:
            return "noise";
        case Signal::impulses:
            return "impulses";
        case Signal::burst50Hz:
            return "burst50Hz";
        case Signal::silence:
            return "silence";
        case Signal::denormal:
            return "denormal";
        case Signal::fullScaleSquare:
            return "fullScaleSquare";
    }

    return "";
}

/** 0.3 s of the analysis signal (the channels already mixed), scaled by a gain. */
std::vector<float> makeSignal (Signal signal, double sampleRate, float gain)
{
    std::vector<float> samples (static_cast<std::size_t> (0.3 * sampleRate));
    juce::Random random (4711);

    for (std::size_t n = 0; n < samples.size(); ++n)
    {
        const auto i = static_cast<int> (n);
        const auto seconds = i / sampleRate;
        float x = 0.0f;

        switch (signal)
        {
            case Signal::noise:
                x = 2.0f * random.nextFloat() - 1.0f;
                break;
            case Signal::impulses:
                x = i % 997 == 3 ? (i % 2 == 0 ? 0.5f : -0.5f) : 0.0f;
                break;
            case Signal::burst50Hz:
                // 0.1 s at 50 Hz, then a tail decaying towards the float floor.
                x = static_cast<float> ((seconds < 0.1 ? 1.0 : std::exp (-(seconds - 0.1) / 0.004)) * 0.9 * std::sin (juce::MathConstants<double>::twoPi * 50.0 * seconds));
                break;
            case Signal::silence:
                break;
            case Signal::denormal:
                x = (2.0f * random.nextFloat() - 1.0f) * 1.0e-39f;
                break;
            case Signal::fullScaleSquare:
                x = std::fmod (seconds * 45.0, 1.0) < 0.5 ? 1.0f : -1.0f;
                break;
        }

        samples[n] = x * gain;
    }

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

using SignalRateBlock = std::tuple<Signal, double, int>;

class BandFilterKernelTest : public testing::TestWithParam<SignalRateBlock>
{
};

std::string describe (const testing::TestParamInfo<SignalRateBlock>& info)
{
    return std::string (nameOf (std::get<0> (info.param))) + "_" + std::to_string (static_cast<int> (std::get<1> (info.param)))
           + "Hz_block" + std::to_string (std::get<2> (info.param));
}
} // namespace

TEST_P (BandFilterKernelTest, MatchesTheReferenceBitForBit)
{
    const auto [signal, sampleRate, blockSize] = GetParam();

    // The input gain walks through its range with the cases, so each gain meets every signal.
    const float gains[] { 0.31622776f, 1.0f, 1.9952623f };
    const auto gain = gains[(static_cast<int> (signal) + blockSize) % 3];
    const auto input = makeSignal (signal, sampleRate, gain);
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
                          testing::Combine (testing::Values (Signal::noise, Signal::impulses, Signal::burst50Hz, Signal::silence, Signal::denormal, Signal::fullScaleSquare),
                                            testing::Values (44100.0, 48000.0, 96000.0),
                                            testing::Values (1, 37, 512, 8192, 20000)),
                          describe);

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
