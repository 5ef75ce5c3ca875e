#include "HalfBandOversampler.h"

#include <algorithm>
#include <cmath>
#include <utility>

#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
#define QUAVEL_HALF_BAND_SSE2 1
#include <emmintrin.h>
#if QUAVEL_HAS_AVX2_KERNELS
#include <immintrin.h>
#endif
#else
#define QUAVEL_HALF_BAND_SSE2 0
#endif

namespace
{
/*
    Every kernel runs the same steps over four lanes {left direct, right direct, left delayed,
    right delayed}: an Ops type supplies the lanes' loads and stores of one step, a Cascade
    type the allpass sections of one direction with their state.
*/
#if QUAVEL_HALF_BAND_SSE2
struct Sse2Ops
{
    using V = __m128;

    static V load (const float* p) noexcept { return _mm_loadu_ps (p); }
    static void store (float* p, V v) noexcept { _mm_storeu_ps (p, v); }

    static V section (V a, V x, V& s) noexcept
    {
        const V y = _mm_add_ps (_mm_mul_ps (a, x), s);
        s = _mm_sub_ps (x, _mm_mul_ps (a, y));
        return y;
    }

    static V loadPair (const float* p) noexcept { return _mm_castpd_ps (_mm_load_sd (reinterpret_cast<const double*> (p))); }

    // Way up, step i reads frame i into both halves and writes frames 2i (low half) and 2i + 1 (high half).
    static V loadUpPlanar (const float* left, const float* right, size_t i) noexcept { return _mm_setr_ps (left[i], right[i], left[i], right[i]); }

    static V loadUpInterleaved (const float* frames, size_t i) noexcept
    {
        const V v = loadPair (frames + 2 * i);
        return _mm_movelh_ps (v, v);
    }

    static void storeUpPlanar (float* left, float* right, size_t i, V y) noexcept
    {
        const V t = _mm_shuffle_ps (y, y, _MM_SHUFFLE (3, 1, 2, 0));
        _mm_storel_pi (reinterpret_cast<__m64*> (left + 2 * i), t);
        _mm_storeh_pi (reinterpret_cast<__m64*> (right + 2 * i), t);
    }

    static void storeUpInterleaved (float* frames, size_t i, V y) noexcept { _mm_storeu_ps (frames + 4 * i, y); }

    // Way down, step i reads frames 2i (direct lanes) and 2i + 1 (delayed lanes) and writes frame i.
    static V loadDownPlanar (const float* left, const float* right, size_t i) noexcept { return _mm_unpacklo_ps (loadPair (left + 2 * i), loadPair (right + 2 * i)); }

    static V loadDownInterleaved (const float* frames, size_t i) noexcept { return _mm_loadu_ps (frames + 4 * i); }

    /** The direct lanes plus the delayed lanes of the step before, halved, in the low half. */
    static V combineDown (V y, V& previous) noexcept
    {
        const V out = _mm_mul_ps (_mm_add_ps (_mm_movehl_ps (previous, previous), y), _mm_set1_ps (0.5f));
        previous = y;
        return out;
    }

    static void storeDownPlanar (float* left, float* right, size_t i, V v) noexcept
    {
        left[i] = _mm_cvtss_f32 (v);
        right[i] = _mm_cvtss_f32 (_mm_shuffle_ps (v, v, _MM_SHUFFLE (1, 1, 1, 1)));
    }

    static void storeDownInterleaved (float* frames, size_t i, V v) noexcept { _mm_storel_pi (reinterpret_cast<__m64*> (frames + 2 * i), v); }
};

#else
struct ScalarOps
{
    struct V
    {
        float lane[4];
    };

    static V load (const float* p) noexcept { return {{p[0], p[1], p[2], p[3]}}; }
    static void store (float* p, V v) noexcept { std::copy (v.lane, v.lane + 4, p); }

    static V section (V a, V x, V& s) noexcept
    {
        V y;

        for (int k = 0; k < 4; ++k)
        {
            y.lane[k] = a.lane[k] * x.lane[k] + s.lane[k];
            s.lane[k] = x.lane[k] - a.lane[k] * y.lane[k];
        }

        return y;
    }

