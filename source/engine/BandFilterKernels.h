#pragma once

/** The coefficient and state layout shared by the fast band-filter kernels, and the kernels'
    entry points, one per instruction set.

    The kernels live in separate files because each is compiled with its own instruction-set
    flags; only the dispatcher in BandFilterBank calls them, and only after checking that the
    processor can run them. This header therefore holds plain data and declarations only: any
    inline code here would be compiled once per instruction set and the linker could pick an
    AVX copy for a machine without AVX. Which kernels exist depends on the architecture being
    compiled (CpuFeatures.h): the x86 ones on x86-64, NEON on AArch64.
*/
#include "CpuFeatures.h"

namespace BandFilterKernels
{
/** Sections of the 8th-order low-pass in front of the bands. */
constexpr int lowPassSections = 4;
/** Sections of one band edge (a 12th-order cascade). */
constexpr int edgeSections = 6;
/** Sections of one band: the lower edge's, then the upper edge's. */
constexpr int bandSections = 2 * edgeSections;
/** Bands, each one lane of the band vectors. */
constexpr int numBands = 4;
/** Biquad coefficients per section: b0, b1, b2, a1, a2 (a0 is 1). */
constexpr int coefficientsPerSection = 5;

/** Coefficients of the whole chain. The band coefficients are laid out band-minor so that
    one load gives the same coefficient of the same section for all four bands. */
struct Coefficients
{
    /** [section][b0, b1, b2, a1, a2] of the low-pass. */
    double lowPass[lowPassSections][coefficientsPerSection];
    /** The same, [coefficient][section], for running the four sections side by side. */
    double lowPassLanes[coefficientsPerSection][lowPassSections];
    /** [section][coefficient][band]; sections 0-5 are the lower edge, 6-11 the upper. */
    double band[bandSections][coefficientsPerSection][numBands];
    /** Each band's weight, applied in single precision. */
    float weight[numBands];
};

/** The two transposed-direct-form-II state values of every section, in the same layout. */
struct State
{
    /** [section][s1, s2] of the low-pass. */
    double lowPass[lowPassSections][2];
    /** [section][s1, s2][band]. */
    double band[bandSections][2][numBands];
};

/** Runs numSamples samples through the low-pass and the four bands, adds each band's
    weighted, squared output to that band's running sum (runningSums[band], in and out) and
    writes the running sum after every sample to sums[4 * i + band]: exactly the sums the
    band windows would form by pushing the squares one by one. The states carry over from
    one call to the next; the results are bit-identical to running the sections one by one. */
using Function = void (*) (const Coefficients&, State&, const float* input, int numSamples, double* runningSums, double* sums) noexcept;

/** Plain C++ for any processor. */
void processScalar (const Coefficients&, State&, const float*, int, double*, double*) noexcept;

#if GRUNDVIK_X86_KERNELS
/** Two bands per 128-bit register: the x86-64 baseline. */
void processSse2 (const Coefficients&, State&, const float*, int, double*, double*) noexcept;
/** Four bands per 256-bit register. */
void processAvx2 (const Coefficients&, State&, const float*, int, double*, double*) noexcept;
/** The AVX2 kernel with AVX-512VL's 32 vector registers, which hold the whole pipeline. */
void processAvx512 (const Coefficients&, State&, const float*, int, double*, double*) noexcept;
#endif

#if GRUNDVIK_NEON_KERNELS
/** Two bands per 128-bit register: AArch64's Advanced SIMD. */
void processNeon (const Coefficients&, State&, const float*, int, double*, double*) noexcept;
#endif
} // namespace BandFilterKernels
