#pragma once

#include "LfoWaveforms.h"
#include "LinearRamp.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

/**
    A low-frequency oscillator with the waveforms of LfoWaveforms, a ramped rate and an optional
    ramped depth. The phase is in radians, [0, 2 pi); the rate in Hz walks to each new value
    over the smoothing time (0.05 s unless set).

    prepare() allocates nothing after construction but is meant for the preparing thread;
    getNextSample() and getNextSampleWithDepth() run per sample on the audio thread.
*/
class Lfo
{
public:
    Lfo();

    /** Sets the rate, resets the phase to 0 and re-times the depth ramp to 50 ms. */
    void prepare (double newSampleRate);

    /** Restarts at startPhase (radians) and snaps the depth ramp. */
    void reset (double startPhase) noexcept;

    /** Rate in Hz; the oscillator walks there over the smoothing time. An unchanged rate does nothing. */
    void setRate (double hz) noexcept;
    /** Output scale of getNextSampleWithDepth(), ramped over 50 ms. */
    void setDepth (float newDepth) noexcept;
    /** Waveform 0 to 10 (LfoWaveforms::Shape); any other value gives 0. */
    void setShape (int newShape) noexcept { shape = newShape; }
    /** Fraction of the cycle at +1 for the square and the sample-and-hold, 0 to 1. */
    void setPulseWidth (float newPulseWidth) noexcept { pulseWidth = newPulseWidth; }
    /** Length of the rate ramp in seconds. */
    void setSmoothingTime (double seconds) noexcept;
    /** Sets the phase to where it stands seconds after phase 0, plus phaseOffset radians. */
    void syncToTime (double seconds, double phaseOffset) noexcept;
    /** Phase in radians: one cycle is subtracted from a value of 2 pi or more, a negative value gives 0. */
    void setPhase (double newPhase) noexcept;

    double getPhase() const noexcept { return phase; }
    bool getRestartFlag() const noexcept { return restartFlag; }

    /** The waveform at the current phase, in [-1, 1]; then advances one sample. */
    float getNextSample() noexcept;
    /** getNextSample() scaled by the depth ramp's next value. */
    float getNextSampleWithDepth() noexcept;

private:
    void setIncrementFromRate (float hz) noexcept;
    double evaluateWaveform() noexcept;
    bool squareSignChanged() noexcept;

    double sampleRate = 44100.0;
    double rate = 1.0;
    int shape = 0;
    float smoothingTime = 0.05f;
    double lastIncrement = 1.0;
    bool restartFlag = false;
    double phaseIncrement = 1.0;
    double phase = 0.0;
    float pulseWidth = 0.5f;
    juce::SmoothedValue<float> depth{1.0f};
    juce::dsp::FirstOrderTPTFilter<double> incrementSmoother;
    int lastSign = -1;
    float lastRandom = 0.0f;
    int randomShape = 0;
    juce::dsp::FirstOrderTPTFilter<double> randomSmoother;
    juce::Random random;
    double rampSampleRate = 44100.0;
    LinearRamp rateRamp{0.01f, 0.01f, 0.0f, -1, 2205}; // floor (0.05 s x 44100)
};
