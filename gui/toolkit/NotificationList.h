#pragma once

#include "LinkLauncher.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace tavrin
{
/**
    The content of the notifications panel's viewport: rows that the panel adds with
    addEntry, places (64 units high each) and fills. The list owns the rows and deletes
    them last first. Paints nothing itself. Message thread only.
*/
class NotificationList : public juce::Component
{
public:
    /** One row: an icon, the title and text, a separator under every row but the last, a
        light panel while hovered; a click opens its link when that is an https:// address
        (links come from the downloaded news file, so plain http and anything else open nothing). */
    class NotificationEntry : public juce::Component
    {
    public:
        NotificationEntry();

        void mouseEnter (const juce::MouseEvent&) override;
        void mouseExit (const juce::MouseEvent&) override;
        void mouseDown (const juce::MouseEvent&) override;
        void paint (juce::Graphics&) override;

        bool isLast = true;
        bool hovered = false;
        juce::AttributedString content;
        std::unique_ptr<juce::Drawable> icon;
        juce::String link;
        /** Opens link (https only); tests replace its startProcess. */
        LinkLauncher linkLauncher;
    };

    ~NotificationList() override;

    /** Appends a row as a visible child; the row before it loses its isLast flag. */
    NotificationEntry& addEntry();

    void paint (juce::Graphics&) override {}

    juce::OwnedArray<NotificationEntry> entries;
};
} // namespace tavrin
