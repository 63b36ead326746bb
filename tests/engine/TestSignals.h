#pragma once

// Signals for the engine's tests, with nothing of the framework but its audio buffers, so that
// the band filters' kernel test can use them where it is built alone (tests/engine/kernels).

#include "engine/BandFilterBank.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

namespace engine_test
{
/** Fills every channel of a stereo or mono buffer from a generator of (sample index, channel). */
inline juce::AudioBuffer<float> makeBuffer (int channels, int samples, const std::function<float (int, int)>& generator)
{
    juce::AudioBuffer<float> buffer (channels, samples);

    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < samples; ++i)
            buffer.setSample (c, i, generator (i, c));

    return buffer;
}

inline float sine (int index, double frequency, double sampleRate, float amplitude)
{
    return amplitude * static_cast<float> (std::sin (juce::MathConstants<double>::twoPi * frequency * index / sampleRate));
}

//==============================================================================
/** The signals on which the fast band-filter kernels must give the reference's bits: each one
    reaches a corner of the arithmetic (random values, lone clicks, a decay into the float floor,
    zeros, denormals, full scale). */
enum class TestSignal
{
    noise,
    impulses,
    burst50Hz,
    silence,
    denormal,
    fullScaleSquare
};

/** Every TestSignal, for parameterised tests. */
constexpr TestSignal allTestSignals[] { TestSignal::noise, TestSignal::impulses, TestSignal::burst50Hz, TestSignal::silence, TestSignal::denormal, TestSignal::fullScaleSquare };

inline const char* nameOf (TestSignal signal)
{
    switch (signal)
    {
        case TestSignal::noise:
            return "noise";
        case TestSignal::impulses:
            return "impulses";
        case TestSignal::burst50Hz:
            return "burst50Hz";
        case TestSignal::silence:
            return "silence";
        case TestSignal::denormal:
            return "denormal";
        case TestSignal::fullScaleSquare:
            return "fullScaleSquare";
    }

    return "";
}

/** 0.3 s of a signal in stereo: long enough to fill the filters' pipelines and wrap the short
    windows, short enough to run every combination of kernel, rate and block size. */
inline juce::AudioBuffer<float> makeTestSignal (TestSignal signal, double sampleRate)
{
    const auto numSamples = static_cast<int> (0.3 * sampleRate);
    juce::Random random (4711);

    switch (signal)
    {
        case TestSignal::noise:
            return makeBuffer (2, numSamples, [&] (int, int)
                               { return 2.0f * random.nextFloat() - 1.0f; });

        case TestSignal::impulses:
            // Clicks of both signs on one channel, so the mix is half scale.
            return makeBuffer (2, numSamples, [] (int i, int c)
                               { return c == 0 && i % 997 == 3 ? (i % 2 == 0 ? 1.0f : -1.0f) : 0.0f; });

        case TestSignal::burst50Hz:
            // 0.1 s at 50 Hz, then a decaying tail that runs down towards the float floor.
            return makeBuffer (2, numSamples, [sampleRate] (int i, int)
                               {
                                   const auto seconds = i / sampleRate;
                                   const auto envelope = seconds < 0.1 ? 1.0 : std::exp (-(seconds - 0.1) / 0.004);
                                   return static_cast<float> (envelope) * sine (i, 50.0, sampleRate, 0.9f); });

        case TestSignal::silence:
            return makeBuffer (2, numSamples, [] (int, int)
                               { return 0.0f; });

        case TestSignal::denormal:
            return makeBuffer (2, numSamples, [&] (int, int)
                               { return (2.0f * random.nextFloat() - 1.0f) * 1.0e-39f; });

        case TestSignal::fullScaleSquare:
            return makeBuffer (2, numSamples, [sampleRate] (int i, int c)
                               { return std::fmod (i / sampleRate * (c == 0 ? 45.0 : 61.0), 1.0) < 0.5 ? 1.0f : -1.0f; });
    }

    return {};
}

/** The channels averaged as the processor averages them: the signal its filters see. */
inline std::vector<float> mixedDown (const juce::AudioBuffer<float>& buffer)
{
    std::vector<float> mono (static_cast<std::size_t> (buffer.getNumSamples()));
    const auto inverseChannelCount = 1.0f / static_cast<float> (buffer.getNumChannels());

    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        auto sum = 0.0f;

        for (int c = 0; c < buffer.getNumChannels(); ++c)
            sum += buffer.getSample (c, i);

        mono[static_cast<std::size_t> (i)] = sum * inverseChannelCount;
    }

    return mono;
}

//==============================================================================
/** Every kernel that must match the reference, where the machine can run it. */
constexpr BandFilterBank::Kernel fastKernels[] { BandFilterBank::Kernel::scalar, BandFilterBank::Kernel::sse2, BandFilterBank::Kernel::avx2, BandFilterBank::Kernel::avx512, BandFilterBank::Kernel::neon };

/** The sample rates and host block sizes the kernels are compared at: the common rates, and
    blocks from one sample through the processor's 8192-sample chunks to longer ones it cuts. */
constexpr double kernelTestRates[] { 44100.0, 48000.0, 96000.0 };
constexpr int kernelTestBlockSizes[] { 1, 37, 512, 8192, 20000 };

/** A comparison case: signal, sample rate, host block size. */
using SignalRateBlock = std::tuple<TestSignal, double, int>;

/** The case's name in the test's name, e.g. "noise_48000Hz_block512". */
inline std::string nameOf (const SignalRateBlock& signalRateBlock)
{
    const auto& [signal, sampleRate, blockSize] = signalRateBlock;
    return std::string (nameOf (signal)) + "_" + std::to_string (static_cast<int> (sampleRate)) + "Hz_block" + std::to_string (blockSize);
}
} // namespace engine_test
