#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <string>
#include <vector>

namespace widgettest
{
/** One event as the host sees it: "begin Mix", "Mix=0.6000", "end Mix". */
inline std::string beginOf (const juce::String& name)
{
    return "begin " + name.toStdString();
}
inline std::string endOf (const juce::String& name)
{
    return "end " + name.toStdString();
}
inline std::string valueOf (const juce::String& name, double value)
{
    return name.toStdString() + "=" + juce::String (value, 4).toStdString();
}

/** What a host hears from a processor: gesture begins and ends and every notified value, in order. */
class GestureRecorder : public juce::AudioProcessorListener
{
public:
    explicit GestureRecorder (juce::AudioProcessor& p)
        : processor (p) { processor.addListener (this); }
    ~GestureRecorder() override { processor.removeListener (this); }

    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override
    {
        events.push_back (valueOf (nameOf (index), value));
    }
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override
    {
        events.push_back (beginOf (nameOf (index)));
    }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override
    {
        events.push_back (endOf (nameOf (index)));
    }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    std::vector<std::string> events;

private:
    juce::String nameOf (int index) const { return processor.getParameters()[index]->getName (50); }

    juce::AudioProcessor& processor;
};
} // namespace widgettest
