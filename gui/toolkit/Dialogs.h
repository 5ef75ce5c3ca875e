#pragma once

#include "DialogBox.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace tavrin
{
/** The confirmation, message and text-entry boxes, each a DialogBox over its parent. Message
    thread only. */
class Dialogs
{
public:
    /**
        Shows an OK / Cancel question over parent and returns at once. OK calls onConfirm once,
        but only while parent still exists; Cancel or closing the box calls nothing. Returns the
        box, which its owner may end with close() (it runs nothing then).
    */
    static juce::Component::SafePointer<juce::Component> confirm (juce::Component* parent, const juce::String& title, const juce::String& message,
                                                                  std::function<void()> onConfirm);

    /** Shows a message with one "OK" key (also the return and escape keys) over parent and
        returns at once. The key calls onDismissed, when set, once, but only while parent still
        exists; closing the box calls nothing. Returns the box, as confirm does. */
    static juce::Component::SafePointer<juce::Component> showMessage (juce::Component* parent, const juce::String& title, const juce::String& message,
                                                                      std::function<void()> onDismissed = nullptr);

    /**
        Shows a box over parent with a message, one line of text to edit, starting as initialText,
        an okText key (also the return key) and "Cancel" (also escape), and returns at once.
        okText calls onEntered once with the text as it then stands, but only while parent still
        exists; Cancel or closing the box calls nothing. Returns the box, as confirm does.
    */
    static juce::Component::SafePointer<juce::Component> enterText (juce::Component* parent, const juce::String& title, const juce::String& message,
                                                                    const juce::String& initialText, const juce::String& okText,
                                                                    std::function<void (const juce::String&)> onEntered);

    /** Ends a box these made, running nothing; nothing when it has gone already. */
    static void close (juce::Component::SafePointer<juce::Component> box);

    /** The component ID of enterText's text field. */
    static constexpr const char* textFieldName = "text";
};
} // namespace tavrin
