#pragma once

#include "GestureRecorder.h"
#include "TavrinButton.h"
#include "TavrinKnob.h"
#include "ToolkitDemoProcessor.h"
#include "WidgetParameterBridge.h"
#include "WidgetTestSupport.h"

namespace widgettest
{
/**
    Whether the widget opened its context menu since the last call: the menu is built right
    before it is shown. (Whether the menu window is still open says less: JUCE closes it as
    soon as another process on the display comes to the front.) Closes any open menu.
*/
inline bool openedMenu (tavrin::LockableWidget& widget)
{
    const bool built = widget.contextMenu.getNumItems() > 0;
    widget.contextMenu.clear();
    dismissMenus();
    return built;
}

/** The recorder's lines for one parameter. */
inline std::string beginOf (const juce::AudioProcessorParameter* p)
{
    return "begin " + std::to_string (p->getParameterIndex());
}
inline std::string endOf (const juce::AudioProcessorParameter* p)
{
    return "end " + std::to_string (p->getParameterIndex());
}
inline std::string valueOf (const juce::AudioProcessorParameter* p, double value)
{
    return "value " + std::to_string (p->getParameterIndex()) + " " + juce::String (value, 3).toStdString();
}

/** A vertical filmstrip whose frame k is filled with frameColour (k). */
inline juce::Colour frameColour (int k)
{
    return juce::Colour ((juce::uint8) (20 * k), (juce::uint8) (220 - 20 * k), (juce::uint8) 90);
}

inline juce::Image makeFilmstrip (int frames, int width, int height)
{
    juce::Image strip (juce::Image::ARGB, width, height * frames, true);
    juce::Graphics g (strip);

    for (int k = 0; k < frames; ++k)
    {
        g.setColour (frameColour (k));
        g.fillRect (0, k * height, width, height);
    }

    return strip;
}

inline juce::Image makeSolidImage (int width, int height, juce::Colour colour)
{
    juce::Image image (juce::Image::ARGB, width, height, true);
    image.clear (image.getBounds(), colour);
    return image;
}

/**
    Knobs and buttons bound to a test processor inside a parent component, wired to the host
    the way the plug-in window wires them; the recorder hears what a host would hear.
*/
struct WidgetBench
{
    static constexpr int frames = 11;
    static constexpr int frameSize = 40;

    WidgetBench()
    {
        parent.setBounds (0, 0, 400, 300);
        parent.setVisible (true);

        const auto strip = makeFilmstrip (frames, frameSize, frameSize);

        for (auto* knob : {&mixKnob, &modeKnob, &gainKnob, &frequencyKnob})
            parent.addAndMakeVisible (*knob);

        mixKnob.setUp (processor.mix, strip, frames, 10, 10, juce::Slider::RotaryHorizontalVerticalDrag);
        modeKnob.setUp (processor.mode, strip, frames, 70, 10, juce::Slider::RotaryHorizontalVerticalDrag);
        gainKnob.setUp (processor.gain, strip, frames, 130, 10, juce::Slider::RotaryHorizontalVerticalDrag);
        frequencyKnob.setUp (processor.frequency, strip, frames, 190, 10, juce::Slider::RotaryHorizontalVerticalDrag);

        for (auto* knob : {&mixKnob, &modeKnob, &gainKnob, &frequencyKnob})
        {
            knob->setValueDisplayMode (2, &parent);
            knob->addListeners (&bridge, &messages);
            knob->setImageScale (1);
        }

        parent.addAndMakeVisible (powerToggle);
        powerToggle.setUpToggle (processor.power, makeSolidImage (30, 20, juce::Colours::grey), makeSolidImage (30, 20, juce::Colours::orange), 10, 100);
        powerToggle.addListeners (&bridge, &messages);

        parent.addAndMakeVisible (pushButton);
        pushButton.setUpPushButton (makeSolidImage (20, 20, juce::Colours::darkgrey), makeSolidImage (20, 20, juce::Colours::white), 60, 100, &bridge);
        bridge.onClick = [this] (juce::Button* b)
        { clicks.push_back (b); };
    }

    ~WidgetBench() { dismissMenus(); }

    int clickCount (juce::Button& b) const { return (int) std::count (clicks.begin(), clicks.end(), &b); }

    ToolkitDemoProcessor processor;
    WidgetParameterBridge bridge;
    MessageLog messages;
    juce::Component parent;
    tavrin::TavrinKnob mixKnob{"Mix"}, modeKnob{"Mode"}, gainKnob{"Gain"}, frequencyKnob{"Frequency"};
    tavrin::TavrinButton powerToggle, pushButton;
    std::vector<juce::Button*> clicks;
};
} // namespace widgettest
