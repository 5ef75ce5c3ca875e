/*
 * Applies tanh or erf in place over float buffers. The two dispatchers send simd::Level::avx2 to
 * eight-lane kernels, compiled only when QUAVEL_HAS_AVX2_KERNELS is set. Every other level, or a
 * build without those kernels, goes to the two-argument overloads. The eight-lane path shares one
 * exp8() core. tanh8 and erf8 each blend a polynomial used near zero with an exp-based form used
 * beyond a threshold, and applyInPlace() drives either over full groups of eight and then a masked
 * tail.
 */
#include "FastMath.h"

#if QUAVEL_HAS_AVX2_KERNELS
#include <immintrin.h>
#endif

namespace FastMath
{
#if QUAVEL_HAS_AVX2_KERNELS
namespace
{
using namespace detail;

QUAVEL_TARGET_AVX2 inline __m256 exp8 (__m256 x) noexcept
{
    // After clamping, x is split as n·ln2 + r with n = floor(x·log2e + 0.5). ln2 is subtracted in
    // two parts to keep r accurate, and a polynomial in r gives e^r.
    x = _mm256_min_ps (_mm256_max_ps (x, _mm256_set1_ps (-expHi)), _mm256_set1_ps (expHi));
    const __m256 fx = _mm256_floor_ps (_mm256_fmadd_ps (x, _mm256_set1_ps (log2e), _mm256_set1_ps (0.5f)));
    x = _mm256_fnmadd_ps (fx, _mm256_set1_ps (ln2Hi), x);
    x = _mm256_fnmadd_ps (fx, _mm256_set1_ps (ln2Lo), x);
    const __m256 z = _mm256_mul_ps (x, x);
    __m256 y = _mm256_set1_ps (expP[0]);
    for (int i = 1; i < 6; ++i)
        y = _mm256_fmadd_ps (y, x, _mm256_set1_ps (expP[i]));
    y = _mm256_add_ps (_mm256_fmadd_ps (y, z, x), _mm256_set1_ps (1.0f));
    // 2^n is built directly as float bits: n plus the exponent bias 127, shifted into the exponent
    // field.
    const __m256i bits = _mm256_slli_epi32 (_mm256_add_epi32 (_mm256_cvttps_epi32 (fx), _mm256_set1_epi32 (0x7f)), 23);
    return _mm256_mul_ps (y, _mm256_castsi256_ps (bits));
}

QUAVEL_TARGET_AVX2 inline __m256 signBit8() noexcept
{
    return _mm256_castsi256_ps (_mm256_set1_epi32 ((int) 0x80000000u));
}

QUAVEL_TARGET_AVX2 inline __m256 tanh8 (__m256 x) noexcept
{
    const __m256 a = _mm256_andnot_ps (signBit8(), x);

    const __m256 z = _mm256_mul_ps (x, x);
    __m256 p = _mm256_set1_ps (tanhP[0]);
    for (int i = 1; i < 5; ++i)
        p = _mm256_fmadd_ps (p, z, _mm256_set1_ps (tanhP[i]));
    const __m256 small = _mm256_fmadd_ps (_mm256_mul_ps (p, z), x, x);

    // For large |x|, tanh = 1 - 2/(e^(2|x|) + 1). Capping |x| keeps the exponential finite, and
    // the sign of x is ORed back afterwards.
    const __m256 e = exp8 (_mm256_mul_ps (_mm256_set1_ps (2.0f), _mm256_min_ps (a, _mm256_set1_ps (tanhLimit))));
    const __m256 r = _mm256_sub_ps (_mm256_set1_ps (1.0f), _mm256_div_ps (_mm256_set1_ps (2.0f), _mm256_add_ps (e, _mm256_set1_ps (1.0f))));
    const __m256 large = _mm256_or_ps (r, _mm256_and_ps (x, signBit8()));

    // Lanes with |x| below tanhSmall take the odd polynomial x + x·z·p(z) instead.
    return _mm256_blendv_ps (large, small, _mm256_cmp_ps (a, _mm256_set1_ps (tanhSmall), _CMP_LT_OQ));
}

QUAVEL_TARGET_AVX2 inline __m256 erf8 (__m256 x) noexcept
{
    const __m256 a = _mm256_andnot_ps (signBit8(), x);

    const __m256 z = _mm256_mul_ps (x, x);
    __m256 p = _mm256_set1_ps (erfT[0]);
    for (int i = 1; i < erfTerms; ++i)
        p = _mm256_fmadd_ps (p, z, _mm256_set1_ps (erfT[i]));
    const __m256 small = _mm256_mul_ps (p, x);

    const __m256 c = _mm256_min_ps (a, _mm256_set1_ps (erfLimit));
    // Beyond erfSmall, erf(|x|) is 1 - t·q(t)·e^(-c²) with t = 1/(1 + erfPoint·c), where c is |x|
    // capped at erfLimit; below that threshold the result is x·p(x²).
    const __m256 t = _mm256_div_ps (_mm256_set1_ps (1.0f), _mm256_fmadd_ps (_mm256_set1_ps (erfPoint), c, _mm256_set1_ps (1.0f)));
    __m256 q = _mm256_set1_ps (erfA[0]);
    for (int i = 1; i < 5; ++i)
        q = _mm256_fmadd_ps (q, t, _mm256_set1_ps (erfA[i]));
    const __m256 ex = exp8 (_mm256_sub_ps (_mm256_setzero_ps(), _mm256_mul_ps (c, c)));
    const __m256 r = _mm256_fnmadd_ps (_mm256_mul_ps (q, t), ex, _mm256_set1_ps (1.0f));
    const __m256 large = _mm256_or_ps (r, _mm256_and_ps (x, signBit8()));

    return _mm256_blendv_ps (large, small, _mm256_cmp_ps (a, _mm256_set1_ps (erfSmall), _CMP_LT_OQ));
}

// The lanes below numLeft, for the tail of a block.
QUAVEL_TARGET_AVX2 inline __m256i tailMask (int numLeft) noexcept
{
    // A lane is all ones where its index is below numLeft: numLeft = 3 selects lanes 0, 1 and 2.
    return _mm256_cmpgt_epi32 (_mm256_set1_epi32 (numLeft), _mm256_setr_epi32 (0, 1, 2, 3, 4, 5, 6, 7));
}

// The tail goes through the same eight-wide formula (masked), so a value's result does not
// depend on where in a block it sits.
template <__m256 (*function8) (__m256) noexcept>
QUAVEL_TARGET_AVX2 void applyInPlace (float* x, int numSamples) noexcept
{
    int i = 0;
    for (; i + 8 <= numSamples; i += 8)
        _mm256_storeu_ps (x + i, function8 (_mm256_loadu_ps (x + i)));

    if (i < numSamples)
    {
        const __m256i mask = tailMask (numSamples - i);
        // The masked load reads zeros into unselected lanes and the masked store writes only
        // selected ones, so no memory past numSamples is touched.
        _mm256_maskstore_ps (x + i, mask, function8 (_mm256_maskload_ps (x + i, mask)));
    }
}
} // namespace

namespace avx2
{
QUAVEL_TARGET_AVX2 void tanhInPlace (float* x, int numSamples) noexcept
{
    applyInPlace<tanh8> (x, numSamples);
}

QUAVEL_TARGET_AVX2 void erfInPlace (float* x, int numSamples) noexcept
{
    applyInPlace<erf8> (x, numSamples);
}
} // namespace avx2
#endif

void tanhInPlace (float* x, int numSamples, simd::Level level) noexcept
{
#if QUAVEL_HAS_AVX2_KERNELS
    if (level == simd::Level::avx2)
    {
        avx2::tanhInPlace (x, numSamples);
        return;
    }
#endif

    (void) level;
    tanhInPlace (x, numSamples);
}

void erfInPlace (float* x, int numSamples, simd::Level level) noexcept
{
#if QUAVEL_HAS_AVX2_KERNELS
    if (level == simd::Level::avx2)
    {
        avx2::erfInPlace (x, numSamples);
        return;
    }
#endif

    (void) level;
    erfInPlace (x, numSamples);
}
} // namespace FastMath
