/*
 * Gives the toolkit's controls a shared look. The constructor fills the colour table once, and the
 * draw methods read those colours back through findColour, so changing one entry recolours every
 * drawing path that uses it. Text fonts mostly come from makeFont, which picks a bold or regular
 * typeface through getTypefaceForFont and applies height and kerning through TavrinTypefaces.
 * Tooltips use one layout helper both to size the window and to draw it, so the measured text
 * matches the painted text. The corner resizer is drawn from an SVG resource recoloured for the
 * hover state.
 */
#include "TavrinLookAndFeel.h"

#include "BinaryData.h"
#include "TavrinStyle.h"
#include "TavrinTypefaces.h"

namespace tavrin
{
namespace
{
// Maximum line width in pixels for tooltip text before it wraps.
constexpr float tooltipMaxWidth = 400.0f;

const juce::Colour dark{style::dark};
const juce::Colour light{style::light};
} // namespace

TavrinLookAndFeel::TavrinLookAndFeel()
{
    setUsingNativeAlertWindows (true);

    const juce::Colour transparent{style::transparent};
    const juce::Colour sliderBlue{style::sliderBlue};

    // Each pair maps a JUCE colour id to the colour applied by the loop below.
    const std::pair<int, juce::Colour> scheme[] = {
        {juce::PopupMenu::backgroundColourId, transparent},
        {juce::PopupMenu::textColourId, dark},
        {juce::PopupMenu::highlightedBackgroundColourId, light},
        {juce::PopupMenu::highlightedTextColourId, dark.darker (0.5f)},
        {juce::PopupMenu::headerTextColourId, dark},
        {juce::Label::textColourId, dark},
        {juce::Label::textWhenEditingColourId, dark},
        {juce::ComboBox::textColourId, light},
        {juce::ComboBox::arrowColourId, light},
        {juce::BubbleComponent::backgroundColourId, light.withAlpha (0.95f)},
        {juce::BubbleComponent::outlineColourId, light.darker (0.4f).withAlpha (0.45f)},
        {juce::TooltipWindow::backgroundColourId, light},
        {juce::TooltipWindow::textColourId, dark},
        {juce::TextButton::buttonColourId, light.withAlpha (0.5f)},
        {juce::TextButton::buttonOnColourId, dark.brighter (0.14f)},
        {juce::TextButton::textColourOffId, juce::Colour (style::black)},
        {juce::TextButton::textColourOnId, dark},
        {juce::ToggleButton::textColourId, dark},
        {juce::ToggleButton::tickColourId, dark},
        {juce::TextEditor::backgroundColourId, transparent},
        {juce::TextEditor::textColourId, dark},
        {juce::TextEditor::outlineColourId, transparent},
        {juce::TextEditor::focusedOutlineColourId, transparent},
        {juce::TextEditor::highlightColourId, light.darker (0.3f)},
        {juce::TextEditor::highlightedTextColourId, dark.darker (0.3f)},
        {juce::CaretComponent::caretColourId, dark.brighter (0.3f)},
        {juce::ScrollBar::thumbColourId, light.darker (0.3f)},
        {juce::ListBox::backgroundColourId, transparent},
        {juce::ListBox::textColourId, dark},
        {juce::Slider::thumbColourId, sliderBlue.brighter (0.5f)},
        {juce::Slider::trackColourId, sliderBlue},
        {juce::Slider::backgroundColourId, juce::Colour (style::sliderBackground)},
    };

    for (const auto& [id, colour] : scheme)
        setColour (id, colour);
}

juce::Font TavrinLookAndFeel::makeFont (float height, bool bold, float extraKerning)
{
    // The request font only carries the bold flag to getTypefaceForFont.
    const juce::Font request (height, bold ? juce::Font::bold : juce::Font::plain);
    return TavrinTypefaces::makeFont (getTypefaceForFont (request), height, extraKerning);
}

int TavrinLookAndFeel::getMinimumScrollbarThumbSize (juce::ScrollBar& scrollBar)
{
    // The thumb is at least twice the bar's thickness. For example, an 8 px wide vertical bar gets
    // a 16 px minimum thumb.
    return 2 * juce::jmin (scrollBar.getWidth(), scrollBar.getHeight());
}

juce::Typeface::Ptr TavrinLookAndFeel::getTypefaceForFont (const juce::Font& font)
{
    // The flags are compared for equality, so only exactly bold gets the bold face. Bold italic
    // falls back to regular.
    return font.getStyleFlags() == juce::Font::bold ? TavrinTypefaces::openSansBold() : TavrinTypefaces::openSansRegular();
}

void TavrinLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour, bool isHighlighted, bool isDown)
{
    // The fill is at 90% alpha when the button is enabled and 50% when disabled, and darkened
    // further on hover.
    auto base = backgroundColour.withMultipliedAlpha (button.isEnabled() ? 0.9f : 0.5f);
    auto outline = findColour (juce::TextButton::textColourOffId);

    if (isHighlighted)
        base = base.darker (0.15f);

    const auto w = (float) button.getWidth() - 1.0f;
    const auto h = (float) button.getHeight() - 1.0f;

    // A button one pixel or smaller in either dimension draws nothing.
    if (w <= 0.0f || h <= 0.0f)
        return;

    const bool left = button.isConnectedOnLeft(), right = button.isConnectedOnRight();
    const bool top = button.isConnectedOnTop(), bottom = button.isConnectedOnBottom();

    juce::Path path;
    // A corner is rounded only when neither adjoining side is connected. For example, a button
    // connected on its left gets square top-left and bottom-left corners. The 0.5 offset centres
    // the 1 px stroke on pixel rows.
    path.addRoundedRectangle (0.5f, 0.5f, w, h, 6.0f, 6.0f, !(left || top), !(right || top), !(left || bottom), !(right || bottom));

    g.setColour (base);
    g.fillPath (path);

    if (isDown)
        outline = outline.darker (0.2f);

    g.setColour (outline);
    g.strokePath (path, juce::PathStrokeType (1.0f));
}

