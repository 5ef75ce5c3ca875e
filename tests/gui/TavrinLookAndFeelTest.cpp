/*
 * Checks the look-and-feel from the outside. Each test builds a fresh TavrinLookAndFeel, or the
 * label variant, and either asks it for colours, fonts, typefaces and tooltip bounds, or has it
 * paint into an offscreen image through guitest::paintInto and samples single pixels. Tables of
 * cases are looped under SCOPED_TRACE so a failing entry is named. Expected values are literals,
 * so any change to the scheme, font sizes or drawing geometry must be matched here. Tests share no
 * state, and the resize-corner test skips itself when its embedded image is absent.
 */
#include "GuiTestSupport.h"
#include "LabelFontLookAndFeel.h"
#include "TavrinLookAndFeel.h"
#include "TavrinTypefaces.h"

#include "BinaryData.h"

using tavrin::TavrinLookAndFeel;
using tavrin::TavrinTypefaces;

// Every id is read from a freshly constructed look-and-feel, so these are the values it sets on
// construction. getARGB packs alpha into the top byte: 0x80D2D2D2 is the same grey as 0xFFD2D2D2
// at half alpha.
TEST (TavrinLookAndFeel, SetsTheSchemeColoursIncludingTheDerivedOnes)
{
    // Literal values: the base colours, and the derived ones as JUCE's darker/brighter/withAlpha give them.
    struct Case
    {
        int id;
        juce::uint32 argb;
        const char* name;
    };

    // The menu background id is fully transparent, yet the panel test below expects opaque
    // 0xFFD2D2D2 at its centre, so the painted panel colour does not come from this id.
    const Case cases[] = {
        {juce::PopupMenu::backgroundColourId, 0x00000000, "menu background"},
        {juce::PopupMenu::textColourId, 0xFF202020, "menu text"},
        {juce::PopupMenu::highlightedBackgroundColourId, 0xFFD2D2D2, "menu highlight"},
        {juce::PopupMenu::highlightedTextColourId, 0xFF151515, "menu highlighted text"},
        {juce::PopupMenu::headerTextColourId, 0xFF202020, "menu header"},
        {juce::Label::textColourId, 0xFF202020, "label text"},
        {juce::Label::textWhenEditingColourId, 0xFF202020, "label editing"},
        {juce::ComboBox::textColourId, 0xFFD2D2D2, "combo text"},
        {juce::ComboBox::arrowColourId, 0xFFD2D2D2, "combo arrow"},
        {juce::BubbleComponent::backgroundColourId, 0xF2D2D2D2, "bubble background"},
        {juce::BubbleComponent::outlineColourId, 0x73969696, "bubble outline"},
        {juce::TooltipWindow::backgroundColourId, 0xFFD2D2D2, "tooltip background"},
        {juce::TooltipWindow::textColourId, 0xFF202020, "tooltip text"},
        {juce::TextButton::buttonColourId, 0x80D2D2D2, "button"},
        {juce::TextButton::buttonOnColourId, 0xFF3B3B3B, "button on"},
        {juce::TextButton::textColourOffId, 0xFF000000, "button text off"},
        {juce::TextButton::textColourOnId, 0xFF202020, "button text on"},
        {juce::ToggleButton::textColourId, 0xFF202020, "toggle text"},
        {juce::ToggleButton::tickColourId, 0xFF202020, "toggle tick"},
        {juce::TextEditor::backgroundColourId, 0x00000000, "editor background"},
        {juce::TextEditor::textColourId, 0xFF202020, "editor text"},
        {juce::TextEditor::outlineColourId, 0x00000000, "editor outline"},
        {juce::TextEditor::focusedOutlineColourId, 0x00000000, "editor focused outline"},
        {juce::TextEditor::highlightColourId, 0xFFA1A1A1, "editor highlight"},
        {juce::TextEditor::highlightedTextColourId, 0xFF181818, "editor highlighted text"},
        {juce::CaretComponent::caretColourId, 0xFF535353, "caret"},
        {juce::ScrollBar::thumbColourId, 0xFFA1A1A1, "scrollbar thumb"},
        {juce::ListBox::backgroundColourId, 0x00000000, "list background"},
        {juce::ListBox::textColourId, 0xFF202020, "list text"},
        {juce::Slider::thumbColourId, 0xFF788593, "slider thumb"},
        {juce::Slider::trackColourId, 0xFF35495E, "slider track"},
        {juce::Slider::backgroundColourId, 0xFF18191A, "slider background"},
    };

    TavrinLookAndFeel lookAndFeel;

    for (const auto& c : cases)
    {
        // SCOPED_TRACE attaches the case name to any failure in this pass; without it a failure
        // would show only two numbers.
        SCOPED_TRACE (c.name);
        EXPECT_EQ (lookAndFeel.findColour (c.id).getARGB(), c.argb);
    }
}

