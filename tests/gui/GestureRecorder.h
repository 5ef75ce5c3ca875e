/*
 * Records, as strings, the parameter traffic that a JUCE processor reports to its listeners.
 * TestProcessor is a processor that does nothing: it has no audio, editor, programs or state.
 * GestureRecorder adds itself as a listener to any processor when it is built and removes itself
 * when destroyed. Meanwhile it appends one string to events for each gesture begin, value change
 * and gesture end, in the order the callbacks arrive.
 */
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <string>
#include <vector>

namespace widgettest
{
/** The smallest processor that owns parameters and tells listeners about them, as a host sees it. */
class TestProcessor : public juce::AudioProcessor
{
public:
    TestProcessor() = default;

    const juce::String getName() const override { return "Test"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    // There is no editor: hasEditor is false and createEditor returns null.
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}
};

/**
    What a host hears from the parameters: "begin <index>", "value <index> <value>" and
    "end <index>", in order. Values are written with three decimals.
*/
class GestureRecorder : public juce::AudioProcessorListener
{
public:
    explicit GestureRecorder (juce::AudioProcessor& processorToWatch)
        : processor (processorToWatch)
    {
        // Registers in the constructor, so changes made before the recorder exists are never
        // recorded.
        processor.addListener (this);
    }

    // Uses the held reference, so the processor must outlive the recorder; EditorFixture resets
    // the recorder before the processor.
    ~GestureRecorder() override { processor.removeListener (this); }

    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override
    {
        // The value is fixed to three decimals, so index 2 set to 0.5 becomes "value 2 0.500".
        events.push_back ("value " + std::to_string (index) + " " + juce::String (value, 3).toStdString());
    }

    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override
    {
        events.push_back ("begin " + std::to_string (index));
    }

    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override
    {
        events.push_back ("end " + std::to_string (index));
    }

    // Processor-wide changes are ignored; only parameter traffic reaches events.
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    std::vector<std::string> events;

private:
    juce::AudioProcessor& processor;
};
} // namespace widgettest
