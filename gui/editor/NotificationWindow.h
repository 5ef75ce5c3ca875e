#pragma once

#include "NotificationList.h"
#include "NotificationRecord.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace tavrin
{
/**
    The notifications panel: a child of the plug-in window that covers the whole window, dims
    it, and hangs a rounded light panel below an anchor point (the bell), with a list of rows
    in a viewport. One or two rows show without a scroll bar; from three rows on the list
    scrolls. Clicks on the dimmed area and the panel's margin are counted, and the panel fades
    out after clicksToHide of them; clicks on rows go to the rows (which open https links).

    The owner adds it as a hidden child the size of the window, anchors it with setAnchor and,
    on the bell, calls showRows (or clearEntries, addEntry and show). Its visibility
    tells whether the panel is open. Message thread only.
*/
class NotificationWindow : public juce::Component
{
public:
    static constexpr int rowHeight = 64;
    static constexpr int scrollBarThickness = 12;
    static constexpr int fadeMs = 35;

    /** width: the panel's width (the plug-in window passes 300). Hidden until shown. */
    explicit NotificationWindow (int width);
    ~NotificationWindow() override;

    /** The panel's right edge goes to x and its top to y + 24. */
    void setAnchor (int x, int y);

    /** Sizes the panel for the rows it holds, lays it out and fades it in over 35 ms; it fades
        out again after clicksToHide counted clicks. */
    void show (int clicksToHide);

    /** Fades the panel out over 35 ms unless it is already transparent. */
    void hide();

    /** Deletes every row; the list keeps its size until the next row is added. */
    void clearEntries();

    /** Appends a row: title in bold over text, an icon chosen by extra (iconNameFor), and a
        pointing-hand cursor when the row's link opens (an https:// address). */
    void addEntry (const juce::String& title, const juce::String& text, const juce::String& link, const juce::String& extra);
    void addEntry (const NotificationRecord& record);

    /** The bell's panel: clears the rows, adds these in order and shows the panel so that it
        hides after clicksToHide counted clicks. */
    void showRows (const juce::Array<NotificationRecord>& records, int clicksToHide = 1);

    /** The embedded icon of a row with this extra text: "download_svg" when it contains the
        download mark, else "mehblank_svg" when it contains the fallback extra text, else
        "newspaper_svg" (letter case ignored). */
    static const char* iconNameFor (const juce::String& extra);

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    /** The painted panel, in this component's coordinates. */
    juce::Rectangle<float> getPanelArea() const;
    int getNumEntries() const { return list.entries.size(); }
    NotificationList::NotificationEntry* getEntry (int index) const { return list.entries[index]; }
    juce::Viewport& getViewport() { return viewport; }
    const NotificationList& getList() const { return list; }
    bool isFading() const { return animator.isAnimating(); }

private:
    void fillRow (NotificationList::NotificationEntry& row, const juce::String& title, const juce::String& text, const juce::String& link, const juce::String& extra) const;

    juce::ComponentAnimator animator;
    juce::Viewport viewport;
    NotificationList list;
    int panelWidth;
    int panelHeight = 72;
    int widthAdjust = 0;
    int panelX = 1, panelY = 1;
    int clickCount = 0;
    int clicksToHide = 1;
    int anchorX = 0, anchorY = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NotificationWindow)
};
} // namespace tavrin