    static V loadUpPlanar (const float* left, const float* right, size_t i) noexcept { return {{left[i], right[i], left[i], right[i]}}; }
    static V loadUpInterleaved (const float* frames, size_t i) noexcept { return {{frames[2 * i], frames[2 * i + 1], frames[2 * i], frames[2 * i + 1]}}; }

    static void storeUpPlanar (float* left, float* right, size_t i, V y) noexcept
    {
        left[2 * i] = y.lane[0];
        right[2 * i] = y.lane[1];
        left[2 * i + 1] = y.lane[2];
        right[2 * i + 1] = y.lane[3];
    }

    static void storeUpInterleaved (float* frames, size_t i, V y) noexcept { store (frames + 4 * i, y); }
    static V loadDownPlanar (const float* left, const float* right, size_t i) noexcept { return {{left[2 * i], right[2 * i], left[2 * i + 1], right[2 * i + 1]}}; }
    static V loadDownInterleaved (const float* frames, size_t i) noexcept { return load (frames + 4 * i); }

    static V combineDown (V y, V& previous) noexcept
    {
        const V out{{(previous.lane[2] + y.lane[0]) * 0.5f, (previous.lane[3] + y.lane[1]) * 0.5f, 0.0f, 0.0f}};
        previous = y;
        return out;
    }

    static void storeDownPlanar (float* left, float* right, size_t i, V v) noexcept
    {
        left[i] = v.lane[0];
        right[i] = v.lane[1];
    }

    static void storeDownInterleaved (float* frames, size_t i, V v) noexcept
    {
        frames[2 * i] = v.lane[0];
        frames[2 * i + 1] = v.lane[1];
    }
};
#endif

#if QUAVEL_HALF_BAND_SSE2
using BaselineOps = Sse2Ops;
#else
using BaselineOps = ScalarOps;
#endif

/**
    The sections in the form and order juce::dsp::Oversampling computes them:
        y = a x + s,  s = x - a y.
    A section with a = 1 and s = 0 returns x exactly and keeps s at 0, which pads the shorter
    path (a = 0 would be a unit delay instead).
*/
template <int numSections>
struct BaselineCascade
{
    using Ops = BaselineOps;
    using V = Ops::V;
    // One more than it uses, so that both cascades share the state layout.
    static constexpr int numStateVectors = numSections + 1;

    BaselineCascade (const float* coefficients, const float* state) noexcept
    {
        for (int n = 0; n < numSections; ++n)
        {
            a[n] = Ops::load (coefficients + 4 * n);
            s[n] = Ops::load (state + 4 * n);
        }
    }

    V run (V x) noexcept
    {
        for (int n = 0; n < numSections; ++n)
            x = Ops::section (a[n], x, s[n]);

        return x;
    }

    void save (float* state) const noexcept
    {
        for (int n = 0; n < numSections; ++n)
            Ops::store (state + 4 * n, s[n]);
    }

    V a[numSections];
    V s[numSections];
};

#if QUAVEL_HALF_BAND_SSE2 && QUAVEL_HAS_AVX2_KERNELS
/**
    The same sections in the form y = a x + x1 - a y1 (x1, y1: the section's previous input and
    output), two fused multiply-adds of which only the second waits for y1: the chain from one
    step to the next is one operation instead of three. A section's previous output is the next
    section's previous input, so the state is numSections + 1 vectors.

    Here a coefficient 1 would not pass samples through exactly: the padded lanes of the last
    section run with coefficient 0 (a bounded unit delay) and take its input instead.
*/
template <int numSections>
struct FusedCascade
{
    using Ops = Sse2Ops;
    using V = __m128;
    static constexpr int numStateVectors = numSections + 1;

    QUAVEL_TARGET_AVX2 FusedCascade (const float* coefficients, const float* state) noexcept
    {
        for (int n = 0; n < numSections; ++n)
            a[n] = _mm_loadu_ps (coefficients + 4 * n);

        for (int n = 0; n <= numSections; ++n)
            x1[n] = _mm_loadu_ps (state + 4 * n);

        padded = _mm_cmpeq_ps (a[numSections - 1], _mm_set1_ps (1.0f));
        a[numSections - 1] = _mm_andnot_ps (padded, a[numSections - 1]);
    }

