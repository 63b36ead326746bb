/*
 * Compiles the shared kernel body with this file's own instruction-set flags, and only where
 * GRUNDVIK_X86_KERNELS is set.
 */
#include "measurement/TruePeakKernels.h"

#if GRUNDVIK_X86_KERNELS

    #include "measurement/TruePeakKernelBody.h"

float TruePeakKernels::findPeakAvx2 (const float* input, int numSamples, const float* coefficients, int numPhases, float peak) noexcept
{
    return findPeakAnyPhases (input, numSamples, coefficients, numPhases, peak);
}

#endif
