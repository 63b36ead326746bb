// The processor checks that guard the instruction-set kernels. MSVC and clang-cl builds decode
// CPUID and XCR0 themselves; here the same decoding meets this machine's registers and GCC's
// or Clang's own answer, and processors whose system does not save the wide registers.

#include "engine/CpuFeatures.h"

#include <gtest/gtest.h>

#if GRUNDVIK_X86_KERNELS

    #if ! defined(_MSC_VER)
        #include <cpuid.h>

TEST (CpuFeatures, DecodedRegistersAgreeWithTheCompilersRuntime)
{
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    ASSERT_TRUE (__get_cpuid (1, &eax, &ebx, &ecx, &edx));
    const auto leaf1Ecx = ecx, leaf1Edx = edx;

    unsigned leaf7Ebx = 0;

    if (__get_cpuid_max (0, nullptr) >= 7)
    {
        __cpuid_count (7, 0, eax, ebx, ecx, edx);
        leaf7Ebx = ebx;
    }

    unsigned long long xcr0 = 0;

    if ((leaf1Ecx & bit_OSXSAVE) != 0)
    {
        unsigned low = 0, high = 0;
        asm volatile ("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
        xcr0 = (static_cast<unsigned long long> (high) << 32) | low;
    }

    const auto decoded = CpuFeatures::X86Features::decode (leaf1Ecx, leaf1Edx, leaf7Ebx, xcr0);
    __builtin_cpu_init();

    EXPECT_EQ (decoded.sse2, __builtin_cpu_supports ("sse2") != 0);
    EXPECT_EQ (decoded.avx2, __builtin_cpu_supports ("avx2") != 0);
    EXPECT_EQ (decoded.fma, __builtin_cpu_supports ("fma") != 0);
    EXPECT_EQ (decoded.avx512f, __builtin_cpu_supports ("avx512f") != 0);
    EXPECT_EQ (decoded.avx512vl, __builtin_cpu_supports ("avx512vl") != 0);

    // And the checks the dispatchers ask are the compiler's answers.
    EXPECT_EQ (CpuFeatures::hasAvx2(), __builtin_cpu_supports ("avx2") != 0);
    EXPECT_EQ (CpuFeatures::hasAvx2AndFma(), __builtin_cpu_supports ("avx2") && __builtin_cpu_supports ("fma"));
}
    #endif

TEST (CpuFeatures, WideRegistersCountOnlyWhenTheSystemSavesThem)
{
    // A processor with SSE2, FMA, AVX, AVX2, AVX-512 F and VL, under systems that enable
    // less and less of its register state.
    constexpr unsigned leaf1Ecx = (1u << 12) | (1u << 27) | (1u << 28);
    constexpr unsigned leaf1Edx = 1u << 26;
    constexpr unsigned leaf7Ebx = (1u << 5) | (1u << 16) | (1u << 31);

    const struct
    {
        const char* system;
        unsigned ecx;
        unsigned long long xcr0;
        bool wide, widest;
    } cases[] {
        { "saves every register", leaf1Ecx, 0xe7, true, true },
        { "saves no 512-bit state", leaf1Ecx, 0x07, true, false },
        { "saves only part of the 512-bit state", leaf1Ecx, 0x67, true, false },
        { "saves the 128-bit registers only", leaf1Ecx, 0x03, false, false },
        { "has XSAVE off", leaf1Ecx & ~(1u << 27), 0xe7, false, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.system);
        const auto features = CpuFeatures::X86Features::decode (c.ecx, leaf1Edx, leaf7Ebx, c.xcr0);
        EXPECT_TRUE (features.sse2);
        EXPECT_EQ (features.avx2, c.wide);
        EXPECT_EQ (features.fma, c.wide);
        EXPECT_EQ (features.avx512f, c.widest);
        EXPECT_EQ (features.avx512vl, c.widest);
    }

    // A processor without AVX2 or AVX-512 under a system that saves everything.
    const auto older = CpuFeatures::X86Features::decode (leaf1Ecx, leaf1Edx, 0, 0xe7);
    EXPECT_FALSE (older.avx2);
    EXPECT_FALSE (older.avx512f);
    EXPECT_TRUE (older.fma);
}

#endif
