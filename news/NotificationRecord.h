#pragma once

#include <juce_core/juce_core.h>

namespace tavrin
{
/** One notification as the notifications panel shows it. A link that is empty or "#" opens
    nothing; extra selects the row's icon. */
struct NotificationRecord
{
    juce::String title;
    juce::String text;
    juce::String link;
    juce::String extra;

    bool operator== (const NotificationRecord& other) const
    {
        return title == other.title && text == other.text && link == other.link && extra == other.extra;
    }
};
} // namespace tavrin
