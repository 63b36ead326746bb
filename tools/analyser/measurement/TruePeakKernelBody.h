// The body of the true-peak kernels, included by each kernel's file and compiled there with
// that file's instruction-set flags. Everything here has internal linkage, so each file keeps
// its own copy and the linker never mixes them up.

#include "measurement/TruePeakKernels.h"

#include <cstring>

namespace
{
typedef float Vector __attribute__ ((vector_size (32)));
typedef int IntVector __attribute__ ((vector_size (32)));
constexpr int lanes = 8;

inline Vector load (const float* p) noexcept
{
    Vector v;
    std::memcpy (&v, p, sizeof (v));
    return v;
}

inline Vector magnitude (Vector v) noexcept
{
    const IntVector mask = (IntVector) {} + 0x7fffffff;
    return (Vector) ((IntVector) v & mask);
}

inline Vector larger (Vector a, Vector b) noexcept
{
    return a > b ? a : b;
}

inline float scalarMagnitude (float v) noexcept
{
    return v < 0.0f ? -v : v;
}

/** All phases of one stretch: each group of eight inputs is loaded once per tap and feeds
    every phase's sum. */
template <int numPhases>
float findPeak (const float* input, int numSamples, const float* coefficients, float peak) noexcept
{
    using TruePeakKernels::tapsPerPhase;
    Vector peaks = (Vector) {} + peak;
    int i = 0;

    for (; i + lanes <= numSamples; i += lanes)
    {
        Vector sums[numPhases] = {};

        for (int tap = 0; tap < tapsPerPhase; ++tap)
        {
            const auto samples = load (input + i - tap);

            for (int phase = 0; phase < numPhases; ++phase)
                sums[phase] += coefficients[phase * tapsPerPhase + tap] * samples;
        }

        peaks = larger (peaks, magnitude (load (input + i)));

        for (int phase = 0; phase < numPhases; ++phase)
            peaks = larger (peaks, magnitude (sums[phase]));
    }

    for (int lane = 0; lane < lanes; ++lane)
        peak = peaks[lane] > peak ? peaks[lane] : peak;

    for (; i < numSamples; ++i)
    {
        const auto here = scalarMagnitude (input[i]);
        peak = here > peak ? here : peak;

        for (int phase = 0; phase < numPhases; ++phase)
        {
            float sum = 0.0f;

            for (int tap = 0; tap < tapsPerPhase; ++tap)
                sum += coefficients[phase * tapsPerPhase + tap] * input[i - tap];

            peak = scalarMagnitude (sum) > peak ? scalarMagnitude (sum) : peak;
        }
    }

    return peak;
}

float findPeakAnyPhases (const float* input, int numSamples, const float* coefficients, int numPhases, float peak) noexcept
{
    // Two phases between samples are never used: the oversampling is 2x or 4x.
    return numPhases == 1 ? findPeak<1> (input, numSamples, coefficients, peak)
                          : findPeak<3> (input, numSamples, coefficients, peak);
}
} // namespace
