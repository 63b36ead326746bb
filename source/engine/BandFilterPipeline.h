#pragma once

#include "BandFilterKernels.h"

#include <utility>

/** The software-pipelined filter loop that every fast kernel instantiates with its own vector
    operations. Include it only from a kernel source file.

    Run one section after the other per sample, the chain is latency-bound: each section waits
    for the previous one's output, and its own feedback must settle before its next sample. So
    the loop is staggered: in step t, low-pass section j works on sample t - j and band section
    j on sample t - 4 - j. Every section update of a step is then independent of the others in
    that step, and the processor overlaps them. The pipeline is filled at the start of every
    call and drained at its end, so no latency is added and the states between calls are the
    plain section states that the reference path would hold.

    Each section computes exactly what the framework's transposed-direct-form-II section does,
    in the same order of operations (out = b0 x + s1; s1 = (b1 x - a1 out) + s2;
    s2 = b2 x - a2 out), with the same rounding to single precision after the low-pass, after
    each band edge and after the weight. The kernel files are built without floating-point
    contraction, so no multiply-add is fused and the results match bit for bit.

    Everything here sits in an anonymous namespace on purpose: each kernel file gets its own
    copy compiled for its own instruction set, and none of them can stand in for another's at
    link time.
*/
#if defined(_MSC_VER) && ! defined(__clang__)
    #define GRUNDVIK_PIPELINE_INLINE __forceinline
#else
    #define GRUNDVIK_PIPELINE_INLINE inline __attribute__ ((always_inline))
#endif

namespace
{
/** The pipeline for one set of vector operations. Ops provides a type V of four doubles
    (one per band) and: broadcast, load and store (four doubles in memory), add, sub, mul,
    roundToFloat (to single precision and back), shiftIn (x into lane 0, lanes 0-2 one lane
    up), broadcastLastAsFloat (lane 3 rounded to single precision, in every lane), and
    weightedSquares (to single precision, times the single-precision weights W, then
    squared in double precision); and the flag unrollsPipelineEdges. */
template <typename Ops>
struct BandFilterPipeline
{
    using V = typename Ops::V;
    using Coefficients = BandFilterKernels::Coefficients;
    using State = BandFilterKernels::State;

    static constexpr int lowPassStages = BandFilterKernels::lowPassSections;
    static constexpr int bandStages = BandFilterKernels::bandSections;
    static constexpr int depth = lowPassStages + bandStages;

    static_assert (lowPassStages == 4 && BandFilterKernels::numBands == 4,
                   "the vectors hold one band, or one low-pass section, per lane");

    /** The registers the pipeline keeps across steps. */
    struct Registers
    {
        double lowPassS1[lowPassStages], lowPassS2[lowPassStages], lowPassInput[lowPassStages];
        V bandS1[bandStages], bandS2[bandStages], bandInput[bandStages];
        V runningSums;
    };

