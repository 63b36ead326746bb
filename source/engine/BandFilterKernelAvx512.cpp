#include "BandFilterKernels.h"

#if GRUNDVIK_X86_KERNELS

    #include "BandFilterOpsAvx.h"
    #include "BandFilterPipeline.h"

// The same 256-bit code as the AVX2 kernel: what AVX-512VL adds here is 16 more vector
// registers, enough to keep the pipeline's states and inputs out of memory.
void BandFilterKernels::processAvx512 (const Coefficients& c, State& state, const float* input, int numSamples, double* runningSums, double* sums) noexcept
{
    BandFilterPipeline<AvxOps>::process (c, state, input, numSamples, runningSums, sums);
}

#endif