juce::Font TavrinLookAndFeel::getTextButtonFont (juce::TextButton&, int)
{
    return makeFont (style::menuFontHeight);
}

void TavrinLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    const auto font = getTextButtonFont (button, button.getHeight());
    g.setFont (font);
    // Text uses textColourOnId taken from the button only, without asking its parents, whatever
    // the toggle state. It is halved in alpha when the button is disabled.
    g.setColour (button.findColour (juce::TextButton::textColourOnId, false).withMultipliedAlpha (button.isEnabled() ? 1.0f : 0.5f));

    const int width = button.getWidth(), height = button.getHeight();
    const int yIndent = juce::jmin (4, juce::roundToInt (0.5f * (float) height));
    // For example, a 100 by 24 button with a 14 px font gets yIndent 4 and leftIndent min(2 + 3,
    // 14) = 5.
    const int leftIndent = juce::jmin (2 + juce::jmin (width, height) / 8, juce::roundToInt (font.getHeight()));

    g.drawText (button.getButtonText(), leftIndent, yIndent, width - 2 * leftIndent, height - 2 * yIndent, juce::Justification::centred, true);
}

void TavrinLookAndFeel::drawTickBox (juce::Graphics& g, juce::Component&, float x, float y, float w, float h, bool ticked, bool, bool, bool)
{
    // The circle is 70% of the given width and centred vertically in the given height.
    const float d = 0.7f * w;
    const float top = y - 0.5f + (h - d) * 0.5f + 1.0f;

    g.setColour (findColour (juce::ToggleButton::textColourId));
    g.drawEllipse (x - 2.0f, top, d, d, 1.0f);

    if (ticked)
    {
        // The filled inner dot is 6 px smaller than the circle and never negative.
        const float inner = juce::jmax (d - 6.0f, 0.0f);
        g.setColour (findColour (juce::ToggleButton::tickColourId));
        g.fillEllipse (x + 1.0f, top + 3.0f, inner, inner);
    }
}

