#pragma once

#include <juce_graphics/juce_graphics.h>

namespace tavrin
{
/**
    The three embedded typefaces, each parsed once per process on first use (from any thread)
    and shared by every look-and-feel until the library is unloaded. A resource that is
    missing or does not parse gives JUCE's default sans-serif typeface instead.
*/
class TavrinTypefaces
{
public:
    static juce::Typeface::Ptr openSansRegular();
    static juce::Typeface::Ptr openSansBold();
    static juce::Typeface::Ptr typewriter();

    /** A font on the given typeface at the given height, with an extra kerning factor. */
    static juce::Font makeFont (juce::Typeface::Ptr typeface, float height, float extraKerning = 0.0f);
};
} // namespace tavrin
