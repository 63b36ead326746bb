/*
 * Runs the band-filter pipeline on x86 with every four-lane vector split over two 128-bit
 * registers. Most operations treat the halves independently; only shiftIn and broadcastLastAsFloat
 * move values between lanes. All of it is compiled only where GRUNDVIK_X86_KERNELS is set.
 */
#include "BandFilterKernels.h"

#if GRUNDVIK_X86_KERNELS

    #include "BandFilterPipeline.h"

    #include <emmintrin.h>

namespace
{
/** Bands 0 and 1 in one 128-bit register, bands 2 and 3 in another. */
struct Sse2Ops
{
    static constexpr bool unrollsPipelineEdges = false;

    struct V
    {
        __m128d low, high;
    };

    struct W
    {
        __m128 low, high;
    };

    static V broadcast (double x) noexcept { return { _mm_set1_pd (x), _mm_set1_pd (x) }; }
    // Unaligned loads, so the coefficient, state and sum arrays need no 16-byte alignment.
    static V load (const double* p) noexcept { return { _mm_loadu_pd (p), _mm_loadu_pd (p + 2) }; }
    // Two weights sit in the lower half of each register, where _mm_cvtpd_ps puts its two floats;
    // the zeros above are never widened back.
    static W loadWeights (const float* p) noexcept { return { _mm_setr_ps (p[0], p[1], 0.0f, 0.0f), _mm_setr_ps (p[2], p[3], 0.0f, 0.0f) }; }

    static void store (double* p, V v) noexcept
    {
        _mm_storeu_pd (p, v.low);
        _mm_storeu_pd (p + 2, v.high);
    }

    static V add (V a, V b) noexcept { return { _mm_add_pd (a.low, b.low), _mm_add_pd (a.high, b.high) }; }
    static V sub (V a, V b) noexcept { return { _mm_sub_pd (a.low, b.low), _mm_sub_pd (a.high, b.high) }; }
    static V mul (V a, V b) noexcept { return { _mm_mul_pd (a.low, b.low), _mm_mul_pd (a.high, b.high) }; }

    static V roundToFloat (V v) noexcept
    {
        return { _mm_cvtps_pd (_mm_cvtpd_ps (v.low)), _mm_cvtps_pd (_mm_cvtpd_ps (v.high)) };
    }

    static V shiftIn (V previous, double x) noexcept
    {
        // With {a, b} and {c, d}, the unpack gives {x, a}; shuffle mask 1 takes the upper lane of
        // the first register and the lower lane of the second, giving {b, c}.
        return { _mm_unpacklo_pd (_mm_set_sd (x), previous.low), _mm_shuffle_pd (previous.low, previous.high, 1) };
    }

    static V broadcastLastAsFloat (V v) noexcept
    {
        // Lane 3 is copied into both halves before rounding, so one converted register serves all
        // four bands.
        const auto last = _mm_cvtps_pd (_mm_cvtpd_ps (_mm_unpackhi_pd (v.high, v.high)));
        return { last, last };
    }

    static V weightedSquares (V v, W weights) noexcept
    {
        const auto low = _mm_cvtps_pd (_mm_mul_ps (_mm_cvtpd_ps (v.low), weights.low));
        const auto high = _mm_cvtps_pd (_mm_mul_ps (_mm_cvtpd_ps (v.high), weights.high));
        return { _mm_mul_pd (low, low), _mm_mul_pd (high, high) };
    }
};
} // namespace

void BandFilterKernels::processSse2 (const Coefficients& c, State& state, const float* input, int numSamples, double* runningSums, double* sums) noexcept
{
    BandFilterPipeline<Sse2Ops>::process (c, state, input, numSamples, runningSums, sums);
}

#endif