// Typefaces are compared by pointer, so a font that only names the same family but holds another
// typeface object fails.
TEST (TavrinLookAndFeel, HandsOutFontsThatCarryTheEmbeddedTypefaces)
{
    TavrinLookAndFeel lookAndFeel;
    juce::TextButton button;
    // The two combo boxes differ only in name: the one named Type gets a 16-unit font and the
    // other 14, so the combo font depends on the component name.
    juce::ComboBox typeBox ("Type"), otherBox ("Frequency");
    juce::Slider slider;

    const auto menu = lookAndFeel.getPopupMenuFont();
    EXPECT_EQ (menu.getTypefacePtr(), TavrinTypefaces::openSansRegular());
    EXPECT_FLOAT_EQ (menu.getHeight(), 16.0f);
    EXPECT_FLOAT_EQ (menu.getExtraKerningFactor(), 0.01f);

    // The button height 40 is passed, yet the font is still 16 high with no extra kerning, unlike
    // the 0.01 of the menu font.
    const auto buttonFont = lookAndFeel.getTextButtonFont (button, 40);
    EXPECT_EQ (buttonFont.getTypefacePtr(), TavrinTypefaces::openSansRegular());
    EXPECT_FLOAT_EQ (buttonFont.getHeight(), 16.0f);
    EXPECT_FLOAT_EQ (buttonFont.getExtraKerningFactor(), 0.0f);

    EXPECT_FLOAT_EQ (lookAndFeel.getComboBoxFont (typeBox).getHeight(), 16.0f);
    EXPECT_FLOAT_EQ (lookAndFeel.getComboBoxFont (otherBox).getHeight(), 14.0f);
    EXPECT_EQ (lookAndFeel.getComboBoxFont (otherBox).getTypefacePtr(), TavrinTypefaces::openSansRegular());

    const auto popup = lookAndFeel.getSliderPopupFont (slider);
    EXPECT_FLOAT_EQ (popup.getHeight(), 14.0f);
    // Style flags are checked as well as size, so a bold slider popup font would fail here.
    EXPECT_EQ (popup.getStyleFlags(), juce::Font::plain);
    EXPECT_FLOAT_EQ (popup.getExtraKerningFactor(), 0.01f);

    // The embedded faces really are the fonts' faces, not the system fallback.
    EXPECT_TRUE (TavrinTypefaces::openSansRegular()->getName().containsIgnoreCase ("Open Sans"));
    // Name checks show the embedded faces loaded rather than a system fallback; the inequalities
    // below show the bold and typewriter faces are separate objects and did not collapse into the
    // regular one.
    EXPECT_TRUE (TavrinTypefaces::openSansBold()->getName().containsIgnoreCase ("Open Sans"));
    EXPECT_NE (TavrinTypefaces::openSansBold(), TavrinTypefaces::openSansRegular());
    EXPECT_NE (TavrinTypefaces::typewriter(), TavrinTypefaces::openSansRegular());
}

// Only a style of exactly Font::bold selects the bold face. Adding italic or underline gives the
// regular face, so the choice compares the whole flag set rather than testing the bold bit.
TEST (TavrinLookAndFeel, OnlyExactlyBoldChoosesTheBoldFace)
{
    struct Case
    {
        int style;
        bool expectBold;
        const char* name;
    };

    const Case cases[] = {
        {juce::Font::plain, false, "plain"},
        {juce::Font::bold, true, "bold"},
        {juce::Font::bold | juce::Font::italic, false, "bold italic"},
        {juce::Font::italic, false, "italic"},
        {juce::Font::bold | juce::Font::underlined, false, "bold underlined"},
    };

    TavrinLookAndFeel lookAndFeel;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto expected = c.expectBold ? TavrinTypefaces::openSansBold() : TavrinTypefaces::openSansRegular();
        // The expected pointer is the shared embedded instance, so identity holds only if
        // getTypefaceForFont hands out that same object.
        EXPECT_EQ (lookAndFeel.getTypefaceForFont (juce::Font (20.0f, c.style)), expected);
    }
}

