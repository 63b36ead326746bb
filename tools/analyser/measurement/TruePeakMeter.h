#pragma once

#include "measurement/TruePeakKernels.h"

#include <vector>

/** The true peak of a signal (ITU-R BS.1770-4, Annex 2): the largest magnitude of the signal
    oversampled to at least 176.4 kHz, which catches the peaks a converter produces between
    samples. Below 96 kHz the signal is oversampled four times, below 192 kHz twice, and above
    that the samples themselves are the peak.

    The interpolator is a polyphase windowed-sinc filter of 12 taps per phase (49 taps for 4x),
    odd in length and centred on a tap, so its first phase reproduces the samples exactly and
    only the phases between samples are computed. The inner loop runs in the widest kernel the
    processor supports, chosen at run time like the band filters' kernels.
*/
class TruePeakMeter final
{
public:
    /** The ways of running the interpolator. */
    enum class Kernel
    {
        /** Portable C++ vectors (SSE2 on x86-64). */
        portable,
        /** 256-bit vectors with fused multiply-adds. */
        avx2
    };

    /** A meter for this sample rate and channel count, with the fastest kernel available. */
    TruePeakMeter (double sampleRate, int numChannels);

    /** True if this build and this processor can run the kernel. */
    static bool isSupported (Kernel kernel) noexcept;

    /** The fastest kernel this build and this processor can run. */
    static Kernel fastestSupported() noexcept;

    /** A short lower-case name, e.g. "avx2", for reports and benchmarks. */
    static const char* getName (Kernel kernel) noexcept;

    /** Chooses a kernel; one the processor cannot run is refused and false returned. */
    bool setKernel (Kernel kernel) noexcept;

    /** The oversampling factor for a sample rate: 4, 2 or 1. */
    static int oversamplingFor (double sampleRate) noexcept;

    /** Measures the next samples of every channel. */
    void process (const float* const* channels, int numSamples);

    /** The true peak so far as a linear magnitude (1 is full scale), the interpolation past
        the last sample included: the signal is taken to fall silent after it. */
    float getPeak() const;

    /** The largest sample magnitude so far (the sample peak), as a linear magnitude. */
    float getSamplePeak() const noexcept { return samplePeak; }

private:
    /** Room for new samples in each channel's buffer, behind the history. */
    static constexpr int chunkSamples = 4096;
    static constexpr int history = TruePeakKernels::tapsPerPhase - 1;

    float runKernel (const float* input, int numSamples, float peak) const noexcept;

    int numPhases = 0;
    std::vector<float> coefficients;
    std::vector<std::vector<float>> buffers;
    float peak = 0.0f, samplePeak = 0.0f;
    TruePeakKernels::Function kernel = nullptr;
};
