#include "measurement/TruePeakMeter.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>

namespace
{
/** Tap j of the interpolator for an oversampling factor: a sinc whose zeros fall on the
    original samples, under a Hann window over the whole length. */
double interpolatorTap (int j, int factor) noexcept
{
    const auto length = 12 * factor + 1;
    const auto offset = (double) (j - (length - 1) / 2) / factor;
    const auto sinc = offset == 0.0 ? 1.0 : std::sin (juce::MathConstants<double>::pi * offset) / (juce::MathConstants<double>::pi * offset);
    const auto window = 0.5 * (1.0 - std::cos (juce::MathConstants<double>::twoPi * j / (length - 1)));
    return sinc * window;
}
} // namespace

TruePeakMeter::TruePeakMeter (double sampleRate, int numChannels)
    : buffers ((size_t) juce::jmax (0, numChannels), std::vector<float> ((size_t) (history + chunkSamples), 0.0f))
{
    const auto factor = oversamplingFor (sampleRate);
    numPhases = factor - 1;

    // Phase p's tap i weighs the sample i steps back: tap p + i * factor of the whole filter.
    for (int phase = 1; phase < factor; ++phase)
        for (int tap = 0; tap < TruePeakKernels::tapsPerPhase; ++tap)
            coefficients.push_back ((float) interpolatorTap (phase + tap * factor, factor));

    setKernel (fastestSupported());
}

bool TruePeakMeter::isSupported (Kernel k) noexcept
{
    switch (k)
    {
        case Kernel::portable:
            return true;
        case Kernel::avx2:
#if GRUNDVIK_X86_KERNELS
            return CpuFeatures::hasAvx2AndFma();
#else
            return false;
#endif
    }

    return false;
}

TruePeakMeter::Kernel TruePeakMeter::fastestSupported() noexcept
{
    return isSupported (Kernel::avx2) ? Kernel::avx2 : Kernel::portable;
}

const char* TruePeakMeter::getName (Kernel k) noexcept
{
    return k == Kernel::avx2 ? "avx2" : "portable";
}

bool TruePeakMeter::setKernel (Kernel k) noexcept
{
    if (! isSupported (k))
        return false;

#if GRUNDVIK_X86_KERNELS
    kernel = k == Kernel::avx2 ? TruePeakKernels::findPeakAvx2 : TruePeakKernels::findPeakPortable;
#else
    kernel = TruePeakKernels::findPeakPortable;
#endif
    return true;
}

int TruePeakMeter::oversamplingFor (double sampleRate) noexcept
{
    if (sampleRate < 96000.0)
        return 4;

    return sampleRate < 192000.0 ? 2 : 1;
}

float TruePeakMeter::runKernel (const float* input, int numSamples, float current) const noexcept
{
    // At 192 kHz and above the samples are the peak.
    if (numPhases == 0)
        return juce::jmax (current, samplePeak);

    return kernel (input, numSamples, coefficients.data(), numPhases, current);
}

void TruePeakMeter::process (const float* const* channels, int numSamples)
{
    for (size_t channel = 0; channel < buffers.size(); ++channel)
    {
        auto& buffer = buffers[channel];
        const auto range = juce::FloatVectorOperations::findMinAndMax (channels[channel], numSamples);
        samplePeak = juce::jmax (samplePeak, -range.getStart(), range.getEnd());

        for (int done = 0; done < numSamples;)
        {
            const auto n = juce::jmin (chunkSamples, numSamples - done);
            std::copy (channels[channel] + done, channels[channel] + done + n, buffer.begin() + history);
            peak = runKernel (buffer.data() + history, n, peak);
            std::copy (buffer.begin() + n, buffer.begin() + n + history, buffer.begin());
            done += n;
        }
    }
}

float TruePeakMeter::getPeak() const
{
    // The values between the last samples and the silence after them need the taps that
    // reach past the end: run each channel's history into zeros.
    auto result = peak;

    if (numPhases > 0)
    {
        std::vector<float> tail ((size_t) (2 * history), 0.0f);

        for (const auto& buffer : buffers)
        {
            std::copy (buffer.begin(), buffer.begin() + history, tail.begin());
            result = runKernel (tail.data() + history, history, result);
        }
    }

    return result;
}
