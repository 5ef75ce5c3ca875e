/*
 * Produces one oscillator sample per call: a rate ramp sets the phase increment, the waveform is
 * read at the current phase, scaled by the ramped depth and passed through a one-pole low-pass.
 * The increment, the output smoother and both filters derive from sampleRate, so prepare() must
 * run when the host rate changes. setRate() feeds the ramp that getNextSample() walks and also
 * retunes the smoother of the random shape.
 */
#include "SmoothedLfo.h"

#include <cmath>

namespace
{
constexpr auto twoPi = juce::MathConstants<double>::twoPi;
constexpr auto pi = juce::MathConstants<double>::pi;
} // namespace

SmoothedLfo::SmoothedLfo()
{
    incrementSmoother.setType (juce::dsp::FirstOrderTPTFilterType::lowpass);
    incrementSmoother.setCutoffFrequency (juce::jmin (0.4999 * sampleRate, 1.0 / (double) smoothingTime));
    randomSmoother.setType (juce::dsp::FirstOrderTPTFilterType::lowpass);

    // sized for one channel now, so that no state is read before the first prepare
    const juce::dsp::ProcessSpec spec{sampleRate, 512, 1};
    incrementSmoother.prepare (spec);
    randomSmoother.prepare (spec);

    updateOutputSmoother();
    setIncrementFromRate ((float) rate);
}

void SmoothedLfo::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    rateRampSampleRate = newSampleRate;
    depthRampSampleRate = newSampleRate;

    const juce::dsp::ProcessSpec spec{newSampleRate, 512, 1};
    incrementSmoother.prepare (spec);
    randomSmoother.prepare (spec);

    if (rateRamp.isMoving())
        rateRamp.getNextValue();

    updateOutputSmoother();
    // The increment jumps to the target rate, not to the ramp's current value.
    phaseIncrement = twoPi * rate / sampleRate;
    reset (0.0);
}

void SmoothedLfo::reset (double startPhase) noexcept
{
    depth.reset (sampleRate, 0.05);
    incrementSmoother.reset (phaseIncrement);

    // Only one period is removed, and a negative start becomes 0 rather than wrapping.
    if (startPhase >= twoPi)
        startPhase -= twoPi;

    phase = startPhase < 0.0 ? 0.0 : startPhase;
}

void SmoothedLfo::setRate (double hz) noexcept
{
    if (hz == rate)
        return;

    rate = hz;
    rateRamp.setTarget ((float) hz);

    const auto upper = 0.4999 * sampleRate;
    // The random shape's smoother is tuned to twice the period: 4 Hz gives a 0.5 Hz cutoff, and a
    // rate of 0 or below leaves it at its highest.
    randomSmoother.setCutoffFrequency (hz > 0.0 ? juce::jlimit (0.01, upper, 2.0 / hz) : upper);
}

void SmoothedLfo::setDepth (float newDepth) noexcept
{
    depth.setTargetValue (newDepth);
    depthRamp2.setTarget (newDepth);
}

void SmoothedLfo::setRampTime (double seconds) noexcept
{
    rateRamp.setSteps ((int) std::floor (seconds * rateRampSampleRate));
    depthRamp2.setSteps ((int) std::floor (seconds * depthRampSampleRate));
}

void SmoothedLfo::syncToTime (double seconds, double phaseOffset) noexcept
{
    // At 1 Hz and 44.1 kHz, 1.25 s gives 2.5 pi radians, which the wrap below leaves at 0.5 pi.
    auto newPhase = seconds * sampleRate * phaseIncrement + phaseOffset;

    while (newPhase < 0.0)
        newPhase += twoPi;

    phase = std::fmod (newPhase, twoPi);
}

void SmoothedLfo::setPhase (double newPhase) noexcept
{
    phase = juce::jlimit (0.0, twoPi, newPhase);
}

float SmoothedLfo::getNextSample() noexcept
{
    if (rateRamp.isMoving())
        setIncrementFromRate (rateRamp.getNextValue());

    const auto value = evaluateWaveform();

    // rampOutput is a sawtooth from -1 at phase 0 towards +1 at 2 pi, taken before the phase
    // advances.
    rampOutput = (float) (phase / pi - 1.0);
    phase += phaseIncrement;

    while (phase >= twoPi)
        phase -= twoPi;

    const auto y = value * (double) depth.getNextValue();
    output = y * outputGain + output * outputFeedback;
    return (float) output;
}

void SmoothedLfo::setIncrementFromRate (float hz) noexcept
{
    phaseIncrement = (double) hz * twoPi / sampleRate;
}

void SmoothedLfo::updateOutputSmoother() noexcept
{
    normalisedFrequency = (slowOutput != 0 ? 100.0 : 20000.0) / sampleRate;
    // At 44.1 kHz and 100 Hz the normalised frequency is 0.002268, feedback about 0.98585 and gain
    // about 0.01415; the two sum to 1, so the smoother has unity gain at DC.
    outputFeedback = std::exp (-twoPi * normalisedFrequency);
    outputGain = 1.0 - outputFeedback;
}

double SmoothedLfo::evaluateWaveform() noexcept
{
    if (shape == LfoWaveforms::sampleAndHold)
    {
        const auto sign = (int) LfoWaveforms::squareState (phase, pulseWidth);

        // A new random value in [-1, 1) is drawn on each edge of the pulse and held until the next
        // one.
        if (sign != lastSign)
        {
            lastSign = sign;
            lastRandom = 2.0f * (random.nextFloat() - 0.5f);
        }

        return lastRandom;
    }

    if (shape == LfoWaveforms::random)
        return randomSmoother.processSample (0, std::sin ((double) random.nextFloat() + phase));

    return LfoWaveforms::evaluate (shape, phase, pulseWidth);
}
