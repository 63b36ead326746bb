#pragma once

/** Which instruction-set kernels the architecture being compiled has, and whether the
    processor the program runs on can execute them: the one place that knows about CPU
    identification on each platform and compiler.

    The architecture comes from the compiler, not from the build: a universal macOS binary
    compiles every file once per slice, and each slice then sees its own kernels (the x86
    ones in the x86_64 slice, NEON in the arm64 slice). The build gives each kernel file its
    instruction-set flags for the slice it belongs to (cmake/Kernels.cmake) and the file
    compiles to nothing in the others.
*/
#if (defined(__x86_64__) || defined(_M_X64)) && ! defined(_M_ARM64EC)
    #define GRUNDVIK_X86_KERNELS 1
#else
    #define GRUNDVIK_X86_KERNELS 0
#endif

#if defined(__aarch64__)
    #define GRUNDVIK_NEON_KERNELS 1
#else
    #define GRUNDVIK_NEON_KERNELS 0
#endif

namespace CpuFeatures
{
#if GRUNDVIK_X86_KERNELS
/** The x86 features the kernels use, as CPUID leaves 1 and 7 and XCR0 (the register state the
    operating system saves) give them. MSVC and clang-cl builds decode them here; GCC and
    Clang builds ask the compiler's runtime, and the tests check that both agree. */
struct X86Features
{
    bool sse2 = false, avx2 = false, fma = false, avx512f = false, avx512vl = false;

    /** ECX and EDX of leaf 1, EBX of leaf 7 (sub-leaf 0; 0 where the leaf does not exist),
        and XCR0 (0 where the system does not enable XSAVE). */
    static X86Features decode (unsigned leaf1Ecx, unsigned leaf1Edx, unsigned leaf7Ebx, unsigned long long xcr0) noexcept;
};

/** SSE2: every x86-64 processor has it. */
bool hasSse2() noexcept;
/** AVX2, with the operating system saving the 256-bit registers. */
bool hasAvx2() noexcept;
/** AVX2 and the fused multiply-adds (FMA3) that came with it. */
bool hasAvx2AndFma() noexcept;
/** AVX-512 F and VL besides AVX2, with the operating system saving the 512-bit state. */
bool hasAvx512Vl() noexcept;
#endif

#if GRUNDVIK_NEON_KERNELS
/** Advanced SIMD (NEON) with double-precision lanes, which AArch64 processors running a
    desktop system all have; Linux is asked all the same. */
bool hasNeon() noexcept;
#endif
} // namespace CpuFeatures
