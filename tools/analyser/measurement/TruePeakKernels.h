#pragma once

/** The inner loop of the true-peak meter, once per instruction set.

    The kernels live in separate files because each is compiled with its own instruction-set
    flags; only TruePeakMeter calls them, and only after checking that the processor can run
    them. This header therefore holds declarations only, so no inline code compiled for AVX2
    can end up on a machine without it.
*/
#include "engine/CpuFeatures.h"

namespace TruePeakKernels
{
/** Taps of each interpolating phase. */
constexpr int tapsPerPhase = 12;

/** Finds the largest magnitude among the input samples and the values the interpolating
    phases put between them.

    input points at the first of numSamples new samples and has tapsPerPhase - 1 earlier
    samples before it. coefficients holds numPhases rows (1 or 3) of tapsPerPhase taps, tap i of a row
    weighting the sample i steps back. Returns the larger of peak and every magnitude found. */
using Function = float (*) (const float* input, int numSamples, const float* coefficients, int numPhases, float peak) noexcept;

/** Portable C++ in the compiler's generic vectors: SSE2 on any x86-64, NEON on ARM. */
float findPeakPortable (const float*, int, const float*, int, float) noexcept;

#if GRUNDVIK_X86_KERNELS
/** Eight outputs per 256-bit register with fused multiply-adds. */
float findPeakAvx2 (const float*, int, const float*, int, float) noexcept;
#endif
} // namespace TruePeakKernels
