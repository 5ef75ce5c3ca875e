#include "BandFilterNetwork.h"

#include "FastMath.h"

#include <algorithm>
#include <cmath>

#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
#define QUAVEL_BAND_FILTER_SSE2 1
#include <emmintrin.h>
#else
#define QUAVEL_BAND_FILTER_SSE2 0
#endif

namespace
{
struct BandSetup
{
    float highPassHz;
    float lowPassHz;
    float resonance;
};

constexpr std::array<BandSetup, BandFilterNetwork::numBands> bandSetups{{
    {20.0f, 37.0f, 0.8232f},
    {45.0f, 94.0f, 0.8232f},
    {90.0f, 193.0f, 0.8232f},
    {180.0f, 356.0f, 0.8232f},
    {363.0f, 726.0f, 0.8232f},
    {666.0f, 1500.0f, 0.8232f},
    {1400.0f, 2900.0f, 0.79f},
    {2900.0f, 5700.0f, 0.79f},
    {5500.0f, 11100.0f, 0.8232f},
    {10900.0f, 20000.0f, 0.8232f},
}};

constexpr float subsonicHz = 15.9f;

// The single-precision 10 ms widened to double: 440 steps at 44.1 kHz, 479 at 48 kHz.
constexpr double rampSeconds = (double) 0.01f;

float bandGain (LinearSmoother& selection, LinearSmoother& knob) noexcept
{
    const float s = selection.getNextValue();
    const float b = knob.getNextValue();
    return std::min (b + s, BandFilterNetwork::maxBandGain);
}
} // namespace

BandFilterNetwork::BandFilterNetwork() noexcept
{
    // Every smoother starts at 44.1 kHz, 441 steps, value 0.01 (LinearSmoother's construction state).
    subsonicFilter.setMode (SmoothedSvf::highPass);
    subsonicFilter.setFrequency (subsonicHz);

    for (int band = 0; band < numBands; ++band)
    {
        bandGains[(size_t) band].setCurrentAndTargetValue (0.0f);
        selectionGains[(size_t) band].setCurrentAndTargetValue (0.0f);
    }

    for (auto& filter : lowPassBank)
        filter.setMode (SmoothedSvf::lowPass);

    for (auto& filter : highPassBank)
        filter.setMode (SmoothedSvf::highPass);

    for (int band = 0; band < numBands; ++band)
    {
        const auto& setup = bandSetups[(size_t) band];

        for (int section = 0; section < 2; ++section)
        {
            auto& highPass = bandFilter (band, 2 * section);
            auto& lowPass = bandFilter (band, 2 * section + 1);
            highPass.setFrequency (setup.highPassHz);
            lowPass.setFrequency (setup.lowPassHz);
            highPass.setResonance (setup.resonance);
            lowPass.setResonance (setup.resonance);
        }
    }

    reset();
}

SmoothedSvf& BandFilterNetwork::bandFilter (int band, int stage) noexcept
{
    auto& bank = (stage & 1) == 0 ? highPassBank : lowPassBank;
    return bank[(size_t) (2 * band + (stage >> 1))];
}

const SmoothedSvf& BandFilterNetwork::getBandFilter (int band, int stage) const noexcept
{
    return const_cast<BandFilterNetwork&> (*this).bandFilter (band, stage);
}

void BandFilterNetwork::prepare (double sampleRate) noexcept
{
    subsonicFilter.setSampleRate (sampleRate);

    for (int band = 0; band < numBands; ++band)
    {
        for (int stage = 0; stage < numStages; ++stage)
            bandFilter (band, stage).setSampleRate (sampleRate);

        bandGains[(size_t) band].reset (sampleRate, rampSeconds);
        selectionGains[(size_t) band].reset (sampleRate, rampSeconds);
    }

    inputGain.reset (sampleRate, rampSeconds);
    dryWeight.reset (sampleRate, rampSeconds);

    reset();
}

void BandFilterNetwork::reset() noexcept
{
    subsonicFilter.reset (true);

    for (int band = 0; band < numBands; ++band)
        for (int stage = 0; stage < numStages; ++stage)
            bandFilter (band, stage).reset (true);
}

void BandFilterNetwork::setBandResonances (float first, float second) noexcept
{
    for (int band = 0; band < numBands; ++band)
    {
        bandFilter (band, 0).setResonance (first);
        bandFilter (band, 1).setResonance (first);
        bandFilter (band, 2).setResonance (second);
        bandFilter (band, 3).setResonance (second);
    }
}

