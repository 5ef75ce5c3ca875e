#pragma once

#include "SimdLevel.h"

/**
    The band network's block path as plain data and one kernel per vector level.

    Lane 2b + c is band b's chain on channel c (0 left, 1 right); lanes 20 to 23 pad the twenty
    chains to three eight-float vectors and stay silent (g = k = 0, 1/d = 1, gain 0). Each chain
    is four trapezoidal state-variable sections (high-pass, low-pass, high-pass, low-pass).

    A kernel filters a chunk of stereo samples in place: the input times the +16 dB boost and the
    bank gain feeds every chain, each chain's output is scaled by its band gain, the bands are
    summed per channel and limited by erf(), and the dry weight times the input is added. It
    reads coefficients and gains either once for the whole chunk or once per sample (while a
    ramp runs), and leaves the integrator states where the chunk ends.

    Audio thread; no allocation, no locks. Every kernel computes the scalar reference's result
    within float rounding (it multiplies by 1/d where the reference divides by d, and the AVX2
    kernel fuses multiplies and adds), not bit for bit.
*/
namespace BandFilterKernels
{
constexpr int numChains = 20;
constexpr int numLanes = 24;
constexpr int numStages = 4;
/** Longest chunk a kernel takes. */
constexpr int maxChunkSize = 128;

/** The step coefficients of every section: g = tan(pi fc / fs), k = 2R + g, and 1 / (1 + 2Rg + g^2). */
struct alignas (32) Coefficients
{
    float g[numStages][numLanes];
    float k[numStages][numLanes];
    float inverseD[numStages][numLanes];
};

/** Each lane's band gain (knob plus selection, capped), the bank gain and the dry weight. */
struct alignas (32) Gains
{
    float band[numLanes];
    float input;
    float dry;
};

/** The two integrator states of every section. */
struct alignas (32) States
{
    float s1[numStages][numLanes];
    float s2[numStages][numLanes];
};

struct Chunk
{
    States* states;
    /** One entry, or one per sample when doCoefficientsRamp. */
    const Coefficients* coefficients;
    /** One entry, or one per sample when doGainsRamp. */
    const Gains* gains;
    bool doCoefficientsRamp;
    bool doGainsRamp;
    float* left;
    float* right;
    /** 1 .. maxChunkSize. */
    int numSamples;
};

/** Fills the four padding lanes of c so that they stay silent. */
void silencePadding (Coefficients& c) noexcept;

/** The kernel for level: SSE2 (or plain C++ off x86) for the baseline, AVX2 with FMA otherwise. */
void process (simd::Level level, const Chunk& chunk) noexcept;
} // namespace BandFilterKernels
