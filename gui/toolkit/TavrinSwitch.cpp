/*
 * Paints the slide switch on top of the button base. The setup methods give the base blank,
 * transparent images sized to the switch, so everything visible comes from paintButton.
 * paintButton reads the colour fields and the toggle state on every paint, and each setter stores
 * its value and repaints.
 */
#include "TavrinSwitch.h"

namespace tavrin
{
namespace
{
// Floor for both switch dimensions; setSwitchSize turns a requested width of 8 into 12.
constexpr int minimumSize = 12;
} // namespace

juce::Image TavrinSwitch::makeBlankImage() const
{
    // The final true clears the pixels, so the image is fully transparent at the current switch
    // size.
    return juce::Image (juce::Image::ARGB, switchWidth, switchHeight, true);
}

void TavrinSwitch::setUpSwitchToggle (juce::RangedAudioParameter* parameterToShow, int x, int y, int width, int height)
{
    // The size must be stored before the blank images are built from it.
    setSwitchSize (width, height, false);
    const auto blank = makeBlankImage();
    setUpToggle (parameterToShow, blank, blank, x, y);
    setClickingTogglesState (true);
}

void TavrinSwitch::setUpSwitchPushButton (int x, int y, juce::Button::Listener* listener, int width, int height)
{
    setSwitchSize (width, height, false);
    const auto blank = makeBlankImage();
    setUpPushButton (blank, blank, x, y, listener);
    setClickingTogglesState (true);
    setButtonImages (blank, blank, true, 1.0f);
}

void TavrinSwitch::setSwitchSize (int width, int height, bool applyNow)
{
    switchWidth = juce::jmax (minimumSize, width);
    switchHeight = juce::jmax (minimumSize, height);

    if (applyNow)
    {
        const auto blank = makeBlankImage();
        setButtonImages (blank, blank, true, 1.0f);
    }

    repaint();
}

void TavrinSwitch::setSwitchColours (juce::Colour thumbOff, juce::Colour thumbOn, juce::Colour track)
{
    thumbOffColour = thumbOff;
    thumbOnColour = thumbOn;
    trackColour = track;
    repaint();
}

void TavrinSwitch::setThumbOffColour (juce::Colour colour)
{
    thumbOffColour = colour;
    repaint();
}

void TavrinSwitch::setThumbOnColour (juce::Colour colour)
{
    thumbOnColour = colour;
    repaint();
}

void TavrinSwitch::setTrackColour (juce::Colour colour)
{
    trackColour = colour;
    repaint();
}

void TavrinSwitch::setOutlineColour (juce::Colour colour)
{
    outlineColour = colour;
    repaint();
}

void TavrinSwitch::paintButton (juce::Graphics& g, bool isHighlighted, bool)
{
    // A disabled switch draws every layer at half alpha through fade.
    const float alpha = isEnabled() ? 1.0f : 0.5f;
    const auto fade = [alpha] (juce::Colour c)
    { return c.withMultipliedAlpha (alpha); };
    const auto pill = [&g] (juce::Rectangle<float> r, juce::Colour c)
    {
        g.setColour (c);
        g.fillRoundedRectangle (r, r.getHeight() * 0.5f);
    };

    const auto area = getLocalBounds().toFloat().reduced (0.5f);
    // A slightly brighter pill 0.6 units lower peeks out under the outline as a bottom edge.
    pill (area.translated (0.0f, 0.6f), fade (trackColour.brighter (0.15f)));
    pill (area, fade (outlineColour));
    const auto track = area.reduced (1.2f);
    pill (track, fade (trackColour));

    const float d = track.getHeight();
    // The thumb is a circle as tall as the track, flush left when off and flush right when on; for
    // 76 by 42 bounds the track runs from x 1.7 to 74.3 and is 38.6 high, so the on thumb starts
    // at 35.7.
    const auto thumb = juce::Rectangle<float> (getToggleState() ? track.getRight() - d : track.getX(), track.getY(), d, d);
    auto thumbColour = getToggleState() ? thumbOnColour : thumbOffColour;

    if (isHighlighted)
        thumbColour = thumbColour.brighter (0.02f);

    g.setColour (fade (thumbColour));
    g.fillEllipse (thumb);
    g.setColour (fade (outlineColour.withAlpha (0.1f)));
    g.drawEllipse (thumb, 0.8f);
    g.setColour (fade (juce::Colours::white.withAlpha (0.045f)));
    // A faint highlight streak near the thumb's top, centred horizontally because 0.22 + 0.56 +
    // 0.22 of the diameter spans it.
    g.fillEllipse (thumb.getX() + 0.22f * d, thumb.getY() + 0.13f * d, 0.56f * d, 0.14f * d);
}
} // namespace tavrin
