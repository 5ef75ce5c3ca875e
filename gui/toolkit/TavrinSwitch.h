#pragma once

#include "TavrinButton.h"

namespace tavrin
{
/**
    A painted pill-shaped slide switch: a dark track with a round thumb at the left end when
    off and at the right end when on. Sizes are in image pixels, divided by imageScale like the
    images of TavrinButton. Message thread only.
*/
class TavrinSwitch : public TavrinButton
{
public:
    TavrinSwitch() = default;

    /** A toggle bound to the parameter (or none); width and height at least 12. */
    void setUpSwitchToggle (juce::RangedAudioParameter* parameterToShow, int x, int y, int width, int height);

    /** A push button whose clicks toggle it; width and height at least 12. */
    void setUpSwitchPushButton (int x, int y, juce::Button::Listener* listener, int width, int height);

    /** Stores the size (at least 12); with applyNow also resizes the component. */
    void setSwitchSize (int width, int height, bool applyNow);

    void setSwitchColours (juce::Colour thumbOff, juce::Colour thumbOn, juce::Colour track);
    void setThumbOffColour (juce::Colour colour);
    void setThumbOnColour (juce::Colour colour);
    void setTrackColour (juce::Colour colour);
    void setOutlineColour (juce::Colour colour);

    int switchWidth = 76;
    int switchHeight = 42;
    juce::Colour thumbOffColour{0xFFC7BCAB};
    juce::Colour thumbOnColour{0xFF8F9F6E};
    juce::Colour trackColour{0xFF181914};
    juce::Colour outlineColour{0xFF050505};

protected:
    void paintButton (juce::Graphics& g, bool isHighlighted, bool isDown) override;

private:
    juce::Image makeBlankImage() const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TavrinSwitch)
};
} // namespace tavrin
