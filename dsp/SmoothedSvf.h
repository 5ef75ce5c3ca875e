#pragma once

#include "LinearSmoother.h"

/**
    A two-channel state-variable filter in topology-preserving (trapezoidal) form, with eight
    output modes and linear ramps on cutoff, resonance and gain.

    Channel 0 drives the ramps: each processSample() call for channel 0 advances them and, while
    one runs, recomputes the coefficients that the following call for channel 1 uses.

    The filter remembers the cutoff it was asked for (its nominal cutoff, 1 Hz to 22 kHz) and
    applies it capped just below the Nyquist frequency of the sample rate in force, so a low rate
    never leaves the cutoff detuned once the rate rises again. Resonance is held below 1 and Q
    above zero, so the filter always stays damped and finite; NaN arguments are ignored.

    Plain data: all calls come from one thread at a time (the audio thread while audio runs).
    Everything is noexcept and allocation-free. Denormals are the caller's to disable.
*/
class SmoothedSvf
{
public:
    /** Output modes; any other value gives silence. */
    enum Mode : int
    {
        lowPass = 0,
        bandPass = 1,
        highPass = 2,
        unityBandPass = 3, ///< band-pass with unity gain at the cutoff
        bandGain = 4,      ///< x + gain x unity band-pass: a boost or cut around the cutoff
        notch = 5,
        allPass = 6,
        peak = 7 ///< low-pass minus high-pass
    };

    /** The step's coefficients: g = tan(pi fc / fs), k = 2R + g, d = 1 + 2Rg + g^2, R the damping. */
    struct StepCoefficients
    {
        float g;
        float k;
        float d;
    };

    /** Highest cutoff at any sample rate, in Hz. */
    static constexpr float maxCutoffHz = 22000.0f;
    /** Highest resonance: damping 0.001 (Q 500) keeps the filter decaying. */
    static constexpr float maxResonance = 0.999f;
    /** Range of setQ(). */
    static constexpr float minQ = 0.01f;
    static constexpr float maxQ = 500.0f;
    /** Rates below this (or not finite) are ignored by setSampleRate(). */
    static constexpr double minSampleRate = 8.0;

    SmoothedSvf() noexcept = default;

    /** Selects the output (Mode, 0..7). Any thread that owns the filter. */
    void setMode (int newMode) noexcept { mode = newMode; }

    /** Ramps the cutoff to hz (clamped to 1 Hz .. 22 kHz and below the rate's Nyquist frequency). */
    void setFrequency (float hz) noexcept;

    /** Ramps the resonance (0 .. maxResonance; damping = 1 - resonance). */
    void setResonance (float newResonance) noexcept;

    /** Ramps the gain of the bandGain mode (non-finite values are ignored). */
    void setGain (float newGain) noexcept;

    /**
        Sets the sample rate in Hz and re-times the ramps to rampSeconds, stopping them at their
        targets; the cutoff becomes the nominal one capped for this rate. Nothing when unchanged.
    */
    void setSampleRate (double newSampleRate) noexcept;

    /**
        Clears both channels' state, re-times the ramps and stops them at their targets. With
        shouldUpdateCoefficients false the coefficients stay at g = R = 1 until a ramp runs.
    */
    void reset (bool shouldUpdateCoefficients) noexcept;

    /** Filters one sample of channel 0 or 1; channel 0 advances the ramps first. Audio thread. */
    float processSample (float x, int channel) noexcept
    {
        if (channel == 0)
            advanceSmoothing();

        return processSampleFixed (x, channel);
    }

    /** Filters one sample with the coefficients in force; no ramp advances. */
    float processSampleFixed (float x, int channel) noexcept
    {
        const int c = channel == 0 ? 0 : 1;
        const float hp = (x - k * s1[c] - s2[c]) / d;
        const float v = g * hp;
        const float bp = s1[c] + v;
        s1[c] = bp + v;
        const float w = g * bp;
        const float lp = s2[c] + w;
        s2[c] = lp + w;

        switch (mode)
        {
            case lowPass:
                return lp;
            case bandPass:
                return bp;
            case highPass:
                return hp;
            case unityBandPass:
                return twoR * bp;
            case bandGain:
                return x + gainCoefficient * twoR * bp;
            case notch:
                return x - twoR * bp;
            case allPass:
                return x - 2.0f * twoR * bp;
            case peak:
                return lp - hp;
            default:
                return 0.0f;
        }
    }

    /** processSample() on every sample of one channel, in place. */
    void processBlock (float* samples, int numSamples, int channel) noexcept;

    /** Per sample: the ramps advance once, then left is filtered as channel 0, right as channel 1. */
    void processStereo (float* left, float* right, int numSamples) noexcept;

    /** True while a cutoff, resonance or gain ramp runs. */
    bool isSmoothing() const noexcept
    {
        return frequencySmoother.isSmoothing() || resonanceSmoother.isSmoothing() || gainSmoother.isSmoothing();
    }

    /**
        Q and damping last derived from a resonance, shared by filters whose resonance ramps
        move in step (the band network's sections), so each value's two divisions run once.
    */
    struct DampingCache
    {
        float resonance = -1.0f; // no resonance: the first lookup computes
        float q = 1.0f;
        float R = 1.0f;
    };

    /**
        The ramp step that processSample() does for channel 0: while a ramp runs, every ramp
        advances one sample and the coefficients follow. Returns the coefficients in force. For
        callers that run the filter step themselves (the band network's vector path).
    */
    StepCoefficients advanceSmoothing() noexcept
    {
        DampingCache unshared;
        return advanceSmoothing (unshared);
    }

