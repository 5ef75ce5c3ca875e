#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace tavrin
{
/**
    The plug-in's look-and-feel: light-grey rounded popup menus and tooltips with dark text,
    OpenSans text from the embedded faces, round tick boxes, an embedded corner icon for the
    resize corner. Never installed as JUCE's default look-and-feel, so every font it hands out
    carries its typeface explicitly. Message thread only.
*/
class TavrinLookAndFeel : public juce::LookAndFeel_V4
{
public:
    TavrinLookAndFeel();

    int getMinimumScrollbarThumbSize (juce::ScrollBar&) override;
    /** OpenSans Bold when the style flags are exactly bold, OpenSans Regular for every other style. */
    juce::Typeface::Ptr getTypefaceForFont (const juce::Font&) override;
    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour, bool isHighlighted, bool isDown) override;
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool isHighlighted, bool isDown) override;
    void drawToggleButton (juce::Graphics&, juce::ToggleButton&, bool isHighlighted, bool isDown) override;
    void drawTickBox (juce::Graphics&, juce::Component&, float x, float y, float w, float h, bool ticked, bool isEnabled, bool isHighlighted, bool isDown) override;
    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;
    void drawPopupMenuItem (juce::Graphics&, const juce::Rectangle<int>& area, bool isSeparator, bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text, const juce::String& shortcutKeyText, const juce::Drawable* icon, const juce::Colour* textColour) override;
    void drawPopupMenuSectionHeader (juce::Graphics&, const juce::Rectangle<int>& area, const juce::String& sectionName) override;
    juce::Font getPopupMenuFont() override;
    void drawPopupMenuUpDownArrow (juce::Graphics&, int, int, bool) override {}
    int getDefaultMenuBarHeight() override { return 24; }
    /** The target component's parent when there is one, so context menus live inside the control's parent. */
    juce::Component* getParentComponentForMenuOptions (const juce::PopupMenu::Options&) override;
    int getPopupMenuBorderSize() override { return 2; }
    void drawComboBox (juce::Graphics&, int, int, bool, int, int, int, int, juce::ComboBox&) override {}
    juce::Font getComboBoxFont (juce::ComboBox&) override;
    void positionComboBoxText (juce::ComboBox&, juce::Label&) override;
    juce::PopupMenu::Options getOptionsForComboBoxPopupMenu (juce::ComboBox&, juce::Label&) override;
    /** By component name: "pluginName" OpenSans Bold 27; "ignoreFont" the label's own font;
        any other the look-and-feel's typeface at the label font's point height. */
    juce::Font getLabelFont (juce::Label&) override;
    juce::Font getSliderPopupFont (juce::Slider&) override;
    juce::Rectangle<int> getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos, juce::Rectangle<int> parentArea) override;
    void drawTooltip (juce::Graphics&, const juce::String& text, int width, int height) override;
    void drawCornerResizer (juce::Graphics&, int w, int h, bool isMouseOver, bool isMouseDragging) override;
    void drawResizableFrame (juce::Graphics&, int, int, const juce::BorderSize<int>&) override {}

    /** A font on this look-and-feel's regular (or, when bold, its bold) typeface. */
    juce::Font makeFont (float height, bool bold = false, float extraKerning = 0.0f);

    float highlightDarkening = 0.06f;
    float menuAlpha = 1.0f;
    float tickOffsetY = 0.0f;

private:
    juce::TextLayout layoutTooltip (const juce::String& text, juce::Colour colour);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TavrinLookAndFeel)
};
} // namespace tavrin
