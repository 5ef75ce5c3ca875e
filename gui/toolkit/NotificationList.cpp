/*
 * Each row draws its attributed text and, unless it is the last, a separator line. A row
 * highlights while the pointer is over it, and a click passes its link to a launcher set to refuse
 * plain http. addEntry keeps isLast true only on the newest row.
 */
#include "NotificationList.h"

#include "TavrinStyle.h"

namespace tavrin
{
NotificationList::NotificationEntry::NotificationEntry()
{
    content.setLineSpacing (0.0f);
    content.setJustification (juce::Justification::left);
    content.setWordWrap (juce::AttributedString::byWord);
    content.setReadingDirection (juce::AttributedString::natural);
    linkLauncher.httpsOnly = true;
}

void NotificationList::NotificationEntry::mouseEnter (const juce::MouseEvent&)
{
    hovered = true;
    repaint();
}

void NotificationList::NotificationEntry::mouseExit (const juce::MouseEvent&)
{
    hovered = false;
    repaint();
}

void NotificationList::NotificationEntry::mouseDown (const juce::MouseEvent&)
{
    // An empty link or "#" means the row links nowhere.
    if (link.isEmpty() || link == "#")
        return;

    linkLauncher.open (link);
}

void NotificationList::NotificationEntry::paint (juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();

    if (hovered)
    {
        g.setColour (findColour (juce::PopupMenu::highlightedBackgroundColourId).brighter (0.08f).withAlpha (0.95f));
        // Stops 6 px short of the bottom, above the separator at h - 3.
        g.fillRoundedRectangle (0.0f, 0.0f, (float) w, (float) (h - 6), 9.0f);
    }

    content.draw (g, juce::Rectangle<int> (26, 4, w - 30, h - 6).toFloat());

    if (!isLast)
    {
        g.setColour (juce::Colour (style::notificationSeparator));
        g.drawLine (0.0f, (float) (h - 3), (float) w, (float) (h - 3), 1.0f);
    }
}

NotificationList::~NotificationList()
{
    entries.clear();
}

NotificationList::NotificationEntry& NotificationList::addEntry()
{
    // For the first row getLast is null and nothing else changes.
    if (auto* previous = entries.getLast())
    {
        previous->isLast = false;
        previous->repaint();
    }

    auto* entry = entries.add (new NotificationEntry());
    addAndMakeVisible (entry);
    return *entry;
}
} // namespace tavrin