    /** As advanceSmoothing(), taking Q and damping from cache when it holds the ramp's resonance. */
    StepCoefficients advanceSmoothing (DampingCache& cache) noexcept
    {
        if (isSmoothing())
        {
            frequency = frequencySmoother.getNextValue();
            const float r = resonanceSmoother.getNextValue();
            gain = gainSmoother.getNextValue();

            if (r != cache.resonance)
            {
                cache.resonance = r;
                cache.q = qFromResonance (r);
                cache.R = 1.0f / (2.0f * cache.q);
            }

            q = cache.q;
            updateG();
            R = cache.R;
            gainCoefficient = gain;
            updateStepCoefficients();
        }

        return {g, k, d};
    }

    /** Recomputes the coefficients from the working cutoff, Q and gain; tan() only when the cutoff or rate moved. */
    void updateCoefficients() noexcept
    {
        updateG();
        R = 1.0f / (2.0f * q);
        gainCoefficient = gain;
        updateStepCoefficients();
    }

    /** Sets the cutoff at once to the MIDI note's frequency (A4 = 69 = 440 Hz), clamped; ramps untouched. */
    void setMidiNote (float note) noexcept;

    /** Jumps the cutoff (clamped as in setFrequency) with no ramp. */
    void setFrequencyNow (bool shouldUpdateCoefficients, float hz) noexcept;

    /** Jumps the resonance (clamped as in setResonance) with no ramp. */
    void setResonanceNow (bool shouldUpdateCoefficients, float newResonance) noexcept;

    /** Sets Q (minQ .. maxQ) at once; damping R = 1 / (2Q). */
    void setQ (float newQ) noexcept;

    /** Sets mode, cutoff, resonance and gain at once (clamped); ramps untouched, so the next ramp or reset returns to their targets. */
    void setAll (int newMode, float hz, float newResonance, float newGain) noexcept;

    /** Sets the ramp length in seconds (0 .. 60), stops the ramps at their targets; returns the ramp length in samples. */
    int setRampSeconds (float seconds) noexcept;

    /** A free tag for the owner; the filter does not read it. */
    void setTag (int newTag) noexcept { tag = newTag; }

    /** A first-order estimate of the magnitude in dB at hz for the lowPass and highPass modes; -100 otherwise. */
    float getMagnitudeDb (float hz) const noexcept;

    /** The coefficients in force. */
    StepCoefficients getStepCoefficients() const noexcept { return {g, k, d}; }

    /** The two integrator states of a channel (0 or 1). */
    float getState1 (int channel) const noexcept { return s1[channel == 0 ? 0 : 1]; }
    float getState2 (int channel) const noexcept { return s2[channel == 0 ? 0 : 1]; }
    void setState (int channel, float state1, float state2) noexcept
    {
        s1[channel == 0 ? 0 : 1] = state1;
        s2[channel == 0 ? 0 : 1] = state2;
    }

    int getMode() const noexcept { return mode; }
    /** The cutoff in Hz the coefficients were last computed from. */
    float getFrequency() const noexcept { return frequency; }
    /** The cutoff the ramp is heading for: the nominal cutoff capped for the rate in force. */
    float getFrequencyTarget() const noexcept { return frequencySmoother.getTargetValue(); }
    /** The cutoff last asked for through setFrequency or setFrequencyNow. */
    float getNominalFrequency() const noexcept { return nominalFrequency; }
    float getResonanceTarget() const noexcept { return resonanceSmoother.getTargetValue(); }
    float getQ() const noexcept { return q; }
    /** The damping R = 1 / (2Q) in force. */
    float getDamping() const noexcept { return R; }
    float getMaxFrequency() const noexcept { return maxFrequency; }
    double getSampleRate() const noexcept { return sampleRate; }
    int getTag() const noexcept { return tag; }

private:
    static float qFromResonance (float r) noexcept { return (float) (1.0 / (2.0 * (1.0 - (double) r))); }
    static float computeG (float hz, double rate) noexcept;

    void updateG() noexcept
    {
        if (frequency != tanFrequency || sampleRate != tanSampleRate)
        {
            g = computeG (frequency, sampleRate);
            tanFrequency = frequency;
            tanSampleRate = sampleRate;
        }
    }

    void updateStepCoefficients() noexcept
    {
        twoR = 2.0f * R;
        k = twoR + g;
        d = 1.0f + twoR * g + g * g;
    }

    void retimeSmoothers() noexcept;

    int mode = lowPass;
    float frequency = 1000.0f;
    float resonance = 0.5f;
    float q = 1.0f;
    float gain = 0.01f; // the gain ramp's construction value
    double sampleRate = 44100.0;
    int tag = 1;
    float g = 1.0f;
    float R = 1.0f;
    float gainCoefficient = 0.0f;
    float s1[2] = {0.0f, 0.0f};
    float s2[2] = {0.0f, 0.0f};
    LinearSmoother frequencySmoother;
    LinearSmoother resonanceSmoother;
    LinearSmoother gainSmoother;
    float maxFrequency = maxCutoffHz;
    float rampSeconds = 0.01f;

    // The cutoff target before the rate's cap; starts where the cutoff ramp starts.
    float nominalFrequency = 0.01f;

    // Derived once per coefficient update so the step needs no recomputation.
    float twoR = 2.0f;
    float k = 3.0f;
    float d = 4.0f;

    // The cutoff and rate that g was last computed from; a negative cutoff means none.
    float tanFrequency = -1.0f;
    double tanSampleRate = 0.0;
};
