/*
 * Feeds the four band windows with weighted squares of the filtered signal, either through a
 * kernel function or, sample by sample, through the cascades themselves. prepare() copies the
 * designed sections into the kernels' coefficient tables and sets the function pointer that
 * process() follows; a null pointer selects the reference path. A choice made with setKernel()
 * waits in requestedKernel until then. process() cuts its input into pieces that fit the scratch
 * memory, lets the kernel fill it, then hands each window its own column. Kernel history lives in
 * state, reference history in the cascades.
 */
#include "BandFilterBank.h"

#include <algorithm>
#include <cstdint>
#include <new>

namespace
{
using BandFilterKernels::bandSections;
using BandFilterKernels::coefficientsPerSection;
using BandFilterKernels::edgeSections;
using BandFilterKernels::lowPassSections;
using BandFilterKernels::numBands;

/** b0, b1, b2, a1, a2 of a designed section, or nothing if it is not a biquad. */
const double* biquadCoefficients (const juce::dsp::IIR::Filter<double>& section) noexcept
{
    // A biquad stores five values because JUCE divides by a0 and drops it; a first-order section
    // stores three and is refused here, before its array could be read past the end.
    if (section.coefficients == nullptr || section.coefficients->coefficients.size() != coefficientsPerSection)
        return nullptr;

    return section.coefficients->getRawCoefficients();
}

bool processorHas (BandFilterBank::Kernel kernel) noexcept
{
    using Kernel = BandFilterBank::Kernel;

    // Asked once per kernel choice, never per block.
    switch (kernel)
    {
        case Kernel::reference:
        case Kernel::scalar:
            return true;

#if GRUNDVIK_X86_KERNELS
        case Kernel::sse2:
            return CpuFeatures::hasSse2();
        case Kernel::avx2:
            return CpuFeatures::hasAvx2();
        case Kernel::avx512:
            return CpuFeatures::hasAvx512Vl();
#else
        case Kernel::sse2:
        case Kernel::avx2:
        case Kernel::avx512:
            return false;
#endif

        case Kernel::neon:
#if GRUNDVIK_NEON_KERNELS
            return CpuFeatures::hasNeon();
#else
            return false;
#endif
    }

    return false;
}
} // namespace

BandFilterBank::BandFilterBank() noexcept
    : requestedKernel (fastestSupported())
{
}

bool BandFilterBank::isSupported (Kernel kernel) noexcept
{
    return processorHas (kernel);
}

BandFilterBank::Kernel BandFilterBank::fastestSupported() noexcept
{
    // Widest first, so the first match wins; kernels left out of the build report false and are
    // skipped. The reference is never picked here, only by request or as prepare()'s fallback.
    for (auto kernel : { Kernel::avx512, Kernel::avx2, Kernel::sse2, Kernel::neon })
        if (isSupported (kernel))
            return kernel;

    return Kernel::scalar;
}

const char* BandFilterBank::getName (Kernel kernel) noexcept
{
    switch (kernel)
    {
        case Kernel::reference:
            return "reference";
        case Kernel::scalar:
            return "scalar";
        case Kernel::sse2:
            return "sse2";
        case Kernel::avx2:
            return "avx2";
        case Kernel::avx512:
            return "avx512";
        case Kernel::neon:
            return "neon";
    }

    return "unknown";
}

bool BandFilterBank::setKernel (Kernel kernel) noexcept
{
    if (! isSupported (kernel))
        return false;

    requestedKernel = kernel;
    return true;
}

BandFilterKernels::Function BandFilterBank::getFunction (Kernel kernel) noexcept
{
    switch (kernel)
    {
        case Kernel::scalar:
            return BandFilterKernels::processScalar;
#if GRUNDVIK_X86_KERNELS
        case Kernel::sse2:
            return BandFilterKernels::processSse2;
        case Kernel::avx2:
            return BandFilterKernels::processAvx2;
        case Kernel::avx512:
            return BandFilterKernels::processAvx512;
#else
        case Kernel::sse2:
        case Kernel::avx2:
        case Kernel::avx512:
#endif
#if GRUNDVIK_NEON_KERNELS
        case Kernel::neon:
            return BandFilterKernels::processNeon;
#else
        case Kernel::neon:
#endif
        // The reference has no kernel function, so it shares the null result with kernels this
        // build lacks.
        case Kernel::reference:
            break;
    }

    return nullptr;
}

