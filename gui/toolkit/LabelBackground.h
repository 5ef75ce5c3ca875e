#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A dark green-grey rounded plate behind a label; transparent to the mouse. Message thread only. */
class LabelBackground : public juce::Component
{
public:
    LabelBackground();

    void paint (juce::Graphics&) override;
    void resized() override { repaint(); }
};

namespace tavrin
{
using ::LabelBackground;
}