    QUAVEL_TARGET_AVX2 V run (V x) noexcept
    {
        V lastInput = x;

        for (int n = 0; n < numSections; ++n)
        {
            const V y = _mm_fnmadd_ps (a[n], x1[n + 1], _mm_fmadd_ps (a[n], x, x1[n]));
            x1[n] = x;
            lastInput = x;
            x = y;
        }

        x1[numSections] = x;
        return _mm_blendv_ps (x, lastInput, padded);
    }

    QUAVEL_TARGET_AVX2 void save (float* state) const noexcept
    {
        for (int n = 0; n <= numSections; ++n)
            _mm_storeu_ps (state + 4 * n, x1[n]);
    }

    V a[numSections];
    V x1[numSections + 1];
    V padded;
};
#endif

/**
    numSteps steps of one direction of one stage. Planar input or output is a left and a right
    channel; otherwise inLeft or outLeft holds interleaved frames. The state: numSections + 1
    vectors for the cascade, then (way down) the last delayed-path output.
*/
template <class Cascade, bool isWayUp, bool isInputPlanar, bool isOutputPlanar>
inline void runSteps (const float* coefficients, float* state, const float* inLeft, const float* inRight, float* outLeft, float* outRight, size_t numSteps) noexcept
{
    using Ops = typename Cascade::Ops;
    using V = typename Cascade::V;
    constexpr size_t previousOffset = 4 * Cascade::numStateVectors;
    Cascade cascade (coefficients, state);

    if constexpr (isWayUp)
    {
        for (size_t i = 0; i < numSteps; ++i)
        {
            const V y = cascade.run (isInputPlanar ? Ops::loadUpPlanar (inLeft, inRight, i) : Ops::loadUpInterleaved (inLeft, i));

            if constexpr (isOutputPlanar)
                Ops::storeUpPlanar (outLeft, outRight, i, y);
            else
                Ops::storeUpInterleaved (outLeft, i, y);
        }
    }
    else
    {
        V previous = Ops::load (state + previousOffset);

        for (size_t i = 0; i < numSteps; ++i)
        {
            const V y = cascade.run (isInputPlanar ? Ops::loadDownPlanar (inLeft, inRight, i) : Ops::loadDownInterleaved (inLeft, i));
            const V out = Ops::combineDown (y, previous);

            if constexpr (isOutputPlanar)
                Ops::storeDownPlanar (outLeft, outRight, i, out);
            else
                Ops::storeDownInterleaved (outLeft, i, out);
        }

        Ops::store (state + previousOffset, previous);
    }

    cascade.save (state);
}

struct BaselineKernels
{
    template <bool isWayUp, int numSections, bool isInputPlanar, bool isOutputPlanar>
    static void run (const float* c, float* s, const float* inLeft, const float* inRight, float* outLeft, float* outRight, size_t numSteps) noexcept
    {
        runSteps<BaselineCascade<numSections>, isWayUp, isInputPlanar, isOutputPlanar> (c, s, inLeft, inRight, outLeft, outRight, numSteps);
    }
};

#if QUAVEL_HALF_BAND_SSE2 && QUAVEL_HAS_AVX2_KERNELS
struct Avx2Kernels
{
    // flatten inlines the steps and the cascade's AVX2 members here, the only place they run.
    template <bool isWayUp, int numSections, bool isInputPlanar, bool isOutputPlanar>
    QUAVEL_TARGET_AVX2 __attribute__ ((flatten)) static void run (const float* c, float* s, const float* inLeft, const float* inRight, float* outLeft, float* outRight, size_t numSteps) noexcept
    {
        runSteps<FusedCascade<numSections>, isWayUp, isInputPlanar, isOutputPlanar> (c, s, inLeft, inRight, outLeft, outRight, numSteps);
    }
};
#endif

template <class Kernels, bool isWayUp, bool isInputPlanar, bool isOutputPlanar, int... counts>
HalfBandOversampler::Kernel pickKernel (int numSections, std::integer_sequence<int, counts...>) noexcept
{
    static constexpr HalfBandOversampler::Kernel table[] = {&Kernels::template run<isWayUp, counts + 1, isInputPlanar, isOutputPlanar>...};
    return table[numSections - 1];
}

template <class Kernels>
HalfBandOversampler::Kernel pickKernel (bool isWayUp, int numSections, bool isInputPlanar, bool isOutputPlanar) noexcept
{
    constexpr auto counts = std::make_integer_sequence<int, HalfBandOversampler::maxSectionsPerPath>{};

    if (isWayUp)
    {
        if (isInputPlanar)
            return isOutputPlanar ? pickKernel<Kernels, true, true, true> (numSections, counts) : pickKernel<Kernels, true, true, false> (numSections, counts);

        return isOutputPlanar ? pickKernel<Kernels, true, false, true> (numSections, counts) : pickKernel<Kernels, true, false, false> (numSections, counts);
    }

    if (isInputPlanar)
        return isOutputPlanar ? pickKernel<Kernels, false, true, true> (numSections, counts) : pickKernel<Kernels, false, true, false> (numSections, counts);

    return isOutputPlanar ? pickKernel<Kernels, false, false, true> (numSections, counts) : pickKernel<Kernels, false, false, false> (numSections, counts);
}

HalfBandOversampler::Kernel chooseKernel (simd::Level level, bool isWayUp, int numSections, bool isInputPlanar, bool isOutputPlanar) noexcept
{
#if QUAVEL_HALF_BAND_SSE2 && QUAVEL_HAS_AVX2_KERNELS
    if (level == simd::Level::avx2)
        return pickKernel<Avx2Kernels> (isWayUp, numSections, isInputPlanar, isOutputPlanar);
#endif
    juce::ignoreUnused (level);
    return pickKernel<BaselineKernels> (isWayUp, numSections, isInputPlanar, isOutputPlanar);
}

using Polynomial = juce::dsp::Polynomial<float>;

/** One path's allpass sections multiplied out: numerator and denominator in z^-1. */
std::pair<Polynomial, Polynomial> multiplyOut (const juce::ReferenceCountedArray<juce::dsp::IIR::Coefficients<float>>& path)
{
    Polynomial numerator ({1.0f}), denominator ({1.0f});

    for (auto* section : path)
    {
        const auto* c = section->getRawCoefficients();

        if (section->getFilterOrder() == 1)
        {
            numerator = numerator.getProductWith (Polynomial ({c[0], c[1]}));
            denominator = denominator.getProductWith (Polynomial ({1.0f, c[2]}));
        }
        else
        {
            numerator = numerator.getProductWith (Polynomial ({c[0], c[1], c[2]}));
            denominator = denominator.getProductWith (Polynomial ({1.0f, c[3], c[4]}));
        }
    }

    return {numerator, denominator};
}

/**
    The group delay near 0 Hz of the two paths' sum in samples at the stage's high rate, from
    the phase at a normalised 0.0001, computed in the same precision as juce::dsp::Oversampling
    so that both report the same latency.
*/
float groupDelayNearZero (const juce::dsp::FilterDesign<float>::IIRPolyphaseAllpassStructure& structure)
{
    const auto [directNumerator, directDenominator] = multiplyOut (structure.directPath);
    const auto [delayedNumerator, delayedDenominator] = multiplyOut (structure.delayedPath);

    auto numerator = directNumerator.getProductWith (delayedDenominator).getSumWith (delayedNumerator.getProductWith (directDenominator));
    auto denominator = directDenominator.getProductWith (delayedDenominator);

    juce::dsp::IIR::Coefficients<float> combined;
    combined.coefficients.clear();
    const float inversion = 1.0f / denominator[0];

    for (int i = 0; i <= numerator.getOrder(); ++i)
        combined.coefficients.add (numerator[i] * inversion);

    for (int i = 1; i <= denominator.getOrder(); ++i)
        combined.coefficients.add (denominator[i] * inversion);

    constexpr double frequency = 0.0001;
    return static_cast<float> (-combined.getPhaseForFrequency (frequency, 1.0) / (frequency * juce::MathConstants<double>::twoPi));
}
} // namespace