void TavrinLookAndFeel::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool isHighlighted, bool isDown)
{
    const int width = button.getWidth(), height = button.getHeight();

    if (button.hasKeyboardFocus (true))
    {
        g.setColour (button.findColour (juce::TextEditor::focusedOutlineColourId));
        g.drawRect (0, 0, width, height);
    }

    const float fontSize = 0.75f * (float) height;
    // From a font size of 14 up, the tick box is fixed at 15.4. Below that it is 1.1 times the
    // font size, so a height of 16 gives font size 12 and tick 13.2.
    const float tick = fontSize >= 14.0f ? 15.4f : fontSize * 1.1f;

    drawTickBox (g, button, 4.0f, ((float) height - tick) * 0.5f, tick, tick, button.getToggleState(), button.isEnabled(), isHighlighted, isDown);

    g.setColour (button.findColour (juce::ToggleButton::textColourId));
    g.setFont (makeFont (style::menuFontHeight));

    // Setting the opacity after the colour dims the label text of a disabled button.
    if (!button.isEnabled())
        g.setOpacity (0.5f);

    const int textX = (int) tick + 5;
    g.drawFittedText (button.getButtonText(), textX, 0, width - textX - 2, height, juce::Justification::centredLeft, 10);
}

void TavrinLookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    // Clearing to transparent lets the area outside the rounded panel show through.
    g.fillAll (juce::Colour (style::transparent));

    const juce::Rectangle<float> panel (0.0f, 0.0f, (float) width, (float) height);
    g.setColour (findColour (juce::PopupMenu::highlightedBackgroundColourId).withAlpha (menuAlpha));
    g.fillRoundedRectangle (panel, 2.0f);
    g.setColour (light.darker (0.4f).withAlpha (0.45f));
    g.drawRoundedRectangle (panel, 2.0f, 1.0f);
}

void TavrinLookAndFeel::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator, bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text, const juce::String& shortcutKeyText, const juce::Drawable* icon, const juce::Colour* textColour)
{
    const auto font = getPopupMenuFont();
    g.setFont (font);

    if (isSeparator)
    {
        auto line = area.reduced (5, 0);
        // The separator is a 1 px line at the item's vertical middle, inset 5 px on each side.
        line.removeFromTop (juce::jmin (line.getHeight(), juce::roundToInt ((float) line.getHeight() * 0.5f - 0.5f)));
        g.setColour (findColour (juce::PopupMenu::textColourId).withAlpha (0.3f));
        g.fillRect (line.removeFromTop (1));
        return;
    }

    const int x = area.getX(), y = area.getY();
    const int innerW = juce::jmax (area.getWidth() - 2, 0);
    const int innerH = juce::jmax (area.getHeight() - 2, 0);

    if (isHighlighted)
    {
        g.setColour (findColour (juce::PopupMenu::highlightedBackgroundColourId).darker (highlightDarkening).withAlpha (menuAlpha));
        // The highlight is a rounded rectangle inset inside the item.
        g.fillRoundedRectangle ((float) (x + 5), (float) (y + 3), (float) (innerW - 8), (float) (innerH - 4), 3.0f);
        g.setColour (findColour (juce::PopupMenu::highlightedTextColourId));
    }
    else
    {
        g.setColour (textColour != nullptr ? *textColour : findColour (juce::PopupMenu::textColourId));
    }

    // Inactive items are drawn at 30% opacity, and the icon receives the same factor.
    const float itemOpacity = isActive ? 1.0f : 0.3f;

    if (!isActive)
        g.setOpacity (itemOpacity);

    // A square left column, with side equal to the smaller inner dimension, holds the icon or tick
    // dot. The text starts after it.
    const int column = juce::jmin (innerW, innerH);
    const float textX = (float) (x + 1 + column);
    float textW = (float) (innerW - column);

    if (icon != nullptr)
    {
        const juce::Rectangle<float> iconArea ((float) (x + 9), (float) (y + 5), (float) juce::jmax (column - 8, 0), (float) juce::jmax (innerH - 8, 0));
        icon->drawWithin (g, iconArea, juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize, itemOpacity);
    }
    else if (isTicked)
    {
        const float tickX = (float) juce::jmax (column - 2, 0) * 0.5f + 4.0f;
        const float tickY = (float) juce::jmax (innerH - 2, 0) * 0.5f - 2.0f + tickOffsetY;
        g.fillEllipse ((float) x + tickX, (float) y + tickY, 6.0f, 6.0f);
    }

    if (hasSubMenu)
    {
        // The submenu arrow's size comes from the font ascent. Its width is taken off the right
        // end of the text space.
        const float arrow = font.getAscent() * 0.65f;
        const float arrowW = juce::jmin (textW, (float) (int) arrow);
        const float arrowX = textX + textW - arrowW - 5.0f;
        textW -= arrowW;
        const float centreY = (float) (y + 1) + (float) innerH * 0.5f;

        juce::Path triangle;
        triangle.addTriangle (arrowX, centreY - arrow * 0.5f, arrowX, centreY + arrow * 0.5f, arrowX + 0.6f * arrow, centreY);
        g.fillPath (triangle);
    }

    const float labelX = textX + 7.0f;
    // The label width loses up to 9 px and never goes negative.
    const float labelW = textW - juce::jmin (textW, 9.0f);
    g.drawFittedText (text, juce::roundToInt (labelX), y, juce::roundToInt (labelW), innerH, juce::Justification::centredLeft, 1);

    if (shortcutKeyText.isNotEmpty())
    {
        auto shortcutFont = font;
        // The shortcut text is 75% of the item font height and right-aligned within the same box
        // as the label.
        shortcutFont.setHeight (font.getHeight() * 0.75f);
        shortcutFont.setHorizontalScale (menuAlpha);
        g.setFont (shortcutFont);
        g.drawText (shortcutKeyText, juce::Rectangle<float> (labelX, (float) y, labelW, (float) innerH), juce::Justification::centredRight, true);
    }
}

