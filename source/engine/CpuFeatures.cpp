#include "CpuFeatures.h"

#if GRUNDVIK_X86_KERNELS && defined(_MSC_VER)
    #include <immintrin.h>
    #include <intrin.h>
#endif

#if GRUNDVIK_NEON_KERNELS && defined(__linux__)
    #include <asm/hwcap.h>
    #include <sys/auxv.h>
#endif

#if GRUNDVIK_X86_KERNELS
CpuFeatures::X86Features CpuFeatures::X86Features::decode (unsigned leaf1Ecx, unsigned leaf1Edx, unsigned leaf7Ebx, unsigned long long xcr0) noexcept
{
    const auto has = [] (unsigned reg, int bit)
    { return (reg & (1u << bit)) != 0; };

    // Wide registers are usable only when the system saves them on a context switch: XCR0
    // bits 1 and 2 for the 256-bit state, bits 5 to 7 besides for the 512-bit state.
    const auto osSaves = has (leaf1Ecx, 27);
    const auto wide = osSaves && has (leaf1Ecx, 28) && (xcr0 & 0x6) == 0x6;
    const auto widest = wide && (xcr0 & 0xe0) == 0xe0;

    X86Features features;
    features.sse2 = has (leaf1Edx, 26);
    features.avx2 = wide && has (leaf7Ebx, 5);
    features.fma = wide && has (leaf1Ecx, 12);
    features.avx512f = widest && has (leaf7Ebx, 16);
    features.avx512vl = widest && has (leaf7Ebx, 31);
    return features;
}

    #if defined(_MSC_VER)
namespace
{
/** MSVC and clang-cl have no __builtin_cpu_supports (clang-cl would need the compiler's
    runtime library for it), so the bits are read here, once. */
const CpuFeatures::X86Features& processorFeatures() noexcept
{
    static const auto features = []
    {
        int leaf0[4] {}, leaf1[4] {}, leaf7[4] {};
        __cpuid (leaf0, 0);
        __cpuid (leaf1, 1);

        if (leaf0[0] >= 7)
            __cpuidex (leaf7, 7, 0);

        const auto leaf1Ecx = static_cast<unsigned> (leaf1[2]);
        const auto xcr0 = (leaf1Ecx & (1u << 27)) != 0 ? _xgetbv (0) : 0;
        return CpuFeatures::X86Features::decode (leaf1Ecx, static_cast<unsigned> (leaf1[3]), static_cast<unsigned> (leaf7[1]), xcr0);
    }();

    return features;
}
} // namespace

bool CpuFeatures::hasSse2() noexcept { return processorFeatures().sse2; }
bool CpuFeatures::hasAvx2() noexcept { return processorFeatures().avx2; }
bool CpuFeatures::hasAvx2AndFma() noexcept { return processorFeatures().avx2 && processorFeatures().fma; }
bool CpuFeatures::hasAvx512Vl() noexcept
{
    const auto& features = processorFeatures();
    return features.avx2 && features.avx512f && features.avx512vl;
}
    #else
// GCC and Clang read CPUID and XCR0 themselves (including the system's support for the wide
// registers). Initialising first is cheap and keeps the answer right even before the
// runtime's own start-up code has run.
bool CpuFeatures::hasSse2() noexcept
{
    __builtin_cpu_init();
    return __builtin_cpu_supports ("sse2");
}

bool CpuFeatures::hasAvx2() noexcept
{
    __builtin_cpu_init();
    return __builtin_cpu_supports ("avx2");
}

bool CpuFeatures::hasAvx2AndFma() noexcept
{
    __builtin_cpu_init();
    return __builtin_cpu_supports ("avx2") && __builtin_cpu_supports ("fma");
}

bool CpuFeatures::hasAvx512Vl() noexcept
{
    __builtin_cpu_init();
    return __builtin_cpu_supports ("avx2") && __builtin_cpu_supports ("avx512f") && __builtin_cpu_supports ("avx512vl");
}
    #endif
#endif

#if GRUNDVIK_NEON_KERNELS
bool CpuFeatures::hasNeon() noexcept
{
    #if defined(__linux__)
    return (getauxval (AT_HWCAP) & HWCAP_ASIMD) != 0;
    #else
    // Apple silicon and Windows on ARM require it.
    return true;
    #endif
}
#endif
