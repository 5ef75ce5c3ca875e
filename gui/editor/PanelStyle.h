#pragma once

#include "BinaryData.h"
#include "TavrinStyle.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** Colours, fonts and drawing shared by the notifications panel and the about box. */
namespace PanelStyle
{
constexpr float cornerSize = 9.0f;
constexpr float fillAlpha = 0.95f;
constexpr float outlineDarkening = 0.4f;
constexpr float outlineAlpha = 0.45f;
constexpr float dimmingAlpha = 0.45f;
/** Text and icons on the panels. */
constexpr juce::uint32 ink = tavrin::style::dark;

/** The light rounded panel with its faint darker outline. */
inline void paintPanel (juce::Graphics& g, juce::Rectangle<float> area)
{
    const juce::Colour light (tavrin::style::light);
    g.setColour (light.withAlpha (fillAlpha));
    g.fillRoundedRectangle (area, cornerSize);
    g.setColour (light.darker (outlineDarkening).withAlpha (outlineAlpha));
    g.drawRoundedRectangle (area, cornerSize, 1.0f);
}

/** A drawable made from an embedded SVG, black recoloured; nullptr when the resource is missing. */
inline std::unique_ptr<juce::Drawable> makeIcon (const char* resourceName, juce::Colour colour)
{
    int size = 0;
    const auto* data = BinaryData::getNamedResource (resourceName, size);

    if (data == nullptr || size <= 0)
        return nullptr;

    auto icon = juce::Drawable::createFromImageData (data, (size_t) size);

    if (icon != nullptr)
        icon->replaceColour (juce::Colours::black, colour);

    return icon;
}
} // namespace PanelStyle