void TavrinLookAndFeel::drawPopupMenuSectionHeader (juce::Graphics& g, const juce::Rectangle<int>& area, const juce::String& sectionName)
{
    g.setFont (makeFont (style::menuFontHeight, true));
    g.setColour (findColour (juce::PopupMenu::headerTextColourId));
    g.drawFittedText (sectionName, area.getX() + 12, area.getY(), area.getWidth() - 16, (int) ((float) area.getHeight() * 0.8f), juce::Justification::bottomLeft, 1);
}

juce::Font TavrinLookAndFeel::getPopupMenuFont()
{
    return makeFont (style::menuFontHeight, false, style::extraKerning);
}

juce::Component* TavrinLookAndFeel::getParentComponentForMenuOptions (const juce::PopupMenu::Options& options)
{
    // The menu opens in the target component's parent when there is one. Otherwise it uses the
    // options' own parent component.
    if (auto* target = options.getTargetComponent())
        if (auto* parent = target->getParentComponent())
            return parent;

    return options.getParentComponent();
}

juce::Font TavrinLookAndFeel::getComboBoxFont (juce::ComboBox& box)
{
    // A combo box named style::typeComboBox gets its own font height. All others share the
    // standard one.
    const bool isType = box.getName() == style::typeComboBox;
    return makeFont (isType ? style::typeComboBoxFontHeight : style::comboBoxFontHeight, false, style::extraKerning);
}

void TavrinLookAndFeel::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    label.setBounds (1, 1, box.getWidth(), box.getHeight() - 2);
    label.setFont (getComboBoxFont (box));
    label.repaint();
}

juce::PopupMenu::Options TavrinLookAndFeel::getOptionsForComboBoxPopupMenu (juce::ComboBox& box, juce::Label& label)
{
    // The popup is at least as wide as the combo box, has a single column, and uses the label's
    // height for each item.
    return juce::PopupMenu::Options()
        .withTargetComponent (&box)
        .withMinimumWidth (box.getWidth())
        .withMaximumNumColumns (1)
        .withStandardItemHeight (label.getHeight());
}

