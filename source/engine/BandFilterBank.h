#pragma once

#include "AnalysisBand.h"
#include "BandFilterKernels.h"
#include "ButterworthCascade.h"

#include <array>
#include <vector>

/** Runs the analysis signal through the 120 Hz low-pass and the four band-pass pairs and feeds
    each band's weighted, squared output into its window: the expensive half of the block
    processing, 52 double-precision sections per sample.

    The cascades design the coefficients; this class copies them into a layout that holds the
    four bands side by side and runs them with the widest kernel the processor supports, chosen
    once when the analysis is prepared. Every kernel gives the same bits as running the
    cascades' sections one by one, which the reference kernel still does and which the tests
    compare with. Real-time safe: process() never allocates, locks or calls the system.
*/
class BandFilterBank final
{
public:
    /** The ways of running the filters, slowest first. */
    enum class Kernel
    {
        /** The cascades' own sections, one after the other: the reference for the others. */
        reference,
        /** The staggered sections in portable C++ (the compiler's generic vectors where it has
            them), for any processor. */
        scalar,
        /** Two bands per 128-bit register; every x86-64 processor has it. */
        sse2,
        /** Four bands per 256-bit register. */
        avx2,
        /** Four bands per 256-bit register with AVX-512VL's 32 registers. */
        avx512,
        /** Two bands per 128-bit register on AArch64 (Apple silicon, ARM Linux). */
        neon
    };

    /** Starts with the fastest kernel this processor supports. */
    BandFilterBank() noexcept;

    /** True if this build and this processor can run the kernel. */
    static bool isSupported (Kernel kernel) noexcept;

    /** The fastest kernel this build and this processor can run. */
    static Kernel fastestSupported() noexcept;

    /** A short lower-case name, e.g. "avx2", for reports and benchmarks. */
    static const char* getName (Kernel kernel) noexcept;

    /** Chooses the kernel that the next prepare() installs. A kernel the processor cannot run
        is refused: the call returns false and the choice stays as it was. The choice waits for
        prepare() because the reference keeps its states in the cascades and the others here,
        so switching between them mid-stream would lose the filters' history. */
    bool setKernel (Kernel kernel) noexcept;

    /** The kernel that process() runs: the reference until the first prepare(). */
    Kernel getKernel() const noexcept { return activeKernel; }

    /** Copies the coefficients of freshly designed cascades, clears the states, sizes the
        scratch memory for chunks of up to maxChunkSamples and installs the chosen kernel.
        Allocates; call it from prepareToPlay only, after the cascades have been designed. A
        chain of another shape than 4 + 4 x (6 + 6) sections falls back to the reference. */
    void prepare (const ButterworthCascade& lowPass, const std::array<AnalysisBand, 4>& bands, int maxChunkSamples);

    /** Clears the filter states of the fast kernels; the reference's states are the cascades'
        and are cleared with them. Coefficients stay. */
    void reset() noexcept;

    /** Runs one chunk of the calibrated analysis signal through the low-pass and the bands and
        adds each band's weighted square to its window, in sample order. The cascades are used,
        and their states advanced, only by the reference kernel. */
    void process (ButterworthCascade& lowPass, std::array<AnalysisBand, 4>& bands, const float* input, int numSamples) noexcept;

private:
    static void processReference (ButterworthCascade& lowPass, std::array<AnalysisBand, 4>& bands, const float* input, int numSamples) noexcept;
    static BandFilterKernels::Function getFunction (Kernel kernel) noexcept;

    /** Holds the coefficients and the states on cache-line boundaries: the kernels' vector
        loads are markedly slower when they straddle lines, and an over-aligned member would
        make the processor itself over-aligned, which older macOS versions cannot allocate. */
    std::vector<unsigned char> kernelMemory;
    BandFilterKernels::Coefficients* coefficients = nullptr;
    BandFilterKernels::State* state = nullptr;

    /** The bands' running sums after each sample of one piece, four per sample in band order. */
    std::vector<double> sums;

    Kernel requestedKernel = Kernel::reference;
    Kernel activeKernel = Kernel::reference;
    BandFilterKernels::Function function = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BandFilterBank)
};