TEST (TavrinLookAndFeel, ChoosesLabelFontsByComponentName)
{
    TavrinLookAndFeel lookAndFeel;
    tavrin::LabelFontLookAndFeel labelLookAndFeel;
    // Bold plus italic is not exactly bold, so labels holding this font fall to the regular face
    // unless their name chooses otherwise.
    const juce::Font given (21.0f, juce::Font::bold | juce::Font::italic);

    juce::Label pluginName ("pluginName"), ignoreFont ("ignoreFont"), other ("Input"), bold ("Band");
    for (auto* label : {&pluginName, &ignoreFont, &other})
        label->setFont (given);
    bold.setFont (juce::Font (18.0f, juce::Font::bold));

    const auto pluginFont = lookAndFeel.getLabelFont (pluginName);
    EXPECT_EQ (pluginFont.getTypefacePtr(), TavrinTypefaces::openSansBold());
    // The given height of 21 does not carry through; this font is 27 high whatever the label held.
    EXPECT_FLOAT_EQ (pluginFont.getHeight(), 27.0f);
    EXPECT_FLOAT_EQ (pluginFont.getExtraKerningFactor(), 0.01f);

    // Whole-font equality: face, height, style and kerning are all as set on the label.
    EXPECT_EQ (lookAndFeel.getLabelFont (ignoreFont), given);

    // Any other name: the look-and-feel's face at the same point height; style and kerning dropped.
    const auto otherFont = lookAndFeel.getLabelFont (other);
    EXPECT_EQ (otherFont.getTypefacePtr(), TavrinTypefaces::openSansRegular());
    // Compared in points with a tolerance because JUCE derives point height from the typeface's
    // metrics. The same point size on another face therefore gives a different getHeight value.
    EXPECT_NEAR (otherFont.getHeightInPoints(), given.getHeightInPoints(), 1.0e-3f);
    EXPECT_FLOAT_EQ (otherFont.getExtraKerningFactor(), 0.0f);

    // This label's font is exactly bold, so the bold face is picked even though its name is not
    // special.
    EXPECT_EQ (lookAndFeel.getLabelFont (bold).getTypefacePtr(), TavrinTypefaces::openSansBold());

    // The label look-and-feel puts every such label on the typewriter face.
    const auto plate = labelLookAndFeel.getLabelFont (other);
    EXPECT_EQ (plate.getTypefacePtr(), TavrinTypefaces::typewriter());
    EXPECT_NEAR (plate.getHeightInPoints(), given.getHeightInPoints(), 1.0e-3f);
    EXPECT_EQ (labelLookAndFeel.getLabelFont (bold).getTypefacePtr(), TavrinTypefaces::typewriter());
}

// Placement by quadrant of the parent. In the left half the tip starts 24 right of the pointer; in
// the right half its right edge sits 12 left of it. In the upper half it starts 6 below; in the
// lower half its bottom edge sits 6 above.
TEST (TavrinLookAndFeel, PlacesTooltipsAwayFromTheNearestCorner)
{
    TavrinLookAndFeel lookAndFeel;
    const juce::Rectangle<int> parent (0, 0, 1000, 800);
    // The first call only measures the tip. The ASSERTs stop the test if the text gave no real
    // box, since every expected corner below is built from w and h.
    const auto size = lookAndFeel.getTooltipBounds ("Frequency", {100, 100}, parent);
    const int w = size.getWidth(), h = size.getHeight();
    ASSERT_GT (w, 18);
    ASSERT_GT (h, 9);

    struct Case
    {
        juce::Point<int> position;
        juce::Point<int> expectedTopLeft;
        const char* name;
    };

    // Example, upper right: x = 900 - (w + 12) puts the right edge at 888, and y = 100 + 6 = 106.
    const Case cases[] = {
        {{100, 100}, {124, 106}, "upper left: below right of the pointer"},
        {{900, 100}, {900 - (w + 12), 106}, "upper right: below left"},
        {{100, 700}, {124, 700 - (h + 6)}, "lower left: above right"},
        {{900, 700}, {900 - (w + 12), 700 - (h + 6)}, "lower right: above left"},
        {{500, 400}, {524, 406}, "on the centre counts as upper left"},
    };

    // Each case also checks that width and height match the first call, so the position never
    // changes the size.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto bounds = lookAndFeel.getTooltipBounds ("Frequency", c.position, parent);
        EXPECT_EQ (bounds.getPosition(), c.expectedTopLeft);
        EXPECT_EQ (bounds.getWidth(), w);
        EXPECT_EQ (bounds.getHeight(), h);
    }

    // A text wider than the parent comes back exactly 100 wide and inside (10, 10, 100, 300). Its
    // left edge is then 10, not 20 + 24, so fitting the parent wins over placement beside the
    // pointer.
    const juce::Rectangle<int> narrow (10, 10, 100, 300);
    const auto wide = lookAndFeel.getTooltipBounds ("A tooltip text far wider than the little parent area it must fit into", {20, 20}, narrow);
    EXPECT_EQ (wide.getWidth(), 100);
    EXPECT_TRUE (narrow.contains (wide));
}

