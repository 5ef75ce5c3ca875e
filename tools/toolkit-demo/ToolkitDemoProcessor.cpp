/*
 * Creates the demo processor's six parameters, two floats, two choices and two bools, and keeps a
 * raw pointer to each in the processor's fields. addTo builds a parameter from forwarded
 * arguments, hands it to the AudioProcessor with addParameter and returns the raw pointer, which
 * stays valid while the processor owns the parameter.
 */
#include "ToolkitDemoProcessor.h"
#include "ParameterUnit.h"

namespace
{
template <typename Parameter, typename... Args>
Parameter* addTo (juce::AudioProcessor& processor, Args&&... args)
{
    auto parameter = std::make_unique<Parameter> (std::forward<Args> (args)...);
    auto* raw = parameter.get();
    // release gives ownership to addParameter; the pointer taken beforehand is what the caller
    // keeps.
    processor.addParameter (parameter.release());
    return raw;
}
} // namespace

ToolkitDemoProcessor::ToolkitDemoProcessor()
{
    // 0 dB sits at 2/3 of the geometric range from 1/16 (-24 dB) to 4 (+12 dB).
    gain = addTo<tavrin::TavrinParameterFloat> (*this, juce::ParameterID{"Gain", 1}, nullptr, tavrin::decibels, false, 2.0f / 3.0f, std::pair<float, float>{0.0625f, 4.0f});
    mix = addTo<tavrin::TavrinParameterFloat> (*this, juce::ParameterID{"Mix", 1}, nullptr, tavrin::percent, false, 0.5f, std::pair<float, float>{0.0f, 1.0f});
    mode = addTo<tavrin::TavrinParameterChoice> (*this, juce::ParameterID{"Mode", 1}, 0.0f, nullptr, juce::StringArray{"A", "B", "C", "D", "E"}, true);
    frequency = addTo<tavrin::TavrinParameterChoice> (*this, juce::ParameterID{"Frequency", 1}, 0.0f, nullptr,
                                                      juce::StringArray{"Linear", "31", "62", "125", "250", "500", "1000", "2000", "4000", "8000", "16000"}, true);
    power = addTo<tavrin::TavrinParameterBool> (*this, juce::ParameterID{"Power", 1}, "Power", false, nullptr, juce::StringArray{"OFF", "ON"});
    clip = addTo<tavrin::TavrinParameterBool> (*this, juce::ParameterID{"Clip", 1}, "Clip", false, nullptr, juce::StringArray{"OFF", "ON"});
}
