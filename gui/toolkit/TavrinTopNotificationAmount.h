#pragma once

#include "TavrinStyle.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace tavrin
{
/**
    The unread-notification badge: count in white on a small red plate; nothing at all for a
    count of 0 or less. The owner writes count and repaints. Transparent to the mouse.
    Message thread only.
*/
class TavrinTopNotificationAmount : public juce::Component
{
public:
    TavrinTopNotificationAmount();

    void paint (juce::Graphics&) override;

    int cornerRadius = 1;
    int count = 0;
    juce::Colour fillColour{style::badgeFill};
    juce::Colour outlineColour{style::black};
    juce::Colour textColour = juce::Colour (style::badgeTextBase).darker (0.05f);
};
} // namespace tavrin
