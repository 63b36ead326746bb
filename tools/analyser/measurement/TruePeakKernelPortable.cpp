/*
 * Exposes the shared kernel body as the fallback for processors without AVX2 and FMA.
 */
#include "measurement/TruePeakKernelBody.h"

float TruePeakKernels::findPeakPortable (const float* input, int numSamples, const float* coefficients, int numPhases, float peak) noexcept
{
    return findPeakAnyPhases (input, numSamples, coefficients, numPhases, peak);
}