    static void process (const Coefficients& c, State& state, const float* input, int numSamples, double* runningSums, double* sums) noexcept
    {
        if (numSamples <= 0)
            return;

        Registers r;
        r.runningSums = Ops::load (runningSums);

        for (int j = 0; j < lowPassStages; ++j)
        {
            r.lowPassS1[j] = state.lowPass[j][0];
            r.lowPassS2[j] = state.lowPass[j][1];
            r.lowPassInput[j] = 0.0;
        }

        for (int j = 0; j < bandStages; ++j)
        {
            r.bandS1[j] = Ops::load (state.band[j][0]);
            r.bandS2[j] = Ops::load (state.band[j][1]);
            r.bandInput[j] = Ops::broadcast (0.0);
        }

        const auto weights = Ops::loadWeights (c.weight);

        // Steps 0 to depth - 2 fill the pipeline, the last depth - 1 steps drain it; a
        // step in between has every stage busy and needs no checks. Calls shorter than the
        // pipeline have no such step.
        const auto stepCount = numSamples + depth - 1;
        const auto fullBegin = depth - 1;
        const auto fullEnd = numSamples > fullBegin ? numSamples : fullBegin;

        if (Ops::unrollsPipelineEdges && numSamples >= depth - 1)
        {
            // Which stages are busy in each filling and draining step is then known at
            // compile time, so those steps, too, run without checks. Small host blocks pay
            // for them on every call. With narrow registers the 30 unrolled steps grow too
            // long for the instruction cache, and the checked loop is faster.
            fillSteps (c, r, weights, input, numSamples, sums, std::make_integer_sequence<int, depth - 1>());
            runFullSteps (c, r, weights, input, numSamples, sums, fullBegin, fullEnd);
            drainSteps (c, r, weights, input, numSamples, sums, std::make_integer_sequence<int, depth - 1>());
        }
        else
        {
            for (int t = 0; t < fullBegin; ++t)
                step<CheckedStages> (c, r, weights, input, numSamples, sums, t);

            if (fullEnd > fullBegin)
                runFullSteps (c, r, weights, input, numSamples, sums, fullBegin, fullEnd);

            for (int t = fullEnd; t < stepCount; ++t)
                step<CheckedStages> (c, r, weights, input, numSamples, sums, t);
        }

        Ops::store (runningSums, r.runningSums);

        for (int j = 0; j < lowPassStages; ++j)
        {
            state.lowPass[j][0] = r.lowPassS1[j];
            state.lowPass[j][1] = r.lowPassS2[j];
        }

        for (int j = 0; j < bandStages; ++j)
        {
            Ops::store (state.band[j][0], r.bandS1[j]);
            Ops::store (state.band[j][1], r.bandS2[j]);
        }
    }

private:
    /** The steps with every stage busy. Here the low-pass's four sections, which work on
        four consecutive samples, run side by side as the four lanes of one vector: each
        step shifts the new sample into lane 0 and every section's last output one lane
        up. That turns 36 dependent scalar operations per step into 9 vector ones. */
    static void runFullSteps (const Coefficients& c,
                              Registers& r,
                              typename Ops::W weights,
                              const float* input,
                              int numSamples,
                              double* sums,
                              int begin,
                              int end) noexcept
    {
        // Lane j holds section j's states and its output of the previous step.
        double s1[lowPassStages], s2[lowPassStages], previous[lowPassStages];

        for (int j = 0; j < lowPassStages; ++j)
        {
            s1[j] = r.lowPassS1[j];
            s2[j] = r.lowPassS2[j];
            previous[j] = j + 1 < lowPassStages ? r.lowPassInput[j + 1] : 0.0;
        }

        auto lowPassS1 = Ops::load (s1);
        auto lowPassS2 = Ops::load (s2);
        auto lowPassOut = Ops::load (previous);

        const auto b0 = Ops::load (c.lowPassLanes[0]);
        const auto b1 = Ops::load (c.lowPassLanes[1]);
        const auto b2 = Ops::load (c.lowPassLanes[2]);
        const auto a1 = Ops::load (c.lowPassLanes[3]);
        const auto a2 = Ops::load (c.lowPassLanes[4]);

        for (int t = begin; t < end; ++t)
        {
            bandSteps<BusyStages<0, depth - 1>> (c, r, weights, numSamples, sums, t);

            const auto x = Ops::shiftIn (lowPassOut, static_cast<double> (input[t]));
            lowPassOut = Ops::add (Ops::mul (b0, x), lowPassS1);
            lowPassS1 = Ops::add (Ops::sub (Ops::mul (b1, x), Ops::mul (a1, lowPassOut)), lowPassS2);
            lowPassS2 = Ops::sub (Ops::mul (b2, x), Ops::mul (a2, lowPassOut));

            // The low-pass output, rounded to single precision, feeds all four bands.
            r.bandInput[0] = Ops::broadcastLastAsFloat (lowPassOut);
        }

        Ops::store (s1, lowPassS1);
        Ops::store (s2, lowPassS2);
        Ops::store (previous, lowPassOut);

        for (int j = 0; j < lowPassStages; ++j)
        {
            r.lowPassS1[j] = s1[j];
            r.lowPassS2[j] = s2[j];

            if (j + 1 < lowPassStages)
                r.lowPassInput[j + 1] = previous[j];
        }
    }

    /** Stage g (0 to depth - 1) works on sample t - g, if that sample exists. */
    struct CheckedStages
    {
        static constexpr bool isActive (int stage, int t, int numSamples) noexcept
        {
            return t - stage >= 0 && t - stage < numSamples;
        }
    };

    /** Stages first to last are busy in this step. */
    template <int first, int last>
    struct BusyStages
    {
        static constexpr bool isActive (int stage, int, int) noexcept { return first <= stage && stage <= last; }
    };

    /** Steps 0 to depth - 2: stages 0 to t are busy. */
    template <int... t>
    static GRUNDVIK_PIPELINE_INLINE void fillSteps (const Coefficients& c,
                                                    Registers& r,
                                                    typename Ops::W weights,
                                                    const float* input,
                                                    int numSamples,
                                                    double* sums,
                                                    std::integer_sequence<int, t...>) noexcept
    {
        (step<BusyStages<0, t>> (c, r, weights, input, numSamples, sums, t), ...);
    }

