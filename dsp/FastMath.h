#pragma once

#include "SimdLevel.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define QUAVEL_FAST_MATH_SSE2 1
#endif

/**
    tanh and erf for the audio path, four samples at a time where SSE2 is available, each within
    a few float ulps of the C library's result (checked against it in the tests). The scalar
    forms compute exactly what the vector forms compute, so block tails match block bodies.
    The AVX2 forms (eight at a time, with fused multiply-adds) agree with them within float
    rounding, not bit for bit. Any thread; no state.
*/
namespace FastMath
{
namespace detail
{
// exp(x) by range reduction to r = x - n ln 2 and a degree-5 polynomial on r.
constexpr float expHi = 88.3762626647949f;
constexpr float log2e = 1.44269504088896341f;
constexpr float ln2Hi = 0.693359375f;
constexpr float ln2Lo = -2.12194440e-4f;
constexpr float expP[] = {1.9875691500e-4f, 1.3981999507e-3f, 8.3334519073e-3f,
                          4.1665795894e-2f, 1.6666665459e-1f, 5.0000001201e-1f};

// tanh on |x| < 0.625: x + x^3 P(x^2).
constexpr float tanhSmall = 0.625f;
constexpr float tanhP[] = {-5.70498872745e-3f, 2.06390887954e-2f, -5.37397155531e-2f,
                           1.33314422036e-1f, -3.33332819422e-1f};
constexpr float tanhLimit = 9.0f; // tanh(9) rounds to 1 in float

// erf on |x| < 1: the Taylor series 2/sqrt(pi) sum (-1)^n x^(2n+1) / (n! (2n+1)), to n = 10.
constexpr float erfSmall = 1.0f;
constexpr double twoOverRootPi = 1.1283791670955126;
constexpr float erfT[] = {(float) (twoOverRootPi / 76204800.0), (float) (-twoOverRootPi / 6894720.0),
                          (float) (twoOverRootPi / 685440.0), (float) (-twoOverRootPi / 75600.0),
                          (float) (twoOverRootPi / 9360.0), (float) (-twoOverRootPi / 1320.0),
                          (float) (twoOverRootPi / 216.0), (float) (-twoOverRootPi / 42.0),
                          (float) (twoOverRootPi / 10.0), (float) (-twoOverRootPi / 3.0),
                          (float) twoOverRootPi};
constexpr int erfTerms = 11;
// erf on |x| >= 1: 1 - t (a1 + t (a2 + ...)) exp(-x^2) with t = 1 / (1 + p x).
constexpr float erfPoint = 0.3275911f;
constexpr float erfA[] = {1.061405429f, -1.453152027f, 1.421413741f, -0.284496736f, 0.254829592f};
constexpr float erfLimit = 4.0f; // erf(4) rounds to 1 in float

inline float expScalar (float x) noexcept
{
    x = std::fmin (std::fmax (x, -expHi), expHi);
    float fx = x * log2e + 0.5f;
    const float truncated = (float) (int32_t) fx;
    fx = truncated > fx ? truncated - 1.0f : truncated;
    x = x - fx * ln2Hi;
    x = x - fx * ln2Lo;
    const float z = x * x;
    float y = expP[0];
    for (int i = 1; i < 6; ++i)
        y = y * x + expP[i];
    y = y * z + x;
    y = y + 1.0f;
    const int32_t bits = ((int32_t) fx + 0x7f) << 23;
    float scale;
    std::memcpy (&scale, &bits, sizeof (scale));
    return y * scale;
}
} // namespace detail

/** tanh of x, for any finite x. */
inline float tanh (float x) noexcept
{
    using namespace detail;
    const float a = std::fabs (x);

    if (a < tanhSmall)
    {
        const float z = x * x;
        float p = tanhP[0];
        for (int i = 1; i < 5; ++i)
            p = p * z + tanhP[i];
        return p * z * x + x;
    }

    const float e = expScalar (2.0f * std::fmin (a, tanhLimit));
    const float r = 1.0f - 2.0f / (e + 1.0f);
    return std::copysign (r, x);
}

/** erf of x, for any finite x. */
inline float erf (float x) noexcept
{
    using namespace detail;
    const float a = std::fabs (x);

    if (a < erfSmall)
    {
        const float z = x * x;
        float p = erfT[0];
        for (int i = 1; i < erfTerms; ++i)
            p = p * z + erfT[i];
        return p * x;
    }

    const float c = std::fmin (a, erfLimit);
    const float t = 1.0f / (1.0f + erfPoint * c);
    float p = erfA[0];
    for (int i = 1; i < 5; ++i)
        p = p * t + erfA[i];
    const float r = 1.0f - p * t * expScalar (-c * c);
    return std::copysign (r, x);
}

#if QUAVEL_FAST_MATH_SSE2
namespace detail
{
inline __m128 select (__m128 mask, __m128 ifTrue, __m128 ifFalse) noexcept
{
    return _mm_or_ps (_mm_and_ps (mask, ifTrue), _mm_andnot_ps (mask, ifFalse));
}

inline __m128 exp4 (__m128 x) noexcept
{
    x = _mm_min_ps (_mm_max_ps (x, _mm_set1_ps (-expHi)), _mm_set1_ps (expHi));
    __m128 fx = _mm_add_ps (_mm_mul_ps (x, _mm_set1_ps (log2e)), _mm_set1_ps (0.5f));
    const __m128 truncated = _mm_cvtepi32_ps (_mm_cvttps_epi32 (fx));
    const __m128 tooBig = _mm_and_ps (_mm_cmpgt_ps (truncated, fx), _mm_set1_ps (1.0f));
    fx = _mm_sub_ps (truncated, tooBig);
    x = _mm_sub_ps (x, _mm_mul_ps (fx, _mm_set1_ps (ln2Hi)));
    x = _mm_sub_ps (x, _mm_mul_ps (fx, _mm_set1_ps (ln2Lo)));
    const __m128 z = _mm_mul_ps (x, x);
    __m128 y = _mm_set1_ps (expP[0]);
    for (int i = 1; i < 6; ++i)
        y = _mm_add_ps (_mm_mul_ps (y, x), _mm_set1_ps (expP[i]));
    y = _mm_add_ps (_mm_mul_ps (y, z), x);
    y = _mm_add_ps (y, _mm_set1_ps (1.0f));
    const __m128i bits = _mm_slli_epi32 (_mm_add_epi32 (_mm_cvttps_epi32 (fx), _mm_set1_epi32 (0x7f)), 23);
    return _mm_mul_ps (y, _mm_castsi128_ps (bits));
}

inline __m128 signOf (__m128 x) noexcept
{
    return _mm_and_ps (x, _mm_castsi128_ps (_mm_set1_epi32 ((int) 0x80000000u)));
}

inline __m128 abs4 (__m128 x) noexcept
{
    return _mm_andnot_ps (_mm_castsi128_ps (_mm_set1_epi32 ((int) 0x80000000u)), x);
}
} // namespace detail

/** tanh of four values. */
inline __m128 tanh4 (__m128 x) noexcept
{
    using namespace detail;
    const __m128 a = abs4 (x);

    const __m128 z = _mm_mul_ps (x, x);
    __m128 p = _mm_set1_ps (tanhP[0]);
    for (int i = 1; i < 5; ++i)
        p = _mm_add_ps (_mm_mul_ps (p, z), _mm_set1_ps (tanhP[i]));
    const __m128 small = _mm_add_ps (_mm_mul_ps (_mm_mul_ps (p, z), x), x);

    const __m128 e = exp4 (_mm_mul_ps (_mm_set1_ps (2.0f), _mm_min_ps (a, _mm_set1_ps (tanhLimit))));
    const __m128 r = _mm_sub_ps (_mm_set1_ps (1.0f), _mm_div_ps (_mm_set1_ps (2.0f), _mm_add_ps (e, _mm_set1_ps (1.0f))));
    const __m128 large = _mm_or_ps (r, signOf (x));

    return select (_mm_cmplt_ps (a, _mm_set1_ps (tanhSmall)), small, large);
}

/** erf of four values. */
inline __m128 erf4 (__m128 x) noexcept
{
    using namespace detail;
    const __m128 a = abs4 (x);

    const __m128 z = _mm_mul_ps (x, x);
    __m128 p = _mm_set1_ps (erfT[0]);
    for (int i = 1; i < erfTerms; ++i)
        p = _mm_add_ps (_mm_mul_ps (p, z), _mm_set1_ps (erfT[i]));
    const __m128 small = _mm_mul_ps (p, x);

    const __m128 c = _mm_min_ps (a, _mm_set1_ps (erfLimit));
    const __m128 t = _mm_div_ps (_mm_set1_ps (1.0f), _mm_add_ps (_mm_set1_ps (1.0f), _mm_mul_ps (_mm_set1_ps (erfPoint), c)));
    __m128 q = _mm_set1_ps (erfA[0]);
    for (int i = 1; i < 5; ++i)
        q = _mm_add_ps (_mm_mul_ps (q, t), _mm_set1_ps (erfA[i]));
    const __m128 ex = exp4 (_mm_sub_ps (_mm_setzero_ps(), _mm_mul_ps (c, c)));
    const __m128 r = _mm_sub_ps (_mm_set1_ps (1.0f), _mm_mul_ps (_mm_mul_ps (q, t), ex));
    const __m128 large = _mm_or_ps (r, signOf (x));

    return select (_mm_cmplt_ps (a, _mm_set1_ps (erfSmall)), small, large);
}
#endif

/** Applies tanh to numSamples values in place. */
inline void tanhInPlace (float* x, int numSamples) noexcept
{
    int i = 0;
#if QUAVEL_FAST_MATH_SSE2
    for (; i + 4 <= numSamples; i += 4)
        _mm_storeu_ps (x + i, tanh4 (_mm_loadu_ps (x + i)));
#endif
    for (; i < numSamples; ++i)
        x[i] = FastMath::tanh (x[i]);
}

/** Applies erf to numSamples values in place. */
inline void erfInPlace (float* x, int numSamples) noexcept
{
    int i = 0;
#if QUAVEL_FAST_MATH_SSE2
    for (; i + 4 <= numSamples; i += 4)
        _mm_storeu_ps (x + i, erf4 (_mm_loadu_ps (x + i)));
#endif
    for (; i < numSamples; ++i)
        x[i] = FastMath::erf (x[i]);
}

/** tanhInPlace() with the kernel for level. */
void tanhInPlace (float* x, int numSamples, simd::Level level) noexcept;

/** erfInPlace() with the kernel for level. */
void erfInPlace (float* x, int numSamples, simd::Level level) noexcept;

#if QUAVEL_HAS_AVX2_KERNELS
/** The AVX2 kernels, eight values at a time and the tail masked: only where AVX2 and FMA run. */
namespace avx2
{
QUAVEL_TARGET_AVX2 void tanhInPlace (float* x, int numSamples) noexcept;
QUAVEL_TARGET_AVX2 void erfInPlace (float* x, int numSamples) noexcept;
} // namespace avx2
#endif
} // namespace FastMath
