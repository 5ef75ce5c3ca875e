#pragma once

#include "TavrinButton.h"

namespace tavrin
{
/**
    A painted round button with a symbol: 0 power, 1 eighth note, 2 S-curve, 3 dot over a bar,
    4 play (off) / stop (on); any other glyph draws the face only. The diameter is in image
    pixels (divided by imageScale), at least 18 and odd. Message thread only.
*/
class TavrinCircularButton : public TavrinButton
{
public:
    TavrinCircularButton() = default;

    void setUpCircularToggle (juce::RangedAudioParameter* parameterToShow, int x, int y, int glyphNumber, int size);
    void setUpCircularPushButton (int x, int y, int glyphNumber, juce::Button::Listener* listener, int size);

    /** Stores the diameter (at least 18, made odd); with applyNow also resizes the component. */
    void setCircularSize (int size, bool applyNow);

    /** Repaints when the glyph changes. */
    void setGlyph (int glyphNumber);

    int diameter = 40;
    int glyph = 0;

protected:
    void paintButton (juce::Graphics& g, bool isHighlighted, bool isDown) override;

private:
    juce::Image makeBlankImage() const;
    juce::Path makeGlyphPath (juce::Rectangle<float> face, bool switchedOn, bool& isFilled) const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TavrinCircularButton)
};
} // namespace tavrin
