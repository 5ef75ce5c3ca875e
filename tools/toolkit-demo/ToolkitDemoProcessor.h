#pragma once

#include "TavrinParameterBool.h"
#include "TavrinParameterChoice.h"
#include "TavrinParameterFloat.h"

#include <juce_audio_processors/juce_audio_processors.h>

/**
    A silent processor that only holds parameters of each toolkit kind, so the toolkit's
    widgets can be bound, driven and watched (through AudioProcessorListener) without the
    plug-in. Used by the toolkit demo and the GUI tests.
*/
class ToolkitDemoProcessor : public juce::AudioProcessor
{
public:
    ToolkitDemoProcessor();

    tavrin::TavrinParameterFloat* gain = nullptr;       // decibels, -24 .. +12 dB, default 0 dB
    tavrin::TavrinParameterFloat* mix = nullptr;        // percent, default 50 %
    tavrin::TavrinParameterChoice* mode = nullptr;      // five choices
    tavrin::TavrinParameterChoice* frequency = nullptr; // eleven choices
    tavrin::TavrinParameterBool* power = nullptr;       // "OFF" / "ON"
    tavrin::TavrinParameterBool* clip = nullptr;        // "OFF" / "ON"

    const juce::String getName() const override { return "ToolkitDemo"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) override { buffer.clear(); }
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ToolkitDemoProcessor)
};
