#pragma once

#include "GuiTestSupport.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <string>
#include <vector>

namespace widgettest
{
/** Runs the message loop for a while, so asynchronous messages and timers arrive. */
inline void pumpMessages (int milliseconds = 30)
{
    guitest::pumpFor (milliseconds);
}

/** A synthetic mouse event on the component at (x, y); the modifiers carry the buttons. */
inline juce::MouseEvent mouseEvent (juce::Component& c, float x, float y, juce::ModifierKeys mods, int clicks = 1,
                                    juce::Point<float> downPosition = {-1.0f, -1.0f})
{
    return guitest::makeMouseEvent (c, {x, y}, mods, clicks, downPosition);
}

/** A vertical (and horizontal) wheel step; each call gets a new event time, as JUCE wants. */
inline void wheel (juce::Component& c, float deltaY, float deltaX = 0.0f, bool reversed = false)
{
    // JUCE's slider drops a wheel event whose time equals the previous one's.
    static juce::int64 tick = 1000;
    const auto when = juce::Time (++tick);
    juce::MouseWheelDetails details{deltaX, deltaY, reversed, false, false};
    c.mouseWheelMove (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), {5.0f, 5.0f}, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                        &c, &c, when, {5.0f, 5.0f}, when, 1, false),
                      details);
}

inline constexpr auto left = juce::ModifierKeys::leftButtonModifier;
inline constexpr auto right = juce::ModifierKeys::rightButtonModifier;

/** Closes any popup menu a test opened; returns whether one was showing. */
inline bool dismissMenus()
{
    EXPECT_TRUE (guitest::waitForPostedMessages());
    const bool wasOpen = juce::PopupMenu::dismissAllActiveMenus();
    EXPECT_TRUE (guitest::waitForPostedMessages());
    return wasOpen;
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