    /** The depth - 1 steps after the last sample: stages d + 1 to depth - 1 are busy. */
    template <int... d>
    static GRUNDVIK_PIPELINE_INLINE void drainSteps (const Coefficients& c,
                                                     Registers& r,
                                                     typename Ops::W weights,
                                                     const float* input,
                                                     int numSamples,
                                                     double* sums,
                                                     std::integer_sequence<int, d...>) noexcept
    {
        (step<BusyStages<d + 1, depth - 1>> (c, r, weights, input, numSamples, sums, numSamples + d), ...);
    }

    /** One step of the filling or draining pipeline, with the busy stages given by Active. The
        stages run from the last to the first so that each can hand its output to the next
        stage's input register, which that stage has used already. */
    template <typename Active>
    static GRUNDVIK_PIPELINE_INLINE void step (const Coefficients& c,
                                               Registers& r,
                                               typename Ops::W weights,
                                               const float* input,
                                               int numSamples,
                                               double* sums,
                                               int t) noexcept
    {
        bandSteps<Active> (c, r, weights, numSamples, sums, t);

        // The low-pass output, rounded to single precision, feeds all four bands.
        if (Active::isActive (lowPassStages - 1, t, numSamples))
        {
            const auto out = lowPassSection (c, r, lowPassStages - 1);
            r.bandInput[0] = Ops::broadcast (static_cast<double> (static_cast<float> (out)));
        }

        // The first stage takes this step's new sample.
        if (Active::isActive (0, t, numSamples))
            r.lowPassInput[0] = static_cast<double> (input[t]);

#if defined(__clang__)
    #pragma clang loop unroll(full)
#elif defined(__GNUC__)
    #pragma GCC unroll 16
#endif
        for (int j = lowPassStages - 2; j >= 0; --j)
            if (Active::isActive (j, t, numSamples))
                r.lowPassInput[j + 1] = lowPassSection (c, r, j);
    }

    /** The band stages of one step. */
    template <typename Active>
    static GRUNDVIK_PIPELINE_INLINE void bandSteps (const Coefficients& c,
                                                    Registers& r,
                                                    typename Ops::W weights,
                                                    int numSamples,
                                                    double* sums,
                                                    int t) noexcept
    {
        // The last band section: weight, square, and into the running sums, in sample order
        // as the windows would add them.
        if (Active::isActive (depth - 1, t, numSamples))
        {
            const auto out = bandSection (c, r, bandStages - 1);
            r.runningSums = Ops::add (r.runningSums, Ops::weightedSquares (out, weights));
            Ops::store (sums + 4 * (t - (depth - 1)), r.runningSums);
        }

#if defined(__clang__)
    #pragma clang loop unroll(full)
#elif defined(__GNUC__)
    #pragma GCC unroll 16
#endif
        for (int j = bandStages - 2; j >= 0; --j)
        {
            if (Active::isActive (lowPassStages + j, t, numSamples))
            {
                auto out = bandSection (c, r, j);

                // The lower edge's output is rounded to single precision before it
                // enters the upper edge.
                if (j == BandFilterKernels::edgeSections - 1)
                    out = Ops::roundToFloat (out);

                r.bandInput[j + 1] = out;
            }
        }
    }

    static GRUNDVIK_PIPELINE_INLINE double lowPassSection (const Coefficients& c, Registers& r, int j) noexcept
    {
        const auto* k = c.lowPass[j];
        const auto x = r.lowPassInput[j];
        const auto out = k[0] * x + r.lowPassS1[j];
        r.lowPassS1[j] = (k[1] * x - k[3] * out) + r.lowPassS2[j];
        r.lowPassS2[j] = k[2] * x - k[4] * out;
        return out;
    }

    static GRUNDVIK_PIPELINE_INLINE V bandSection (const Coefficients& c, Registers& r, int j) noexcept
    {
        const auto& k = c.band[j];
        const auto x = r.bandInput[j];
        const auto out = Ops::add (Ops::mul (Ops::load (k[0]), x), r.bandS1[j]);
        r.bandS1[j] = Ops::add (Ops::sub (Ops::mul (Ops::load (k[1]), x), Ops::mul (Ops::load (k[3]), out)), r.bandS2[j]);
        r.bandS2[j] = Ops::sub (Ops::mul (Ops::load (k[2]), x), Ops::mul (Ops::load (k[4]), out));
        return out;
    }
};
} // namespace
