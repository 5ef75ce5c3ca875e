#pragma once

#include "TavrinStyle.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace tavrin
{
/**
    A framed group box of the top bar: a dark rounded plate with a black outline and a faint
    second line one unit lower at the bottom. Transparent to the mouse. Message thread only.
*/
class TavrinTopBox : public juce::Component
{
public:
    TavrinTopBox();

    void paint (juce::Graphics&) override;

    int cornerRadius = 3;
    juce::Colour fillColour{style::topBoxFill};
    juce::Colour outlineColour{style::topBoxOutline};
    juce::Colour lowerOutlineColour = juce::Colour (style::topBoxLowerOutlineBase).darker (0.1f);
};
} // namespace tavrin
