/*
 * Generates the oscillator's output one sample at a time from a phase in radians. The rate reaches
 * the phase increment through rateRamp, so a new rate is walked to over the smoothing time rather
 * than jumping. evaluateWaveform() takes shapes 0 to 8 from LfoWaveforms. It keeps its own state
 * for sample-and-hold and random, both of which act on each sign change of the square at the
 * current pulse width. prepare() must come before audio so that the increment, filters and depth
 * ramp match the sample rate.
 */
#include "Lfo.h"

#include <cmath>

namespace
{
constexpr auto twoPi = juce::MathConstants<double>::twoPi;
}

Lfo::Lfo()
{
    incrementSmoother.setType (juce::dsp::FirstOrderTPTFilterType::lowpass);
    // The cutoff is the reciprocal of the smoothing time, capped just under Nyquist; with the
    // defaults, 1 / 0.05 s gives 20 Hz.
    incrementSmoother.setCutoffFrequency (juce::jmin (0.4999 * sampleRate, 1.0 / (double) smoothingTime));
    randomSmoother.setType (juce::dsp::FirstOrderTPTFilterType::lowpass);

    // sized for one channel now, so that no state is read before the first prepare
    const juce::dsp::ProcessSpec spec{sampleRate, 512, 1};
    incrementSmoother.prepare (spec);
    randomSmoother.prepare (spec);
}

void Lfo::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    rampSampleRate = newSampleRate;

    const juce::dsp::ProcessSpec spec{newSampleRate, 512, 1};
    incrementSmoother.prepare (spec);
    randomSmoother.prepare (spec);

    // a moving ramp sets the increment; an idle one leaves the rate as set
    if (rateRamp.isMoving())
        setIncrementFromRate (rateRamp.getNextValue());
    else
        phaseIncrement = twoPi * rate / sampleRate;

    reset (0.0);
}

void Lfo::reset (double startPhase) noexcept
{
    depth.reset (sampleRate, 0.05);
    incrementSmoother.reset (phaseIncrement);
    restartFlag = false;
    lastIncrement = phaseIncrement;

    // Only one cycle is subtracted, so a startPhase of 2 pi or more lands in range only if it is
    // below 4 pi.
    if (startPhase >= twoPi)
        startPhase -= twoPi;

    phase = startPhase < 0.0 ? 0.0 : startPhase;
}

void Lfo::setRate (double hz) noexcept
{
    if (hz == rate)
        return;

    rate = hz;
    rateRamp.setTarget ((float) hz);

    const auto upper = 0.4999 * sampleRate;
    // The random waveform's smoothing follows the period: 4 Hz gives a 0.5 Hz cutoff, and a rate
    // of 0 or below leaves the filter wide open.
    randomSmoother.setCutoffFrequency (hz > 0.0 ? juce::jlimit (0.0001, upper, 2.0 / hz) : upper);
}

void Lfo::setDepth (float newDepth) noexcept
{
    depth.setTargetValue (newDepth);
}

void Lfo::setSmoothingTime (double seconds) noexcept
{
    smoothingTime = (float) seconds;

    const auto upper = 0.4999 * sampleRate;
    incrementSmoother.setCutoffFrequency (seconds > 0.0 ? juce::jlimit (0.01, upper, 1.0 / seconds) : upper);
    // Uses the sample rate current at this call; 0.05 s at 48 kHz gives 2400 steps. Re-timing
    // snaps the ramp to its target.
    rateRamp.setSteps ((int) std::floor (seconds * sampleRate));
}

void Lfo::syncToTime (double seconds, double phaseOffset) noexcept
{
    // Rounding to whole samples gives the phase a sample-counting oscillator would reach; at 1 Hz
    // and 48 kHz, 1 s gives 48000 x 2 pi / 48000, which wraps to phaseOffset.
    const auto elapsedSamples = std::round (seconds * sampleRate);
    auto newPhase = elapsedSamples * phaseIncrement + phaseOffset;

    while (newPhase < 0.0)
        newPhase += twoPi;

    phase = std::fmod (newPhase, twoPi);
}

void Lfo::setPhase (double newPhase) noexcept
{
    if (newPhase >= twoPi)
        newPhase -= twoPi;

    phase = newPhase < 0.0 ? 0.0 : newPhase;
}

float Lfo::getNextSample() noexcept
{
    if (rateRamp.isMoving())
        setIncrementFromRate (rateRamp.getNextValue());

    // The value comes from the phase before advancing, so the first sample after reset (0) is the
    // waveform at phase 0.
    const auto value = evaluateWaveform();

    phase += phaseIncrement;

    // A loop rather than one subtraction, so an increment above 2 pi still leaves the phase in
    // range.
    while (phase >= twoPi)
        phase -= twoPi;

    return (float) value;
}

float Lfo::getNextSampleWithDepth() noexcept
{
    const auto value = getNextSample();
    return value * depth.getNextValue();
}

void Lfo::setIncrementFromRate (float hz) noexcept
{
    phaseIncrement = (double) hz * twoPi / sampleRate;
}

bool Lfo::squareSignChanged() noexcept
{
    // lastSign starts at -1, so the first call at phase 0 with a non-zero pulse width reports a
    // change, and sample-and-hold draws its first value at once.
    const auto sign = (int) LfoWaveforms::squareState (phase, pulseWidth);

    if (sign == lastSign)
        return false;

    lastSign = sign;
    return true;
}

double Lfo::evaluateWaveform() noexcept
{
    if (shape == LfoWaveforms::sampleAndHold)
    {
        if (squareSignChanged())
        {
            auto value = 2.0f * (random.nextFloat() - 0.5f);

            // One redraw only; the hold usually differs from the previous one but this is not
            // guaranteed.
            if (value == lastRandom)
                value = 2.0f * (random.nextFloat() - 0.5f);

            lastRandom = value;
        }

        return lastRandom;
    }

    if (shape == LfoWaveforms::random)
    {
        if (squareSignChanged())
        {
            randomShape = random.nextInt (8);
            // The jump to a random phase below 0.99 x 2 pi also changes which half of the square
            // the next sign check sees.
            phase = (double) random.nextFloat() * 0.99 * twoPi;
        }

        // nextInt (8) yields 0 to 7; values 2 and 7 fall through to the default and give the sine.
        int subShape = LfoWaveforms::sine;

        switch (randomShape)
        {
            case 0:
                subShape = LfoWaveforms::risingSaw;
                break;
            case 1:
                subShape = LfoWaveforms::fallingSaw;
                break;
            case 3:
                subShape = LfoWaveforms::risingHalfCosine;
                break;
            case 4:
                subShape = LfoWaveforms::fallingHalfCosine;
                break;
            case 5:
                subShape = LfoWaveforms::risingPowerCurve;
                break;
            case 6:
                subShape = LfoWaveforms::fallingPowerCurve;
                break;
            default:
                break;
        }

        // The low-pass rounds off the steps caused by the shape and phase jumps.
        return randomSmoother.processSample (0, LfoWaveforms::evaluate (subShape, phase, pulseWidth));
    }

    return LfoWaveforms::evaluate (shape, phase, pulseWidth);
}
