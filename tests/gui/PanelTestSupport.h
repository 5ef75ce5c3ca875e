#pragma once

// A stand-in for the plug-in window under the notifications panel and the about box: a
// 480 x 595 component on the desktop with the house look-and-feel, the FRONT background
// painted in it, and clicks delivered through its peer the way the desktop delivers them
// (hit-testing, then mouse listeners). Message thread only.
#include "BinaryData.h"
#include "GuiTestSupport.h"
#include "TavrinLookAndFeel.h"

namespace paneltest
{
constexpr int windowWidth = 480, windowHeight = 595;

struct PluginWindowStandIn : juce::Component
{
    PluginWindowStandIn()
    {
        setLookAndFeel (&lookAndFeel);
        background = juce::ImageCache::getFromMemory (BinaryData::bg_ui_png, BinaryData::bg_ui_pngSize);
        setBounds (0, 0, windowWidth, windowHeight);
        setOpaque (true);
        addToDesktop (0);
        setVisible (true);
    }

    ~PluginWindowStandIn() override
    {
        deleteAllChildren();
        setLookAndFeel (nullptr);
    }

    /** Adds the panel as a hidden child covering the whole window, as the plug-in window does. */
    template <typename Panel>
    Panel& addPanel (std::unique_ptr<Panel> panel)
    {
        auto& added = *panel;
        addChildComponent (panel.release());
        added.setBounds (getLocalBounds());
        return added;
    }

    void paint (juce::Graphics& g) override
    {
        g.fillAll (juce::Colours::black);
        g.drawImage (background, getLocalBounds().toFloat());
    }

    /** A left click at a point of this window, routed by the peer to whatever lies there. */
    void click (juce::Point<int> position)
    {
        auto* peer = getPeer();
        ASSERT_NE (peer, nullptr);
        const auto at = position.toFloat();
        // Far apart in time, so that no two clicks make a double click.
        time += 1000;
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, {}, juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation, time);
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, juce::ModifierKeys::leftButtonModifier, juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation, time + 1);
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, {}, juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation, time + 2);
    }

    tavrin::TavrinLookAndFeel lookAndFeel;
    juce::Image background;
    juce::int64 time = juce::Time::currentTimeMillis();
};

/** Waits for a fade-in to finish (the panel fully opaque and no animation left). */
inline bool waitUntilShown (juce::Component& panel, std::function<bool()> isFading)
{
    return guitest::pumpUntil ([&]
                               { return panel.isVisible() && panel.getAlpha() >= 1.0f && !isFading(); });
}
/** True when the panel has gone at once, leaving a fading image of itself that runs out. */
inline bool fadesOut (juce::Component& panel, std::function<bool()> isFading)
{
    return !panel.isVisible() && isFading() && guitest::pumpUntil ([&]
                                                                   { return !isFading(); });
}
} // namespace paneltest