// The centre pixel shows the opaque panel grey. The top-left corner has partial alpha from the
// rounding, and the top edge's middle is redder-darker than 0xD2 from the outline.
TEST (TavrinLookAndFeel, PaintsTheMenuPanelLightGreyAndRounded)
{
    TavrinLookAndFeel lookAndFeel;
    const auto image = guitest::paintInto (100, 60, [&] (juce::Graphics& g)
                                           { lookAndFeel.drawPopupMenuBackground (g, 100, 60); });

    EXPECT_EQ (guitest::argbAt (image, 50, 30), 0xFFD2D2D2u);
    EXPECT_LT (image.getPixelAt (0, 0).getAlpha(), 255) << "the corner is rounded";
    EXPECT_LT (image.getPixelAt (50, 0).getRed(), 0xD2) << "the outline is darker than the panel";
}

TEST (TavrinLookAndFeel, HighlightsMenuItemsWithADarkerPanelAndDimsInactiveText)
{
    TavrinLookAndFeel lookAndFeel;
    const juce::Rectangle<int> area (0, 0, 160, 24);
    // Each call paints into a new transparent image with empty texts, so the sampled middle pixel
    // shows only the highlight fill or nothing.
    const auto paintItem = [&] (bool active, bool highlighted)
    {
        return guitest::paintInto (160, 24, [&] (juce::Graphics& g)
                                   { lookAndFeel.drawPopupMenuItem (g, area, false, active, highlighted, false, false, "", "", nullptr, nullptr); });
    };

    // 0xFFD2D2D2 darkened by 0.06 (JUCE's darker truncates).
    EXPECT_EQ (guitest::argbAt (paintItem (true, true), 80, 12), 0xFFC6C6C6u);
    // The highlight does not depend on the active flag: an inactive highlighted item gives the
    // same 0xFFC6C6C6.
    EXPECT_EQ (guitest::argbAt (paintItem (false, true), 80, 12), 0xFFC6C6C6u) << "full strength when inactive too";
    // An unhighlighted item draws nothing at the sample point, leaving alpha 0.
    EXPECT_EQ (paintItem (true, false).getPixelAt (80, 12).getAlpha(), 0);
}

// With ticked set and an icon given, the icon takes the tick circle's place. The circle's middle
// (17, 11) shows the tick colour without an icon and the icon's red with one.
TEST (TavrinLookAndFeel, ATickedItemWithAnIconShowsTheIconAndNoTickCircle)
{
    TavrinLookAndFeel lookAndFeel;
    const juce::Rectangle<int> area (0, 0, 160, 24);
    juce::DrawableRectangle icon;
    // The icon is a 20 by 20 solid red square, large enough to cover the sample point wherever it
    // is placed in the item.
    icon.setRectangle (juce::Parallelogram<float> (juce::Rectangle<float> (0.0f, 0.0f, 20.0f, 20.0f)));
    icon.setFill (juce::Colours::red);

    const auto paintItem = [&] (const juce::Drawable* itemIcon)
    {
        return guitest::paintInto (160, 24, [&] (juce::Graphics& g)
                                   { lookAndFeel.drawPopupMenuItem (g, area, false, true, false, true, false, "Lock", "", itemIcon, nullptr); });
    };

    // The tick circle's box starts at (22 - 2) / 2 + 4 = 14, (22 - 2) / 2 - 2 = 8: its middle is (17, 11).
    EXPECT_EQ (guitest::argbAt (paintItem (nullptr), 17, 11), 0xFF202020u);
    EXPECT_EQ (guitest::argbAt (paintItem (&icon), 17, 11), 0xFFFF0000u);
}

