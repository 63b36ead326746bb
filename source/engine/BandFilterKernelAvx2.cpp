/*
 * Runs the shared pipeline with the 256-bit operations; callers must first establish that the
 * processor supports AVX2.
 */
#include "BandFilterKernels.h"

#if GRUNDVIK_X86_KERNELS

    #include "BandFilterOpsAvx.h"
    #include "BandFilterPipeline.h"

void BandFilterKernels::processAvx2 (const Coefficients& c, State& state, const float* input, int numSamples, double* runningSums, double* sums) noexcept
{
    BandFilterPipeline<AvxOps>::process (c, state, input, numSamples, runningSums, sums);
}

#endif