HalfBandOversampler::HalfBandOversampler (int numStages, float transitionWidthUp, float stopbandDbUp, float transitionWidthDown, float stopbandDbDown)
{
    jassert (numStages >= 0 && numStages <= maxStages);
    stages.resize ((size_t) juce::jlimit (0, maxStages, numStages));

    float uncompensated = 0.0f;
    float order = 1.0f;

    for (auto& stage : stages)
    {
        float stageLatency = 0.0f;
        designDirection (stage.up, transitionWidthUp, stopbandDbUp, stageLatency);
        designDirection (stage.down, transitionWidthDown, stopbandDbDown, stageLatency);
        order *= 2.0f;
        uncompensated += stageLatency / order;
    }

    if (stages.empty())
        return;

    // The same padding juce::dsp::Oversampling adds for a whole-sample latency: a first-order
    // (Thiran) allpass of 0.618 to 1.618 samples, which keeps its phase response smooth.
    fractionalDelay = 1.0f - (uncompensated - std::floor (uncompensated));

    if (fractionalDelay == 1.0f)
        fractionalDelay = 0.0f;
    else if (fractionalDelay < 0.618f)
        fractionalDelay += 1.0f;

    float fraction = fractionalDelay - std::floor (fractionalDelay);

    if (fraction < 0.618f && fractionalDelay >= 1.0f)
        ++fraction;

    fractionalAlpha = (1.0f - fraction) / (1.0f + fraction);
    latencySamples = uncompensated + fractionalDelay;
}

