#pragma once

#include <juce_graphics/juce_graphics.h>

/** The toolkit's fixed colours (ARGB), font heights and kerning, in one place. */
namespace tavrin::style
{
// The look-and-feel's scheme.
constexpr juce::uint32 dark = 0xFF202020;
constexpr juce::uint32 light = 0xFFD2D2D2;
constexpr juce::uint32 sliderBlue = 0xFF35495E;
constexpr juce::uint32 sliderBackground = 0xFF18191A;
constexpr juce::uint32 transparent = 0x00000000;
constexpr juce::uint32 black = 0xFF000000;
constexpr juce::uint32 lightGrey = 0xFFD3D3D3;

// Small components.
constexpr juce::uint32 labelBackground = 0xFF222B22;
constexpr juce::uint32 topBoxFill = 0xFF1F2020;
constexpr juce::uint32 topBoxOutline = 0xFF000000;
constexpr juce::uint32 topBoxLowerOutlineBase = 0xFF232526;
constexpr juce::uint32 badgeFill = 0xFFE74F47;
constexpr juce::uint32 badgeTextBase = 0xFFFFFFFF;
constexpr juce::uint32 clickAreaHighlight = 0xFF800080;
constexpr juce::uint32 notificationSeparator = 0xFF202020;

// Font heights (JUCE font height units) and the extra kerning factor.
constexpr float menuFontHeight = 16.0f;
constexpr float comboBoxFontHeight = 14.0f;
constexpr float typeComboBoxFontHeight = 16.0f;
constexpr float sliderPopupFontHeight = 14.0f;
constexpr float pluginNameFontHeight = 27.0f;
constexpr float badgeFontHeight = 12.0f;
constexpr float overlayFontHeight = 50.0f;
constexpr float extraKerning = 0.01f;

// Component names that choose a font.
constexpr const char* pluginNameLabel = "pluginName";
constexpr const char* ignoreFontLabel = "ignoreFont";
constexpr const char* typeComboBox = "Type";

/** The loading overlay's caption. */
constexpr const char* loadingCaption = "Loading";
} // namespace tavrin::style
