#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace tavrin
{
/** The confirmation dialog. Message thread only. */
class Dialogs
{
public:
    /**
        Shows the desktop's OK/Cancel box (on Linux a JUCE AlertWindow) with the question icon,
        associated with parent, and returns at once. OK calls onConfirm once, but only while
        parent still exists; Cancel or closing the box calls nothing.
    */
    static void confirm (juce::Component* parent, const juce::String& title, const juce::String& message, std::function<void()> onConfirm);
};
} // namespace tavrin