void BandFilterNetwork::processSample (float& left, float& right) noexcept
{
    const float dryLeft = left;
    const float dryRight = right;

    const float G = inputGain.getNextValue();
    const float inLeft = left * inputBoost * G;
    const float inRight = right * inputBoost * G;

    float sumLeft = 0.0f;
    float sumRight = 0.0f;

    for (int band = 0; band < numBands; ++band)
    {
        float yLeft = inLeft;
        float yRight = inRight;

        for (int stage = 0; stage < numStages; ++stage)
        {
            auto& filter = bandFilter (band, stage);
            yLeft = filter.processSample (yLeft, 0);
            yRight = filter.processSample (yRight, 1);
        }

        const float gk = bandGain (selectionGains[(size_t) band], bandGains[(size_t) band]);
        yLeft *= gk;
        yRight *= gk;

        // Summed in band order, starting from band 0's output itself.
        sumLeft = band == 0 ? yLeft : sumLeft + yLeft;
        sumRight = band == 0 ? yRight : sumRight + yRight;
    }

    const float W = dryWeight.getNextValue();
    left = W * dryLeft + FastMath::erf (sumLeft);
    right = W * dryRight + FastMath::erf (sumRight);
}

bool BandFilterNetwork::areFiltersSmoothing() const noexcept
{
    for (const auto& filter : lowPassBank)
        if (filter.isSmoothing())
            return true;

    for (const auto& filter : highPassBank)
        if (filter.isSmoothing())
            return true;

    return false;
}

bool BandFilterNetwork::areGainsSmoothing() const noexcept
{
    if (inputGain.isSmoothing() || dryWeight.isSmoothing())
        return true;

    for (int band = 0; band < numBands; ++band)
        if (bandGains[(size_t) band].isSmoothing() || selectionGains[(size_t) band].isSmoothing())
            return true;

    return false;
}

#if QUAVEL_BAND_FILTER_SSE2

namespace
{
// The twenty chains (10 bands x 2 channels) fill five vectors; vector v holds
// band 2v left, band 2v right, band 2v + 1 left, band 2v + 1 right.
constexpr int numVectors = BandFilterNetwork::numBands / 2;

// One filter step on four chains; the same operations in the same order as
// SmoothedSvf::processSampleFixed, so every lane matches the scalar path bit for bit.
template <bool isHighPass>
inline __m128 svfStep (__m128 x, __m128& s1, __m128& s2, __m128 g, __m128 k, __m128 d) noexcept
{
    const __m128 hp = _mm_div_ps (_mm_sub_ps (_mm_sub_ps (x, _mm_mul_ps (k, s1)), s2), d);
    const __m128 v = _mm_mul_ps (g, hp);
    const __m128 bp = _mm_add_ps (s1, v);
    s1 = _mm_add_ps (bp, v);
    const __m128 w = _mm_mul_ps (g, bp);
    const __m128 lp = _mm_add_ps (s2, w);
    s2 = _mm_add_ps (lp, w);
    return isHighPass ? hp : lp;
}

inline __m128 pairLanes (float a, float b) noexcept
{
    return _mm_setr_ps (a, a, b, b);
}
} // namespace

struct BandFilterNetwork::Lanes
{
    __m128 s1[numStages][numVectors];
    __m128 s2[numStages][numVectors];
    __m128 g[numStages][numVectors];
    __m128 k[numStages][numVectors];
    __m128 d[numStages][numVectors];
    __m128 gains[numVectors];
    float inputGainValue;
    float dryWeightValue;
};

template <bool filtersRamp, bool gainsRamp>
void BandFilterNetwork::processChunk (Lanes& lanes, float* left, float* right, int numSamples) noexcept
{
    // Locals, so the compiler knows the audio pointers cannot alias the state.
    Lanes l = lanes;

    // The limiter runs once per chunk, four values at a time.
    alignas (16) float sums[2][chunkSize];
    alignas (16) float dryWeights[chunkSize];

    for (int i = 0; i < numSamples; ++i)
    {
        if constexpr (filtersRamp)
        {
            // The first sections of every band share one resonance ramp, the second ones another.
            for (int section = 0; section < 2; ++section)
            {
                SmoothedSvf::DampingCache cache;

                for (int stage = 2 * section; stage < 2 * section + 2; ++stage)
                {
                    for (int v = 0; v < numVectors; ++v)
                    {
                        const auto ca = bandFilter (2 * v, stage).advanceSmoothing (cache);
                        const auto cb = bandFilter (2 * v + 1, stage).advanceSmoothing (cache);
                        l.g[stage][v] = pairLanes (ca.g, cb.g);
                        l.k[stage][v] = pairLanes (ca.k, cb.k);
                        l.d[stage][v] = pairLanes (ca.d, cb.d);
                    }
                }
            }
        }

        float G = l.inputGainValue;
        if constexpr (gainsRamp)
        {
            G = inputGain.getNextValue();

            for (int v = 0; v < numVectors; ++v)
            {
                const float ga = bandGain (selectionGains[(size_t) (2 * v)], bandGains[(size_t) (2 * v)]);
                const float gb = bandGain (selectionGains[(size_t) (2 * v + 1)], bandGains[(size_t) (2 * v + 1)]);
                l.gains[v] = pairLanes (ga, gb);
            }

            l.dryWeightValue = dryWeight.getNextValue();
        }

        const float dryLeft = left[i];
        const float dryRight = right[i];
        const float inLeft = dryLeft * inputBoost * G;
        const float inRight = dryRight * inputBoost * G;
        const __m128 x = _mm_setr_ps (inLeft, inRight, inLeft, inRight);

        __m128 sum = _mm_setzero_ps();

        for (int v = 0; v < numVectors; ++v)
        {
            __m128 y = svfStep<true> (x, l.s1[0][v], l.s2[0][v], l.g[0][v], l.k[0][v], l.d[0][v]);
            y = svfStep<false> (y, l.s1[1][v], l.s2[1][v], l.g[1][v], l.k[1][v], l.d[1][v]);
            y = svfStep<true> (y, l.s1[2][v], l.s2[2][v], l.g[2][v], l.k[2][v], l.d[2][v]);
            y = svfStep<false> (y, l.s1[3][v], l.s2[3][v], l.g[3][v], l.k[3][v], l.d[3][v]);
            y = _mm_mul_ps (y, l.gains[v]);

            // Lanes 0 and 1 carry the left and right sums, added in band order as in processSample.
            const __m128 upper = _mm_movehl_ps (y, y);
            sum = v == 0 ? _mm_add_ps (y, upper) : _mm_add_ps (_mm_add_ps (sum, y), upper);
        }

        sums[0][i] = _mm_cvtss_f32 (sum);
        sums[1][i] = _mm_cvtss_f32 (_mm_shuffle_ps (sum, sum, _MM_SHUFFLE (1, 1, 1, 1)));
        dryWeights[i] = l.dryWeightValue;
    }

    FastMath::erfInPlace (sums[0], numSamples);
    FastMath::erfInPlace (sums[1], numSamples);

    for (int i = 0; i < numSamples; ++i)
    {
        left[i] = dryWeights[i] * left[i] + sums[0][i];
        right[i] = dryWeights[i] * right[i] + sums[1][i];
    }

    lanes = l;
}

