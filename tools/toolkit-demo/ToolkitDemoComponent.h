#pragma once

#include "ImageBox.h"
#include "TavrinBox.h"
#include "TavrinButton.h"
#include "TavrinCircularButton.h"
#include "TavrinKnob.h"
#include "TavrinLookAndFeel.h"
#include "TavrinSwitch.h"
#include "ToolkitDemoProcessor.h"
#include "ValueBox.h"
#include "WidgetParameterBridge.h"

#include <juce_gui_basics/juce_gui_basics.h>

/**
    Every toolkit widget bound to the parameters of a silent test processor: filmstrip knobs
    with value bubbles and value entry, a vector knob, image toggles and a push button, the
    painted switch and round button, the box, the value box and the image box. Lock menus work
    as in the plug-in ("Lock All" / "Unlock All" reach every widget here); the log line at the
    bottom shows the last action message, click or value change. Message thread only.
*/
class ToolkitDemoComponent : public juce::Component,
                             public juce::ComboBox::Listener,
                             public juce::ChangeListener
{
public:
    ToolkitDemoComponent();
    ~ToolkitDemoComponent() override;

    void paint (juce::Graphics& g) override;
    void comboBoxChanged (juce::ComboBox* box) override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    /** Writes a line into the log. */
    void log (const juce::String& line);

    ToolkitDemoProcessor processor;
    tavrin::TavrinLookAndFeel lookAndFeel;
    WidgetParameterBridge bridge;

    tavrin::TavrinKnob gainKnob{"Gain"}, frequencyKnob{"Frequency"}, modeKnob{"Mode"}, vectorKnob{"Mix"};
    tavrin::TavrinButton powerToggle, clipToggle, pushButton;
    tavrin::TavrinSwitch slideSwitch;
    tavrin::TavrinCircularButton roundButton;
    tavrin::TavrinBox box;
    tavrin::ValueBox valueBox;
    tavrin::ImageBox imageBox;
    juce::Label logLine;

private:
    /** Names the sender of each action message and applies the lock-all messages to every widget. */
    struct MessageTap : juce::ActionListener
    {
        MessageTap (ToolkitDemoComponent& o, juce::String n)
            : owner (o), name (std::move (n)) {}
        void actionListenerCallback (const juce::String& message) override;
        ToolkitDemoComponent& owner;
        juce::String name;
    };

    void setAllLocks (bool shouldLock);
    MessageTap& tapFor (const juce::String& name);
    void addCaption (const juce::String& text, juce::Rectangle<int> area);

    std::vector<std::unique_ptr<MessageTap>> taps;
    juce::OwnedArray<juce::Label> captions;
    juce::TooltipWindow tooltips{this};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ToolkitDemoComponent)
};
