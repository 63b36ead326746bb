#include "BandFilterKernels.h"
#include "CpuFeatures.h"

#if GRUNDVIK_NEON_KERNELS

    #include "BandFilterPipeline.h"

    #include <arm_neon.h>

namespace
{
/** Bands 0 and 1 in one 128-bit register, bands 2 and 3 in another: AArch64's Advanced SIMD
    holds two doubles per register, like SSE2.

    GCC's NEON intrinsics for add, subtract and multiply are plain vector arithmetic, which it
    would fuse into multiply-adds; the build compiles every file without contraction, so each
    product is rounded before it is added, as in the reference. */
struct NeonOps
{
    // Two registers per vector, as with SSE2, where the checked filling and draining loop is
    // faster than the unrolled one. Only ARM hardware can tell (engine_bench compares them).
    static constexpr bool unrollsPipelineEdges = false;

    struct V
    {
        float64x2_t low, high;
    };

    using W = float32x4_t;

    static V broadcast (double x) noexcept { return { vdupq_n_f64 (x), vdupq_n_f64 (x) }; }
    static V load (const double* p) noexcept { return { vld1q_f64 (p), vld1q_f64 (p + 2) }; }
    static W loadWeights (const float* p) noexcept { return vld1q_f32 (p); }

    static void store (double* p, V v) noexcept
    {
        vst1q_f64 (p, v.low);
        vst1q_f64 (p + 2, v.high);
    }

    static V add (V a, V b) noexcept { return { vaddq_f64 (a.low, b.low), vaddq_f64 (a.high, b.high) }; }
    static V sub (V a, V b) noexcept { return { vsubq_f64 (a.low, b.low), vsubq_f64 (a.high, b.high) }; }
    static V mul (V a, V b) noexcept { return { vmulq_f64 (a.low, b.low), vmulq_f64 (a.high, b.high) }; }

    static float64x2_t roundToFloat (float64x2_t v) noexcept { return vcvt_f64_f32 (vcvt_f32_f64 (v)); }
    static V roundToFloat (V v) noexcept { return { roundToFloat (v.low), roundToFloat (v.high) }; }

    /** { x, previous[0], previous[1], previous[2] }. */
    static V shiftIn (V previous, double x) noexcept
    {
        return { vextq_f64 (vdupq_n_f64 (x), previous.low, 1), vextq_f64 (previous.low, previous.high, 1) };
    }

    static V broadcastLastAsFloat (V v) noexcept
    {
        const auto last = roundToFloat (vdupq_laneq_f64 (v.high, 1));
        return { last, last };
    }

    static V weightedSquares (V v, W weights) noexcept
    {
        const auto weighted = vmulq_f32 (vcvt_high_f32_f64 (vcvt_f32_f64 (v.low), v.high), weights);
        const auto low = vcvt_f64_f32 (vget_low_f32 (weighted));
        const auto high = vcvt_high_f64_f32 (weighted);
        return { vmulq_f64 (low, low), vmulq_f64 (high, high) };
    }
};
} // namespace

void BandFilterKernels::processNeon (const Coefficients& c, State& state, const float* input, int numSamples, double* runningSums, double* sums) noexcept
{
    BandFilterPipeline<NeonOps>::process (c, state, input, numSamples, runningSums, sums);
}

#endif
