#pragma once

#include "LfoWaveforms.h"
#include "LinearRamp.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

/**
    A low-frequency oscillator with the waveforms of LfoWaveforms whose output passes a
    one-pole low-pass (100 Hz), scaled by a depth ramped over 50 ms. The phase is in radians,
    [0, 2 pi); the rate in Hz walks to each new value over the ramp time (0.05 s unless set).

    prepare() is meant for the preparing thread; getNextSample() runs per sample on the audio
    thread and allocates nothing.
*/
class SmoothedLfo
{
public:
    SmoothedLfo();

    /** Sets the rate and the output smoother, resets the phase to 0, re-times the depth ramp to 50 ms. */
    void prepare (double newSampleRate);

    /** Restarts at startPhase (radians) and snaps the depth ramp. */
    void reset (double startPhase) noexcept;

    /** Rate in Hz; the oscillator walks there over the ramp time. An unchanged rate does nothing. */
    void setRate (double hz) noexcept;
    /** Output scale, ramped over 50 ms. */
    void setDepth (float newDepth) noexcept;
    /** Waveform 0 to 10 (LfoWaveforms::Shape); any other value gives 0. */
    void setShape (int newShape) noexcept { shape = newShape; }
    /** Fraction of the cycle at +1 for the square and the sample-and-hold, 0 to 1. */
    void setPulseWidth (float newPulseWidth) noexcept { pulseWidth = newPulseWidth; }
    /** Length of the rate ramp in seconds. */
    void setRampTime (double seconds) noexcept;
    /** Sets the phase to where it stands seconds after phase 0, plus phaseOffset radians. */
    void syncToTime (double seconds, double phaseOffset) noexcept;
    /** Phase in radians, clamped to [0, 2 pi]. */
    void setPhase (double newPhase) noexcept;
    /** Stores a second phase in radians. */
    void setSecondPhase (double newPhase) noexcept { secondPhase = newPhase; }

    double getPhase() const noexcept { return phase; }

    /** The smoothed, depth-scaled waveform; advances one sample. */
    float getNextSample() noexcept;

private:
    void setIncrementFromRate (float hz) noexcept;
    void updateOutputSmoother() noexcept;
    double evaluateWaveform() noexcept;

    double rate = 1.0;
    int shape = 0;
    float smoothingTime = 0.05f;
    int slowOutput = 1;
    double outputGain = 0.0;
    double outputFeedback = 0.0;
    double output = 0.0;
    double normalisedFrequency = 0.0;
    double phaseIncrement = 0.0;
    double phase = 0.0;
    double secondPhase = 0.0;
    float pulseWidth = 0.5f;
    juce::SmoothedValue<float> depth{1.0f};
    juce::dsp::FirstOrderTPTFilter<double> incrementSmoother;
    int lastSign = -1;
    float lastRandom = 0.0f;
    juce::Random random;
    juce::dsp::FirstOrderTPTFilter<double> randomSmoother;
    float rampOutput = 0.0f;
    double sampleRate = 44100.0;
    double rateRampSampleRate = 44100.0;
    LinearRamp rateRamp{0.01f, 0.01f, 0.0f, -1, 2205}; // floor (0.05 s x 44100)
    double depthRampSampleRate = 44100.0;
    LinearRamp depthRamp2{1.0f, 1.0f, 0.0f, -1, 2205};
};
