/*
 * Paints the loading wash, caption, cycling dots and dashed frame; each timer tick adds a dot and
 * repaints.
 */
#include "LoadingOverlay.h"

#include "TavrinStyle.h"

namespace tavrin
{
LoadingOverlay::LoadingOverlay()
{
    setAlwaysOnTop (true);
}

void LoadingOverlay::paint (juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();

    g.fillAll (juce::Colour (style::light).darker (0.04f).withAlpha (0.55f));

    g.setFont (juce::Font (style::overlayFontHeight));
    g.setColour (juce::Colour (style::dark).brighter (0.15f));
    g.drawText (style::loadingCaption, 0, h / 2 - 25, w / 2 + 50, 50, juce::Justification::centredRight, true);
    // Caption and dots meet at w / 2 + 50, so the caption stays put while the dots grow.
    g.drawText (dots, w / 2 + 50, h / 2 - 25, w / 2, 50, juce::Justification::centredLeft, true);

    const float dashes[] = {12.0f, 12.0f};
    // Frame inset 7 px, dashes 12 on and 12 off, 5 px thick.
    const float edge = 7.0f, right = (float) w - 7.0f, bottom = (float) h - 7.0f;
    const juce::Line<float> frame[] = {{edge, edge, right, edge}, {right, edge, right, bottom}, {right, bottom, edge, bottom}, {edge, bottom, edge, edge}};

    for (const auto& line : frame)
        g.drawDashedLine (line, dashes, 2, 5.0f);
}

void LoadingOverlay::timerCallback()
{
    dots << ".";

    // Cycles ".", "..", "...", then empty when the fourth dot is added.
    if (dots.length() > 3)
        dots.clear();

    repaint();
}
} // namespace tavrin
