/*
 * Lays out, fills and drives the notifications panel. setAnchor and show both end in resized,
 * which places the panel left of and below the anchor, sizes the viewport and list inside it, and
 * scrolls back to the top. show first picks the height and scroll-bar state from the row count.
 * addEntry stacks each new row below the last and grows the list, and fillRow gives the row its
 * text, link cursor and icon. Clicks that reach this component rather than a row count towards
 * clicksToHide.
 */
#include "NotificationWindow.h"

#include "NotificationTexts.h"
#include "PanelStyle.h"
#include "TavrinTypefaces.h"

namespace tavrin
{
namespace
{
namespace texts = NotificationTexts;

// The panel's height for at most one row and for two or more; the viewport inside is 8 less.
constexpr int oneRowPanelHeight = 66;
// Three or more rows also use this height. The viewport's 130 - 8 = 122 units show a little under
// two 64-unit rows, so the list scrolls.
constexpr int twoRowPanelHeight = 130;
// The painted panel is this much narrower while no scroll bar takes the viewport's right edge.
constexpr int noScrollBarWidthAdjust = -10;
// The panel hangs this far below the anchor.
constexpr int anchorDrop = 24;
constexpr float rowFontHeight = 14.0f;
// The icon square, in a row's own coordinates.
const juce::Rectangle<float> iconArea{5.0f, 5.0f, 15.0f, 15.0f};
} // namespace

NotificationWindow::NotificationWindow (int width)
    : viewport (juce::String()),
      panelWidth (width)
{
    setAlwaysOnTop (true);
    setVisible (false);
}

NotificationWindow::~NotificationWindow()
{
    // Detaches the list without deleting it, since the list is a member destroyed with this
    // window.
    viewport.setViewedComponent (nullptr, false);
}

void NotificationWindow::setAnchor (int x, int y)
{
    anchorX = x;
    anchorY = y;
    resized();
}

void NotificationWindow::resized()
{
    // The panel's right edge sits at the anchor. An anchor of (450, 10) with width 300 gives
    // panelX 150 and panelY 34.
    panelX = anchorX - panelWidth;
    panelY = anchorY + anchorDrop;

    addAndMakeVisible (viewport);
    // The viewport is 2 units in from the panel's right edge. The list is 12 units narrower than
    // the viewport, which leaves room for the 12-unit scroll bar.
    viewport.setBounds (panelX + 4, panelY + 4, panelWidth - 6, panelHeight - 8);
    viewport.setScrollBarThickness (scrollBarThickness);

    // Three rows make the list 192 units high, more than the 122-unit viewport.
    list.setBounds (panelX + 6, panelY + 6, panelWidth - 18, list.entries.size() * rowHeight);

    // The list is attached on the first layout only; later layouts just scroll back to the top.
    if (viewport.getViewedComponent() != &list)
        viewport.setViewedComponent (&list, false);
    else
        viewport.setViewPosition (0, 0);
}

void NotificationWindow::show (int clicks)
{
    const int rows = list.entries.size();

    // Zero rows take the one-row height. With one or two rows the painted panel is 10 units
    // narrower, so width 300 draws as 290.
    if (rows > 2)
    {
        panelHeight = twoRowPanelHeight;
        widthAdjust = 0;
        viewport.setScrollBarsShown (true, false);
    }
    else
    {
        widthAdjust = noScrollBarWidthAdjust;
        panelHeight = rows == 2 ? twoRowPanelHeight : oneRowPanelHeight;
        viewport.setScrollBarsShown (false, false);
    }

    // Must follow the height choice so that the viewport takes the new panelHeight.
    resized();
    repaint();
    animator.fadeIn (this, fadeMs);
    clicksToHide = clicks;
    clickCount = 0;
}

void NotificationWindow::hide()
{
    if (getAlpha() > 0.0f)
        animator.fadeOut (this, fadeMs);
}

void NotificationWindow::clearEntries()
{
    list.entries.clear (true);
}

void NotificationWindow::addEntry (const juce::String& title, const juce::String& text, const juce::String& link, const juce::String& extra)
{
    auto& row = list.addEntry();
    const int rows = list.entries.size();
    // Each new row goes below the earlier ones. The third row sits at y (3 - 1) * 64 = 128, and
    // the list grows to 192.
    row.setBounds (0, (rows - 1) * rowHeight, list.getWidth(), rowHeight);
    fillRow (row, title, text, link, extra);
    list.setSize (list.getWidth(), rows * rowHeight);
}

void NotificationWindow::addEntry (const NotificationRecord& record)
{
    addEntry (record.title, record.text, record.link, record.extra);
}

void NotificationWindow::showRows (const juce::Array<NotificationRecord>& records, int clicks)
{
    clearEntries();

    for (const auto& record : records)
        addEntry (record);

    show (clicks);
}

const char* NotificationWindow::iconNameFor (const juce::String& extra)
{
    // The download mark is tested first, so an extra text holding both marks gets the download
    // icon.
    if (extra.containsIgnoreCase (texts::downloadMark))
        return texts::downloadIcon;

    if (extra.containsIgnoreCase (texts::fallbackExtra))
        return texts::fallbackIcon;

    return texts::newsIcon;
}

void NotificationWindow::fillRow (NotificationList::NotificationEntry& row, const juce::String& title, const juce::String& text, const juce::String& link, const juce::String& extra) const
{
    const juce::Colour ink (PanelStyle::ink);

    row.content.clear();
    // The trailing newline puts the regular text on the line below the bold title.
    row.content.append (title + "\n", TavrinTypefaces::makeFont (TavrinTypefaces::openSansBold(), rowFontHeight), ink);
    row.content.append (text + "\n", TavrinTypefaces::makeFont (TavrinTypefaces::openSansRegular(), rowFontHeight), ink);
    row.content.setJustification (juce::Justification::left);
    row.content.setWordWrap (juce::AttributedString::byWord);
    row.content.setColour (ink);

    row.link = link;
    // A row whose link the launcher cannot open keeps the normal cursor.
    row.setMouseCursor (row.linkLauncher.canOpen (link) ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);

    // A null icon leaves the row without one. Assigning a new icon destroys any earlier drawable.
    row.icon = PanelStyle::makeIcon (iconNameFor (extra), ink);

    if (row.icon != nullptr)
    {
        row.addAndMakeVisible (*row.icon);
        row.icon->setTransformToFit (iconArea, juce::RectanglePlacement::centred);
    }

    row.repaint();
}

void NotificationWindow::mouseDown (const juce::MouseEvent&)
{
    ++clickCount;

    // Clicks on an already transparent panel still count but start no second fade.
    if (clickCount >= clicksToHide && getAlpha() > 0.0f)
        animator.fadeOut (this, fadeMs);
}

juce::Rectangle<float> NotificationWindow::getPanelArea() const
{
    // The area starts half a unit in and is one unit smaller in each size. Width 300 with no
    // scroll bar gives 300 - 10 - 1 = 289.
    return {(float) panelX + 0.5f, (float) panelY + 0.5f, (float) (panelWidth + widthAdjust - 1), (float) (panelHeight - 1)};
}

void NotificationWindow::paint (juce::Graphics& g)
{
    // The whole window is dimmed first, then the panel is painted over the dimming.
    g.fillAll (juce::Colours::black.withAlpha (PanelStyle::dimmingAlpha));
    PanelStyle::paintPanel (g, getPanelArea());
}
} // namespace tavrin
