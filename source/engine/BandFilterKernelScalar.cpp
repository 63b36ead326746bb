/*
 * Gives BandFilterPipeline its four-lane arithmetic without naming an instruction set, and
 * instantiates the pipeline with it. The preprocessor picks one of two ScalarOps: compiler vectors
 * under GCC and Clang, plain arrays elsewhere. Both keep the same lane order and round to single
 * precision at the same points, so the filter loop needs no knowledge of which one it got. Filter
 * states and running sums stay in the caller's memory between calls.
 */
#include "BandFilterPipeline.h"

namespace
{
#if defined(__GNUC__) || defined(__clang__)
/** Four bands as a compiler vector: GCC and Clang map it onto whatever the target offers
    (two SSE2 or NEON registers, or plain scalar code) without any instruction-set flag, so
    this kernel still runs the four bands side by side on ARM. */
struct ScalarOps
{
    // Sends the pipeline's 15 filling and 15 draining steps through the checked loop instead of
    // the unrolled one.
    static constexpr bool unrollsPipelineEdges = false;

    // vector_size counts bytes: 32 bytes hold four doubles and 16 hold four floats. The lane
    // counts must match, because __builtin_convertvector converts lane by lane.
    typedef double V __attribute__ ((vector_size (32)));
    typedef float W __attribute__ ((vector_size (16)));

    static V broadcast (double x) noexcept { return V { x, x, x, x }; }
    static V load (const double* p) noexcept { return V { p[0], p[1], p[2], p[3] }; }
    static W loadWeights (const float* p) noexcept { return W { p[0], p[1], p[2], p[3] }; }

    static void store (double* p, V v) noexcept
    {
        for (int i = 0; i < 4; ++i)
            p[i] = v[i];
    }

    static V add (V a, V b) noexcept { return a + b; }
    static V sub (V a, V b) noexcept { return a - b; }
    static V mul (V a, V b) noexcept { return a * b; }

    static V roundToFloat (V v) noexcept { return __builtin_convertvector(__builtin_convertvector(v, W), V); }

    // Each low-pass section's last output becomes the next section's input: {a, b, c, d} with x
    // gives {x, a, b, c}. Lane 3 drops out, having already been handed to the bands by
    // broadcastLastAsFloat.
    static V shiftIn (V previous, double x) noexcept { return V { x, previous[0], previous[1], previous[2] }; }
    static V broadcastLastAsFloat (V v) noexcept { return broadcast (static_cast<double> (static_cast<float> (v[3]))); }

    static V weightedSquares (V v, W weights) noexcept
    {
        // The product is formed in single precision and widened before squaring; multiplying in
        // double would change the low bits. A lane of 3 with weight 0.5 gives 1.5, then 2.25.
        const auto s = __builtin_convertvector(__builtin_convertvector(v, W) * weights, V);
        return s * s;
    }
};
#else
/** Four bands as four plain doubles, for compilers without vector extensions. */
struct ScalarOps
{
    static constexpr bool unrollsPipelineEdges = false;

    struct V
    {
        double lane[4];
    };

    struct W
    {
        float lane[4];
    };

    static V broadcast (double x) noexcept { return { { x, x, x, x } }; }
    static V load (const double* p) noexcept { return { { p[0], p[1], p[2], p[3] } }; }
    static W loadWeights (const float* p) noexcept { return { { p[0], p[1], p[2], p[3] } }; }

    static void store (double* p, V v) noexcept
    {
        for (int i = 0; i < 4; ++i)
            p[i] = v.lane[i];
    }

    static V add (V a, V b) noexcept { return { { a.lane[0] + b.lane[0], a.lane[1] + b.lane[1], a.lane[2] + b.lane[2], a.lane[3] + b.lane[3] } }; }
    static V sub (V a, V b) noexcept { return { { a.lane[0] - b.lane[0], a.lane[1] - b.lane[1], a.lane[2] - b.lane[2], a.lane[3] - b.lane[3] } }; }
    static V mul (V a, V b) noexcept { return { { a.lane[0] * b.lane[0], a.lane[1] * b.lane[1], a.lane[2] * b.lane[2], a.lane[3] * b.lane[3] } }; }

    static V roundToFloat (V v) noexcept
    {
        V result;

        for (int i = 0; i < 4; ++i)
            result.lane[i] = static_cast<double> (static_cast<float> (v.lane[i]));

        return result;
    }

    static V shiftIn (V previous, double x) noexcept { return { { x, previous.lane[0], previous.lane[1], previous.lane[2] } }; }
    static V broadcastLastAsFloat (V v) noexcept { return broadcast (static_cast<double> (static_cast<float> (v.lane[3]))); }

    static V weightedSquares (V v, W weights) noexcept
    {
        V result;

        for (int i = 0; i < 4; ++i)
        {
            // The inner cast applies to the lane alone, so this is a float-by-float product, as in
            // the vector version.
            const auto s = static_cast<double> (static_cast<float> (v.lane[i]) * weights.lane[i]);
            result.lane[i] = s * s;
        }

        return result;
    }
};
#endif
} // namespace

void BandFilterKernels::processScalar (const Coefficients& c, State& state, const float* input, int numSamples, double* runningSums, double* sums) noexcept
{
    BandFilterPipeline<ScalarOps>::process (c, state, input, numSamples, runningSums, sums);
}