void BandFilterNetwork::processBlock (float* left, float* right, int numSamples) noexcept
{
    if (numSamples <= 0)
        return;

    Lanes lanes;

    for (int stage = 0; stage < numStages; ++stage)
    {
        for (int v = 0; v < numVectors; ++v)
        {
            const auto& a = bandFilter (2 * v, stage);
            const auto& b = bandFilter (2 * v + 1, stage);
            lanes.s1[stage][v] = _mm_setr_ps (a.getState1 (0), a.getState1 (1), b.getState1 (0), b.getState1 (1));
            lanes.s2[stage][v] = _mm_setr_ps (a.getState2 (0), a.getState2 (1), b.getState2 (0), b.getState2 (1));
            const auto ca = a.getStepCoefficients();
            const auto cb = b.getStepCoefficients();
            lanes.g[stage][v] = pairLanes (ca.g, cb.g);
            lanes.k[stage][v] = pairLanes (ca.k, cb.k);
            lanes.d[stage][v] = pairLanes (ca.d, cb.d);
        }
    }

    // Ramps are checked per chunk: inside a chunk the steady-state path then has no branches,
    // and a ramp that ends mid-chunk costs only a few idle smoother calls.

    for (int start = 0; start < numSamples; start += chunkSize)
    {
        const int n = std::min (chunkSize, numSamples - start);
        const bool filtersRamp = areFiltersSmoothing();
        const bool gainsRamp = areGainsSmoothing();

        if (!gainsRamp)
        {
            lanes.inputGainValue = inputGain.getNextValue();
            lanes.dryWeightValue = dryWeight.getNextValue();

            for (int v = 0; v < numVectors; ++v)
                lanes.gains[v] = pairLanes (bandGain (selectionGains[(size_t) (2 * v)], bandGains[(size_t) (2 * v)]),
                                            bandGain (selectionGains[(size_t) (2 * v + 1)], bandGains[(size_t) (2 * v + 1)]));
        }

        float* l = left + start;
        float* r = right + start;

        if (filtersRamp)
        {
            if (gainsRamp)
                processChunk<true, true> (lanes, l, r, n);
            else
                processChunk<true, false> (lanes, l, r, n);
        }
        else
        {
            if (gainsRamp)
                processChunk<false, true> (lanes, l, r, n);
            else
                processChunk<false, false> (lanes, l, r, n);
        }
    }

    for (int stage = 0; stage < numStages; ++stage)
    {
        for (int v = 0; v < numVectors; ++v)
        {
            alignas (16) float s1[4];
            alignas (16) float s2[4];
            _mm_store_ps (s1, lanes.s1[stage][v]);
            _mm_store_ps (s2, lanes.s2[stage][v]);
            auto& a = bandFilter (2 * v, stage);
            auto& b = bandFilter (2 * v + 1, stage);
            a.setState (0, s1[0], s2[0]);
            a.setState (1, s1[1], s2[1]);
            b.setState (0, s1[2], s2[2]);
            b.setState (1, s1[3], s2[3]);
        }
    }
}

#else

void BandFilterNetwork::processBlock (float* left, float* right, int numSamples) noexcept
{
    for (int i = 0; i < numSamples; ++i)
        processSample (left[i], right[i]);
}

#endif