void HalfBandOversampler::designDirection (Direction& direction, float transitionWidth, float stopbandDb, float& latency)
{
    const auto structure = juce::dsp::FilterDesign<float>::designIIRLowpassHalfBandPolyphaseAllpassMethod (transitionWidth, stopbandDb);
    latency += groupDelayNearZero (structure);

    // The delayed path starts with its unit delay, which the interleaving of the samples provides.
    const int numDirect = structure.directPath.size();
    const int numDelayed = structure.delayedPath.size() - 1;
    jassert (numDirect >= numDelayed && numDirect <= maxSectionsPerPath);

    direction.numSections = juce::jlimit (1, maxSectionsPerPath, numDirect);
    direction.coefficients.assign (4 * (size_t) direction.numSections, 1.0f);
    direction.state.assign (4 * (size_t) (direction.numSections + 2), 0.0f);

    for (int n = 0; n < direction.numSections; ++n)
    {
        float* lanes = direction.coefficients.data() + 4 * n;

        if (n < numDirect)
            lanes[0] = lanes[1] = structure.directPath[n]->getRawCoefficients()[0];

        if (n < numDelayed)
            lanes[2] = lanes[3] = structure.delayedPath[n + 1]->getRawCoefficients()[0];
    }
}

void HalfBandOversampler::initProcessing (size_t maxSamplesBeforeOversampling, simd::Level newLevel)
{
    maxSamples = maxSamplesBeforeOversampling;
    // A level this processor lacks would stop the host on an illegal instruction.
    level = newLevel == simd::Level::avx2 ? simd::detectedLevel() : simd::Level::sse2;

    const size_t numStages = stages.size();
    buffers.assign (std::max<size_t> (numStages, 1), {});

    for (size_t k = 0; k < buffers.size(); ++k)
        buffers[k].assign (numChannels * (maxSamples << (numStages == 0 ? 0 : k + 1)), 0.0f);

    auto& last = buffers.back();
    upChannels = {last.data(), last.data() + last.size() / 2};

    for (size_t k = 0; k < numStages; ++k)
    {
        auto& stage = stages[k];
        stage.upKernel = chooseKernel (level, true, stage.up.numSections, k == 0, k + 1 == numStages);
        stage.downKernel = chooseKernel (level, false, stage.down.numSections, k + 1 == numStages, k == 0);
    }

    reset();
}

void HalfBandOversampler::reset() noexcept
{
    for (auto& stage : stages)
    {
        std::fill (stage.up.state.begin(), stage.up.state.end(), 0.0f);
        std::fill (stage.down.state.begin(), stage.down.state.end(), 0.0f);
    }

    for (auto& buffer : buffers)
        std::fill (buffer.begin(), buffer.end(), 0.0f);

    delayLastInput = {};
    delayLastOutput = {};
}