juce::Font TavrinLookAndFeel::getLabelFont (juce::Label& label)
{
    const auto name = label.getName();
    const auto labelFont = label.getFont();

    // The font is chosen by label name. The name label gets a bold font, labels named
    // ignoreFontLabel keep their own font, and every other label keeps its point height with the
    // typeface swapped.
    if (name == style::pluginNameLabel)
        return makeFont (style::pluginNameFontHeight, true, style::extraKerning);

    if (name == style::ignoreFontLabel)
        return labelFont;

    return juce::Font (getTypefaceForFont (labelFont)).withPointHeight (labelFont.getHeightInPoints());
}

juce::Font TavrinLookAndFeel::getSliderPopupFont (juce::Slider&)
{
    // The slider popup font is built directly from the default typeface lookup rather than through
    // makeFont.
    juce::Font font (style::sliderPopupFontHeight, juce::Font::plain);
    font.setExtraKerningFactor (style::extraKerning);
    return font;
}

juce::TextLayout TavrinLookAndFeel::layoutTooltip (const juce::String& text, juce::Colour colour)
{
    juce::AttributedString attributed;
    attributed.setJustification (juce::Justification::centred);
    attributed.append (text, getPopupMenuFont(), colour);

    juce::TextLayout layout;
    // The lines are balanced in length but never exceed tooltipMaxWidth.
    layout.createLayoutWithBalancedLineLengths (attributed, tooltipMaxWidth);
    return layout;
}

juce::Rectangle<int> TavrinLookAndFeel::getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos, juce::Rectangle<int> parentArea)
{
    // Colour does not affect the measured size, so black is used only for measuring.
    const auto layout = layoutTooltip (tipText, juce::Colours::black);
    const int w = (int) (layout.getWidth() + 18.0f);
    const int h = (int) (layout.getHeight() + 9.0f);

    const int centreX = parentArea.getX() + parentArea.getWidth() / 2;
    const int centreY = parentArea.getY() + parentArea.getHeight() / 2;
    // The tooltip is placed away from the centre of the parent area. For example, in a 0 to 800
    // area a cursor at x 600 puts the tip at 600 - (w + 12). A cursor in the upper half puts it 6
    // px below the cursor. The result is then kept inside parentArea.
    const int x = screenPos.x > centreX ? screenPos.x - (w + 12) : screenPos.x + 24;
    const int y = screenPos.y > centreY ? screenPos.y - (h + 6) : screenPos.y + 6;

    return juce::Rectangle<int> (x, y, w, h).constrainedWithin (parentArea);
}

void TavrinLookAndFeel::drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height)
{
    g.setColour (findColour (juce::TooltipWindow::backgroundColourId));
    g.fillRoundedRectangle (0.0f, 0.0f, (float) width, (float) height, 3.0f);
    g.setColour (findColour (juce::TooltipWindow::outlineColourId));
    // The outline is inset by half a pixel so the 1 px stroke stays inside the window.
    g.drawRoundedRectangle (0.5f, 0.5f, (float) juce::jmax (width - 1, 0), (float) juce::jmax (height - 1, 0), 3.0f, 1.0f);

    layoutTooltip (text, findColour (juce::TooltipWindow::textColourId)).draw (g, {0.0f, 0.0f, (float) width, (float) height});
}

void TavrinLookAndFeel::drawCornerResizer (juce::Graphics& g, int w, int h, bool isMouseOver, bool)
{
    int size = 0;
    // The resource is looked up and parsed on every paint. If it is missing or cannot be parsed,
    // nothing is drawn.
    const auto* data = BinaryData::getNamedResource ("corner_svg", size);

    if (data == nullptr)
        return;

    auto corner = juce::Drawable::createFromImageData (data, (size_t) size);

    if (corner == nullptr)
        return;

    const juce::Colour grey{style::lightGrey};
    // Black in the SVG becomes grey: fully opaque on hover, 30% alpha otherwise.
    corner->replaceColour (juce::Colours::black, isMouseOver ? grey : grey.withAlpha (0.3f));
    // The drawing is stretched to fill the area with a 2 px margin on every side.
    corner->setTransformToFit ({2.0f, 2.0f, (float) (w - 4), (float) (h - 4)}, juce::RectanglePlacement::stretchToFit);
    corner->draw (g, 1.0f);
}
} // namespace tavrin
