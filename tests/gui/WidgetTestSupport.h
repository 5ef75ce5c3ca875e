#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <string>
#include <vector>

namespace widgettest
{
/** Runs the message loop for a while, so asynchronous messages and timers arrive. */
inline void pumpMessages (int milliseconds = 30)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

/** Records every action message it receives, in order. */
struct MessageLog : juce::ActionListener
{
    void actionListenerCallback (const juce::String& message) override { messages.push_back (message.toStdString()); }
    std::vector<std::string> messages;
};

/**
    A menu written out as one line: items as their text (with "#id"), "[x]" for an icon,
    "(off)" for a disabled item, "|" for a separator, sub-menus as "title{...}".
*/
inline std::string describeMenu (const juce::PopupMenu& menu)
{
    std::string text;

    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();

        if (!text.empty())
            text += " ";

        if (item.isSeparator)
            text += "|";
        else if (item.subMenu != nullptr)
            text += item.text.toStdString() + "{" + describeMenu (*item.subMenu) + "}";
        else
            text += item.text.toStdString() + "#" + std::to_string (item.itemID) + (item.image != nullptr ? "[x]" : "") + (item.isEnabled ? "" : "(off)");
    }

    return text;
}
} // namespace widgettest
