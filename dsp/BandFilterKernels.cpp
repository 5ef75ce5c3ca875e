/*
 * Runs the band network's four-section filter chains over a chunk of stereo samples, with one
 * implementation per instruction set. SSE2 packs the twenty chains into five four-lane vectors,
 * AVX2 with FMA packs them and the padding into three eight-lane vectors, and a plain loop serves
 * builds without SSE2. Each kernel filters every sample through all chains, stores the per-channel
 * band sums, limits them with batch erf() calls and then adds the weighted dry input. process()
 * takes the AVX2 path only when it is compiled in and requested. The two boolean template flags
 * fix at compile time whether coefficients and gains are read per sample.
 */
#include "BandFilterKernels.h"

#include "FastMath.h"

#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
#define QUAVEL_BAND_KERNELS_SSE2 1
#include <emmintrin.h>
#else
#define QUAVEL_BAND_KERNELS_SSE2 0
#endif

#if QUAVEL_HAS_AVX2_KERNELS
#include <immintrin.h>
#endif

namespace BandFilterKernels
{
// Must run on every Coefficients block before use. With g = 0 neither integrator of a padding lane
// moves, so zero states stay zero, and 1/d = 1 keeps the step finite. What a high-pass stage still
// passes on there is removed by the band gain of 0.
void silencePadding (Coefficients& c) noexcept
{
    for (int stage = 0; stage < numStages; ++stage)
    {
        for (int lane = numChains; lane < numLanes; ++lane)
        {
            c.g[stage][lane] = 0.0f;
            c.k[stage][lane] = 0.0f;
            c.inverseD[stage][lane] = 1.0f;
        }
    }
}

namespace
{
// Every kernel works in this order: sections in signal order, each section's output feeding
// the next; the high-pass sections return hp, the low-pass ones lp.
constexpr bool isHighPassStage (int stage) noexcept
{
    // Stages 0 and 2 are high-pass and stages 1 and 3 are low-pass.
    return (stage & 1) == 0;
}

#if QUAVEL_BAND_KERNELS_SSE2

// The twenty chains fill five vectors; vector v holds band 2v left, band 2v right,
// band 2v + 1 left, band 2v + 1 right.
constexpr int sseVectors = numChains / 4;

// One trapezoidal state-variable step on four lanes: hp = (x - k s1 - s2) / d, then band-pass and
// low-pass come from the two integrators. Each state advances by twice its increment (s1 + 2 g hp,
// s2 + 2 g bp).
inline __m128 stepSse2 (bool isHighPass, __m128 x, __m128& s1, __m128& s2, __m128 g, __m128 k, __m128 inverseD) noexcept
{
    const __m128 hp = _mm_mul_ps (_mm_sub_ps (_mm_sub_ps (x, _mm_mul_ps (k, s1)), s2), inverseD);
    const __m128 v = _mm_mul_ps (g, hp);
    const __m128 bp = _mm_add_ps (s1, v);
    s1 = _mm_add_ps (bp, v);
    const __m128 w = _mm_mul_ps (g, bp);
    const __m128 lp = _mm_add_ps (s2, w);
    s2 = _mm_add_ps (lp, w);
    return isHighPass ? hp : lp;
}

template <bool coefficientsRamp, bool gainsRamp>
void processSse2 (const Chunk& chunk) noexcept
{
    // The states live in locals for the whole chunk and are written back only at the end.
    __m128 s1[numStages][sseVectors];
    __m128 s2[numStages][sseVectors];

    for (int stage = 0; stage < numStages; ++stage)
    {
        for (int v = 0; v < sseVectors; ++v)
        {
            s1[stage][v] = _mm_load_ps (&chunk.states->s1[stage][4 * v]);
            s2[stage][v] = _mm_load_ps (&chunk.states->s2[stage][4 * v]);
        }
    }

    float* left = chunk.left;
    float* right = chunk.right;
    // erf() runs once per chunk over these buffers instead of once per sample. The dry weights are
    // buffered because a gains ramp changes them per sample.
    alignas (16) float sums[2][maxChunkSize];
    alignas (16) float dryWeights[maxChunkSize];

    for (int i = 0; i < chunk.numSamples; ++i)
    {
        // During a ramp, entry i belongs to sample i; otherwise entry 0 serves the whole chunk.
        const Coefficients& c = chunk.coefficients[coefficientsRamp ? i : 0];
        const Gains& gains = chunk.gains[gainsRamp ? i : 0];

        const float inLeft = left[i] * gains.input;
        const float inRight = right[i] * gains.input;
        // Left, right, left, right, matching the lane order of every vector.
        const __m128 x = _mm_setr_ps (inLeft, inRight, inLeft, inRight);

        __m128 sum = _mm_setzero_ps();

        for (int v = 0; v < sseVectors; ++v)
        {
            __m128 y = x;

            for (int stage = 0; stage < numStages; ++stage)
                y = stepSse2 (isHighPassStage (stage), y, s1[stage][v], s2[stage][v],
                              _mm_load_ps (&c.g[stage][4 * v]), _mm_load_ps (&c.k[stage][4 * v]), _mm_load_ps (&c.inverseD[stage][4 * v]));

            y = _mm_mul_ps (y, _mm_load_ps (&gains.band[4 * v]));

            // Lanes 0 and 1 carry the left and right sums, added in band order.
            const __m128 upper = _mm_movehl_ps (y, y);
            // movehl brings the odd band's pair into lanes 0 and 1. Vector 0 thus gives band 0 +
            // band 1, and each later vector adds band 2v, then band 2v + 1, the same addition
            // order as the plain loop.
            sum = v == 0 ? _mm_add_ps (y, upper) : _mm_add_ps (_mm_add_ps (sum, y), upper);
        }

        sums[0][i] = _mm_cvtss_f32 (sum);
        sums[1][i] = _mm_cvtss_f32 (_mm_shuffle_ps (sum, sum, _MM_SHUFFLE (1, 1, 1, 1)));
        dryWeights[i] = gains.dry;
    }

    // Only the first numSamples entries were written, so only those are limited.
    FastMath::erfInPlace (sums[0], chunk.numSamples);
    FastMath::erfInPlace (sums[1], chunk.numSamples);

    for (int i = 0; i < chunk.numSamples; ++i)
    {
        // left[i] still holds the unscaled input, because the filter loop only read it.
        left[i] = dryWeights[i] * left[i] + sums[0][i];
        right[i] = dryWeights[i] * right[i] + sums[1][i];
    }

    // Padding lanes 20 to 23 are neither loaded nor stored by this kernel.
    for (int stage = 0; stage < numStages; ++stage)
    {
        for (int v = 0; v < sseVectors; ++v)
        {
            _mm_store_ps (&chunk.states->s1[stage][4 * v], s1[stage][v]);
            _mm_store_ps (&chunk.states->s2[stage][4 * v], s2[stage][v]);
        }
    }
}

#else

// Off x86: the same steps one lane at a time.
template <bool coefficientsRamp, bool gainsRamp>
void processPlain (const Chunk& chunk) noexcept
{
    States& st = *chunk.states;
    alignas (16) float sums[2][maxChunkSize];
    alignas (16) float dryWeights[maxChunkSize];

    for (int i = 0; i < chunk.numSamples; ++i)
    {
        const Coefficients& c = chunk.coefficients[coefficientsRamp ? i : 0];
        const Gains& gains = chunk.gains[gainsRamp ? i : 0];
        const float in[2] = {chunk.left[i] * gains.input, chunk.right[i] * gains.input};
        float sum[2] = {0.0f, 0.0f};

        for (int lane = 0; lane < numChains; ++lane)
        {
            // Even lanes take the left input and odd lanes the right, as in the vector layout.
            float y = in[lane & 1];

            for (int stage = 0; stage < numStages; ++stage)
            {
                float& s1 = st.s1[stage][lane];
                float& s2 = st.s2[stage][lane];
                const float hp = (y - c.k[stage][lane] * s1 - s2) * c.inverseD[stage][lane];
                const float v = c.g[stage][lane] * hp;
                const float bp = s1 + v;
                s1 = bp + v;
                const float w = c.g[stage][lane] * bp;
                const float lp = s2 + w;
                s2 = lp + w;
                y = isHighPassStage (stage) ? hp : lp;
            }

            // Lanes are visited in order, so each channel adds bands 0 to 9 in order.
            sum[lane & 1] += y * gains.band[lane];
        }

        sums[0][i] = sum[0];
        sums[1][i] = sum[1];
        dryWeights[i] = gains.dry;
    }

    FastMath::erfInPlace (sums[0], chunk.numSamples);
    FastMath::erfInPlace (sums[1], chunk.numSamples);

    for (int i = 0; i < chunk.numSamples; ++i)
    {
        chunk.left[i] = dryWeights[i] * chunk.left[i] + sums[0][i];
        chunk.right[i] = dryWeights[i] * chunk.right[i] + sums[1][i];
    }
}

#endif

void processBaseline (const Chunk& chunk) noexcept
{
#if QUAVEL_BAND_KERNELS_SSE2
// One name for whichever kernel was compiled, so the four ramp combinations are written once.
#define QUAVEL_BAND_KERNEL processSse2
#else
#define QUAVEL_BAND_KERNEL processPlain
#endif
    // Each combination is its own instantiation, so the per-sample index choice costs nothing
    // inside the loop.
    if (chunk.doCoefficientsRamp)
    {
        if (chunk.doGainsRamp)
            QUAVEL_BAND_KERNEL<true, true> (chunk);
        else
            QUAVEL_BAND_KERNEL<true, false> (chunk);
    }
    else
    {
        if (chunk.doGainsRamp)
            QUAVEL_BAND_KERNEL<false, true> (chunk);
        else
            QUAVEL_BAND_KERNEL<false, false> (chunk);
    }
#undef QUAVEL_BAND_KERNEL
}

#if QUAVEL_HAS_AVX2_KERNELS

// The twenty chains and four silent lanes fill three vectors of eight.
constexpr int avxVectors = numLanes / 8;

template <bool isHighPass>
QUAVEL_TARGET_AVX2 inline __m256 stepAvx2 (__m256 x, __m256& s1, __m256& s2, const float* g, const float* k, const float* inverseD) noexcept
{
    const __m256 gv = _mm256_load_ps (g);
    const __m256 two = _mm256_set1_ps (2.0f);
    // k s1 + s2 is formed in one fused step, so hp rounds differently from the SSE2 and plain
    // kernels.
    const __m256 hp = _mm256_mul_ps (_mm256_sub_ps (x, _mm256_fmadd_ps (_mm256_load_ps (k), s1, s2)), _mm256_load_ps (inverseD));
    // bp = s1 + g hp and lp = s2 + g bp, each with a single rounding.
    const __m256 bp = _mm256_fmadd_ps (gv, hp, s1);
    const __m256 lp = _mm256_fmadd_ps (gv, bp, s2);
    // s1 + 2 g hp and s2 + 2 g bp, each in one rounding from the band-pass and low-pass outputs.
    s1 = _mm256_fmsub_ps (two, bp, s1);
    s2 = _mm256_fmsub_ps (two, lp, s2);
    return isHighPass ? hp : lp;
}

template <bool coefficientsRamp, bool gainsRamp>
QUAVEL_TARGET_AVX2 void processAvx2 (const Chunk& chunk) noexcept
{
    __m256 s1[numStages][avxVectors];
    __m256 s2[numStages][avxVectors];

    for (int stage = 0; stage < numStages; ++stage)
    {
        for (int v = 0; v < avxVectors; ++v)
        {
            s1[stage][v] = _mm256_load_ps (&chunk.states->s1[stage][8 * v]);
            s2[stage][v] = _mm256_load_ps (&chunk.states->s2[stage][8 * v]);
        }
    }

    float* left = chunk.left;
    float* right = chunk.right;
    // Left and right sums interleaved: erf() does not care about the order.
    alignas (32) float sums[2 * maxChunkSize];
    alignas (32) float dryWeights[maxChunkSize];

    for (int i = 0; i < chunk.numSamples; ++i)
    {
        const Coefficients& c = chunk.coefficients[coefficientsRamp ? i : 0];
        const Gains& gains = chunk.gains[gainsRamp ? i : 0];

        // The two scaled inputs sit in the low 64 bits and are broadcast as one double. This gives
        // left, right repeated four times, matching even-left, odd-right lanes.
        const __m128 pair = _mm_unpacklo_ps (_mm_set_ss (left[i] * gains.input), _mm_set_ss (right[i] * gains.input));
        const __m256 x = _mm256_castpd_ps (_mm256_broadcastsd_pd (_mm_castps_pd (pair)));

        __m256 sum = _mm256_setzero_ps();

        for (int v = 0; v < avxVectors; ++v)
        {
            const int lane = 8 * v;
            // Stages are unrolled as high, low, high, low, so each step's filter type is a
            // template constant.
            __m256 y = stepAvx2<true> (x, s1[0][v], s2[0][v], &c.g[0][lane], &c.k[0][lane], &c.inverseD[0][lane]);
            y = stepAvx2<false> (y, s1[1][v], s2[1][v], &c.g[1][lane], &c.k[1][lane], &c.inverseD[1][lane]);
            y = stepAvx2<true> (y, s1[2][v], s2[2][v], &c.g[2][lane], &c.k[2][lane], &c.inverseD[2][lane]);
            y = stepAvx2<false> (y, s1[3][v], s2[3][v], &c.g[3][lane], &c.k[3][lane], &c.inverseD[3][lane]);
            // Band gains (0 on padding lanes) weight each chain as it is accumulated. This band
            // order differs from the SSE2 kernel's, so the sums agree only within rounding.
            sum = _mm256_fmadd_ps (y, _mm256_load_ps (&gains.band[lane]), sum);
        }

        // Even lanes are left chains, odd lanes right ones.
        __m128 half = _mm_add_ps (_mm256_castps256_ps128 (sum), _mm256_extractf128_ps (sum, 1));
        // After the upper half and then lanes 2 and 3 are folded down, lane 0 holds the left sum
        // and lane 1 the right.
        half = _mm_add_ps (half, _mm_movehl_ps (half, half));
        // Writes both sums at once, left then right, for sample i.
        _mm_storel_pi (reinterpret_cast<__m64*> (sums + 2 * i), half);
        dryWeights[i] = gains.dry;
    }

    // One call over 2 x numSamples values covers both channels.
    FastMath::avx2::erfInPlace (sums, 2 * chunk.numSamples);

    for (int i = 0; i < chunk.numSamples; ++i)
    {
        // Dry weight times input plus the limited sum, in one rounding.
        left[i] = std::fma (dryWeights[i], left[i], sums[2 * i]);
        right[i] = std::fma (dryWeights[i], right[i], sums[2 * i + 1]);
    }

    for (int stage = 0; stage < numStages; ++stage)
    {
        for (int v = 0; v < avxVectors; ++v)
        {
            // Unlike SSE2, all 24 lanes are written back, padding included.
            _mm256_store_ps (&chunk.states->s1[stage][8 * v], s1[stage][v]);
            _mm256_store_ps (&chunk.states->s2[stage][8 * v], s2[stage][v]);
        }
    }
}

QUAVEL_TARGET_AVX2 void processWide (const Chunk& chunk) noexcept
{
    if (chunk.doCoefficientsRamp)
    {
        if (chunk.doGainsRamp)
            processAvx2<true, true> (chunk);
        else
            processAvx2<true, false> (chunk);
    }
    else
    {
        if (chunk.doGainsRamp)
            processAvx2<false, true> (chunk);
        else
            processAvx2<false, false> (chunk);
    }
}

#endif
} // namespace

void process (simd::Level level, const Chunk& chunk) noexcept
{
#if QUAVEL_HAS_AVX2_KERNELS
    // With the AVX2 kernels compiled out, the level is ignored and the baseline runs.
    if (level == simd::Level::avx2)
    {
        processWide (chunk);
        return;
    }
#else
    (void) level;
#endif

    processBaseline (chunk);
}
} // namespace BandFilterKernels