juce::dsp::AudioBlock<float> HalfBandOversampler::processSamplesUp (const juce::dsp::AudioBlock<const float>& input) noexcept
{
    jassert (input.getNumChannels() == (size_t) numChannels && input.getNumSamples() <= maxSamples);

    if (buffers.empty() || input.getNumChannels() < (size_t) numChannels)
        return {};

    const size_t numSamples = std::min (input.getNumSamples(), maxSamples);
    const float* inLeft = input.getChannelPointer (0);
    const float* inRight = input.getChannelPointer (1);

    if (stages.empty())
    {
        std::copy (inLeft, inLeft + numSamples, upChannels[0]);
        std::copy (inRight, inRight + numSamples, upChannels[1]);
        return juce::dsp::AudioBlock<float> (upChannels.data(), (size_t) numChannels, numSamples);
    }

    size_t numSteps = numSamples;

    for (size_t k = 0; k < stages.size(); ++k)
    {
        auto& stage = stages[k];
        const bool isLast = k + 1 == stages.size();
        float* outLeft = isLast ? upChannels[0] : buffers[k].data();
        float* outRight = isLast ? upChannels[1] : nullptr;
        stage.upKernel (stage.up.coefficients.data(), stage.up.state.data(), inLeft, inRight, outLeft, outRight, numSteps);

        inLeft = outLeft;
        inRight = nullptr;
        numSteps *= 2;
    }

    snapStatesToZero (true);
    return juce::dsp::AudioBlock<float> (upChannels.data(), (size_t) numChannels, numSteps);
}

void HalfBandOversampler::processSamplesDown (juce::dsp::AudioBlock<float>& output) noexcept
{
    jassert (output.getNumChannels() == (size_t) numChannels && output.getNumSamples() <= maxSamples);

    if (buffers.empty() || output.getNumChannels() < (size_t) numChannels)
        return;

    const size_t numSamples = std::min (output.getNumSamples(), maxSamples);
    float* outLeft = output.getChannelPointer (0);
    float* outRight = output.getChannelPointer (1);

    if (stages.empty())
    {
        std::copy (upChannels[0], upChannels[0] + numSamples, outLeft);
        std::copy (upChannels[1], upChannels[1] + numSamples, outRight);
        return;
    }

    const float* inLeft = upChannels[0];
    const float* inRight = upChannels[1];

    for (size_t k = stages.size(); k-- > 0;)
    {
        auto& stage = stages[k];
        const bool isFirst = k == 0;
        float* stageLeft = isFirst ? outLeft : buffers[k - 1].data();
        float* stageRight = isFirst ? outRight : nullptr;
        stage.downKernel (stage.down.coefficients.data(), stage.down.state.data(), inLeft, inRight, stageLeft, stageRight, numSamples << k);

        inLeft = stageLeft;
        inRight = nullptr;
    }

    snapStatesToZero (false);

    if (fractionalDelay > 0.0f)
        applyFractionalDelay (output);
}

void HalfBandOversampler::snapStatesToZero (bool isWayUp) noexcept
{
#if JUCE_INTEL
    // As juce::dsp::Oversampling does after each block: tiny states (and any NaN) become 0.
    for (auto& stage : stages)
    {
        auto& direction = isWayUp ? stage.up : stage.down;
        auto* state = direction.state.data();

        for (size_t i = 0; i < 4 * (size_t) (direction.numSections + 1); ++i)
            if (!(state[i] < -1.0e-8f || state[i] > 1.0e-8f))
                state[i] = 0.0f;
    }
#else
    juce::ignoreUnused (isWayUp);
#endif
}

void HalfBandOversampler::applyFractionalDelay (juce::dsp::AudioBlock<float>& output) noexcept
{
    const size_t numSamples = std::min (output.getNumSamples(), maxSamples);
    const float alpha = fractionalAlpha;

    for (int channel = 0; channel < numChannels; ++channel)
    {
        float* samples = output.getChannelPointer ((size_t) channel);
        float lastInput = delayLastInput[(size_t) channel];
        float lastOutput = delayLastOutput[(size_t) channel];

        for (size_t i = 0; i < numSamples; ++i)
        {
            const float x = samples[i];
            lastOutput = lastInput + alpha * (x - lastOutput);
            lastInput = x;
            samples[i] = lastOutput;
        }

        delayLastInput[(size_t) channel] = lastInput;
        delayLastOutput[(size_t) channel] = lastOutput;
    }
}
