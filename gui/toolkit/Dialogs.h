#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace tavrin
{
/** The confirmation and text-entry dialogs. Message thread only. */
class Dialogs
{
public:
    /**
        Shows the desktop's OK/Cancel box (on Linux a JUCE AlertWindow, made by parent's
        look-and-feel as JUCE's own message boxes are) with the question icon, associated with
        parent, and returns at once. OK calls onConfirm once, but only while parent still exists;
        Cancel or closing the box calls nothing. Returns the box, which its owner may end with
        exitModalState (0) (it then deletes itself).
    */
    static juce::Component::SafePointer<juce::Component> confirm (juce::Component* parent, const juce::String& title, const juce::String& message,
                                                                  std::function<void()> onConfirm);

    /**
        Shows a message box with one "OK" button (also the return and escape keys), associated
        with parent, and returns at once. Returns the box, as confirm does.
    */
    static juce::Component::SafePointer<juce::Component> showMessage (juce::Component* parent, const juce::String& title, const juce::String& message);

    /**
        Shows a box (a JUCE AlertWindow, centred on parent) with a message, one line of text to
        edit, starting as initialText, an okText button (also the return key) and "Cancel" (also
        escape), and returns at once. okText calls onEntered once with the text as it then
        stands, but only while parent still exists; Cancel or closing the box calls nothing.
        Returns the box, which its owner may end with exitModalState (0) (it then deletes itself).
    */
    static juce::Component::SafePointer<juce::Component> enterText (juce::Component* parent, const juce::String& title, const juce::String& message,
                                                                    const juce::String& initialText, const juce::String& okText,
                                                                    std::function<void (const juce::String&)> onEntered);

    /** The component ID of enterText's text field. */
    static constexpr const char* textFieldName = "text";
};
} // namespace tavrin