void BandFilterBank::prepare (const ButterworthCascade& lowPass, const std::array<AnalysisBand, 4>& bands, int maxChunkSamples)
{
    // Longer chunks go through in pieces; a piece this size keeps the scratch in the cache, and
    // the pipeline's fill and drain cost next to nothing against it.
    constexpr int maxPieceSamples = 4096;
    // Four doubles per sample: 512 samples need 2048 entries, and 10000 are held to 4096 samples,
    // or 16384 entries. The lower limit of 1 keeps process() advancing when the maximum given is
    // 0.
    sums.assign (static_cast<std::size_t> (std::clamp (maxChunkSamples, 1, maxPieceSamples)) * numBands, 0.0);
    if (coefficients == nullptr)
    {
        constexpr std::size_t lineSize = 64;
        constexpr auto stateOffset = (sizeof (BandFilterKernels::Coefficients) + lineSize - 1) / lineSize * lineSize;
        // The state begins at the next multiple of 64, so 100 bytes of coefficients would put it
        // at 128. The extra line leaves room to move the start forward. The buffer is sized only
        // once, because both pointers point into it.
        kernelMemory.assign (stateOffset + sizeof (BandFilterKernels::State) + lineSize, 0);

        const auto address = reinterpret_cast<std::uintptr_t> (kernelMemory.data());
        // An address 16 bytes past a boundary skips 48; the outer remainder turns a skip of 64
        // into 0 when the address is already aligned.
        auto* const aligned = kernelMemory.data() + (lineSize - address % lineSize) % lineSize;
        coefficients = new (aligned) BandFilterKernels::Coefficients();
        state = new (aligned + stateOffset) BandFilterKernels::State();
    }

    *coefficients = {};
    reset();

    // Set before the checks, so every early return below leaves process() on the reference path,
    // even if the tables are only partly filled.
    activeKernel = Kernel::reference;
    function = nullptr;

    auto shapeFits = lowPass.sections.size() == lowPassSections;

    for (const auto& band : bands)
        shapeFits = shapeFits && band.lowerEdge.sections.size() == edgeSections && band.upperEdge.sections.size() == edgeSections;

    if (! shapeFits)
        return;

    for (int j = 0; j < lowPassSections; ++j)
    {
        const auto* c = biquadCoefficients (lowPass.sections[static_cast<std::size_t> (j)]);

        if (c == nullptr)
            return;

        for (int i = 0; i < coefficientsPerSection; ++i)
        {
            // The same values are stored twice, by section and by coefficient; the second layout
            // puts one coefficient of all the low-pass sections side by side.
            coefficients->lowPass[j][i] = c[i];
            coefficients->lowPassLanes[i][j] = c[i];
        }
    }

    for (int k = 0; k < numBands; ++k)
    {
        const auto& band = bands[static_cast<std::size_t> (k)];

        for (int j = 0; j < bandSections; ++j)
        {
            // Sections 0 to 5 come from the lower edge and 6 to 11 from the upper, so j = 7 reads
            // the upper edge's section 1.
            const auto& edge = j < edgeSections ? band.lowerEdge : band.upperEdge;
            const auto* c = biquadCoefficients (edge.sections[static_cast<std::size_t> (j % edgeSections)]);

            if (c == nullptr)
                return;

            for (int i = 0; i < coefficientsPerSection; ++i)
                coefficients->band[j][i][k] = c[i];
        }

        // The kernels use this copy, so a later change to band.weight reaches them only through
        // another prepare(), whereas the reference reads it for every sample.
        coefficients->weight[k] = band.weight;
    }

    activeKernel = requestedKernel;
    function = getFunction (requestedKernel);

    if (function == nullptr)
        activeKernel = Kernel::reference;
}

void BandFilterBank::reset() noexcept
{
    // No state exists before the first prepare().
    if (state != nullptr)
        *state = {};
}

void BandFilterBank::process (ButterworthCascade& lowPass, std::array<AnalysisBand, 4>& bands, const float* input, int numSamples) noexcept
{
    if (function == nullptr)
    {
        processReference (lowPass, bands, input, numSamples);
        return;
    }

    const auto capacity = static_cast<int> (sums.size() / numBands);

    // With a capacity of 512, 1200 samples run as 512, 512 and 176; state carries the filter
    // history across the cuts.
    for (int start = 0; start < numSamples; start += capacity)
    {
        const auto n = std::min (capacity, numSamples - start);
        // The kernel continues each window's running sum, so the windows only store the sums.
        double runningSums[numBands];

        for (int k = 0; k < numBands; ++k)
            runningSums[k] = bands[static_cast<std::size_t> (k)].window.runningSum;

        function (*coefficients, *state, input + start, n, runningSums, sums.data());

        // The sums are interleaved, so band k starts at entry k and steps by four: band 1 reads
        // entries 1, 5, 9 and so on.
        for (int k = 0; k < numBands; ++k)
            bands[static_cast<std::size_t> (k)].window.pushRunningSums (sums.data() + k, n, numBands);
    }
}

void BandFilterBank::processReference (ButterworthCascade& lowPass, std::array<AnalysisBand, 4>& bands, const float* input, int numSamples) noexcept
{
    for (int i = 0; i < numSamples; ++i)
    {
        // The rounding to float after each cascade is part of the result: a kernel that kept
        // double precision between stages would no longer match bit for bit. Only the square is
        // taken in double, so w = 0.5 with weight 2 pushes 1.0.
        const auto y = static_cast<float> (lowPass.processSample (static_cast<double> (input[i])));

        for (auto& band : bands)
        {
            const auto u = static_cast<float> (band.lowerEdge.processSample (static_cast<double> (y)));
            const auto w = static_cast<float> (band.upperEdge.processSample (static_cast<double> (u)));
            const auto s = static_cast<double> (w * band.weight);
            band.window.push (s * s);
        }
    }
}
