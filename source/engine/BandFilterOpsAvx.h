#pragma once

#include <immintrin.h>

/** Four bands in one 256-bit register. Shared by the AVX2 and the AVX-512 kernel files, each of
    which compiles its own copy (hence the anonymous namespace) with its own flags. */
namespace
{
struct AvxOps
{
    static constexpr bool unrollsPipelineEdges = true;

    using V = __m256d;
    using W = __m128;

    static V broadcast (double x) noexcept { return _mm256_set1_pd (x); }
    static V load (const double* p) noexcept { return _mm256_loadu_pd (p); }
    static W loadWeights (const float* p) noexcept { return _mm_loadu_ps (p); }
    static void store (double* p, V v) noexcept { _mm256_storeu_pd (p, v); }

    static V add (V a, V b) noexcept { return _mm256_add_pd (a, b); }
    static V sub (V a, V b) noexcept { return _mm256_sub_pd (a, b); }
    static V mul (V a, V b) noexcept { return _mm256_mul_pd (a, b); }

    static V roundToFloat (V v) noexcept { return _mm256_cvtps_pd (_mm256_cvtpd_ps (v)); }

    static V shiftIn (V previous, double x) noexcept
    {
        return _mm256_blend_pd (_mm256_permute4x64_pd (previous, _MM_SHUFFLE (2, 1, 0, 0)), _mm256_set1_pd (x), 1);
    }

    static V broadcastLastAsFloat (V v) noexcept { return roundToFloat (_mm256_permute4x64_pd (v, _MM_SHUFFLE (3, 3, 3, 3))); }

    static V weightedSquares (V v, W weights) noexcept
    {
        const auto s = _mm256_cvtps_pd (_mm_mul_ps (_mm256_cvtpd_ps (v), weights));
        return _mm256_mul_pd (s, s);
    }
};
} // namespace