// The tick box scales with the button height. Unticked, its centre stays transparent; ticked, it
// fills with a colour within 8 per channel of 0xFF202020, allowing for antialiasing.
TEST (TavrinLookAndFeel, DrawsARoundTickBoxThatFillsWhenTicked)
{
    TavrinLookAndFeel lookAndFeel;
    juce::ToggleButton toggle ("Accelerate");
    toggle.setBounds (0, 0, 160, 24);

    const auto paintToggle = [&] (bool ticked)
    {
        // The toggle state is set without notification before each paint, so the two images differ
        // only in that state.
        toggle.setToggleState (ticked, juce::dontSendNotification);
        return guitest::paintInto (160, 24, [&] (juce::Graphics& g)
                                   { lookAndFeel.drawToggleButton (g, toggle, false, false); });
    };

    // Height 24: the tick box is 15.4 units, its ring 0.7 of that, centred near (7.4, 12.5).
    EXPECT_TRUE (guitest::colourNear (guitest::argbAt (paintToggle (true), 7, 12), 0xFF202020u, 8));
    EXPECT_EQ (paintToggle (false).getPixelAt (7, 12).getAlpha(), 0);
}

// A button one unit wide gets no background at all: every pixel of a 4 by 20 image stays
// transparent. ASSERT stops at the first failing pixel instead of reporting up to 80.
TEST (TavrinLookAndFeel, DrawsNoButtonBackgroundOnAOneUnitButton)
{
    TavrinLookAndFeel lookAndFeel;
    const juce::Colour background (0x80D2D2D2);

    juce::TextButton tiny;
    tiny.setBounds (0, 0, 1, 20);
    const auto none = guitest::paintInto (4, 20, [&] (juce::Graphics& g)
                                          { lookAndFeel.drawButtonBackground (g, tiny, background, false, false); });

    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 4; ++x)
            ASSERT_EQ (none.getPixelAt (x, y).getAlpha(), 0) << x << "," << y;

    juce::TextButton normal;
    normal.setBounds (0, 0, 40, 20);
    const auto drawn = guitest::paintInto (40, 20, [&] (juce::Graphics& g)
                                           { lookAndFeel.drawButtonBackground (g, normal, background, false, false); });
    // Alpha 0x80 × 0.9 when enabled.
    EXPECT_NEAR (drawn.getPixelAt (20, 10).getAlpha(), 115, 1);
    // Red 0 at the left edge x = 0 means the outline is drawn there in black.
    EXPECT_EQ (drawn.getPixelAt (0, 10).getRed(), 0) << "black outline";
}

// Hovering paints the corner image at full alpha somewhere. Otherwise the brightest pixel is 0.3 ×
// 255 ≈ 77 = 0x4D, and dragging without hovering gives the same.
TEST (TavrinLookAndFeel, BrightensTheResizeCornerOnlyWhileHovered)
{
    int size = 0;
    // A null resource pointer means the image was not compiled in; the test skips rather than
    // fails.
    if (BinaryData::getNamedResource ("corner_svg", size) == nullptr)
        GTEST_SKIP() << "corner_svg is not embedded";

    TavrinLookAndFeel lookAndFeel;
    const auto paintCorner = [&] (bool over, bool dragging)
    {
        return guitest::paintInto (40, 40, [&] (juce::Graphics& g)
                                   { lookAndFeel.drawCornerResizer (g, 40, 40, over, dragging); });
    };

    // Only the highest alpha in the image is compared, so the checks hold whatever shape the
    // corner image has.
    const auto maxAlpha = [] (const juce::Image& image)
    {
        int best = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                best = juce::jmax (best, (int) image.getPixelAt (x, y).getAlpha());
        return best;
    };

    EXPECT_EQ (maxAlpha (paintCorner (true, false)), 255);
    EXPECT_NEAR (maxAlpha (paintCorner (false, false)), 0x4D, 1) << "light grey at alpha 0.3";
    EXPECT_NEAR (maxAlpha (paintCorner (false, true)), 0x4D, 1) << "dragging alone changes nothing";

    // The screenshot is written for inspection only; whether the save worked is not checked here.
    guitest::saveScreenshot (paintCorner (true, false), "resize-corner-hovered");
}
