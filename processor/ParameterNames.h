/*
 * Keeps the parameter names, their choice labels and the gain bounds in one place, so that the
 * code that creates a parameter and the code that looks it up by name use the same text.
 */
#pragma once

#include <juce_core/juce_core.h>

namespace ParameterNames
{
constexpr const char* frequency = "Frequency";
constexpr const char* oversampling = "Oversampling";
constexpr const char* impedance = "Impedance";
constexpr const char* artefacts = "Artefacts";
constexpr const char* mix = "Mix";
constexpr const char* input = "Input";
constexpr const char* output = "Output";
constexpr const char* bandBypass = "Band Bypass";
constexpr const char* softClip = "SoftClip";
constexpr const char* noise = "Noise";
constexpr const char* noiseVolume = "Noise Volume";
constexpr const char* dspBypass = "DSPBypass";

/** "Frequency" choices: index 0 selects no band, k selects band k. */
constexpr const char* bandLabels[] = {"LINEAR", "31.5 Hz", "63 Hz", "125 Hz", "250 Hz", "500 Hz",
                                      "1000 Hz", "2000 Hz", "4000 Hz", "8000 Hz", "16000 Hz"};
constexpr const char* oversamplingLabels[] = {"OFF", "2X", "4X", "8X", "16X"};
constexpr const char* switchLabels[] = {"off", "on"};

// Counts only the bands: bandLabels holds numBands + 1 entries, because index 0 is LINEAR.
constexpr int numBands = 10;

template <size_t N>
juce::StringArray toStringArray (const char* const (&texts)[N])
{
    // N comes from the array's type, so the count matches the array given, for example 5 for
    // oversamplingLabels.
    return juce::StringArray (texts, (int) N);
}
// Equals the number of entries in oversamplingLabels.
constexpr int numOversamplingChoices = 5;

/** "Input" and "Output" gain range, about -24 dB to +24 dB. */
constexpr float minGain = 0.063096f;
constexpr float maxGain = 15.848932f;
} // namespace ParameterNames
