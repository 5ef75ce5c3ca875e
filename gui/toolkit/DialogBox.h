#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

namespace tavrin
{
/**
    A question, message or text-entry box drawn inside its parent: a child that covers the whole
    parent, dims it and takes every click on it, with a plate in the middle that shows the title,
    the message, an optional one-line text field and one or two keys. Return answers the first
    key (OK), Escape the second (Cancel), or the only one; while the box is open it holds the
    keyboard focus (its text field, when it has one). Every key that reaches the window it is in
    reaches the box, whatever the desktop did with the focus: the X focus on the host's window
    (keys still arrive while the pointer is over the editor), or a component of the window that
    took the focus back when the window regained it. It never enters JUCE's modal state: a host
    that closes the editor with a box open deletes the editor at once, and the box goes with its
    parent (it hides with it, too, being part of it).

    Made by Dialogs; it deletes itself when it is answered, and when its parent is deleted.
    Message thread only.
*/
class DialogBox : public juce::Component,
                  private juce::ComponentListener,
                  private juce::FocusChangeListener,
                  private juce::KeyListener
{
public:
    /** Adds itself to parent, covering it, and takes the keyboard focus; keyTexts[0] is OK. Use
        Dialogs to make one. */
    DialogBox (juce::Component& parent, const juce::String& title, const juce::String& message, const juce::StringArray& keyTexts,
               bool hasTextField, const juce::String& initialText, std::function<void (const juce::String&)> onOk);
    ~DialogBox() override;

    /** The title is the component's name; these are what the plate shows. */
    const juce::String& getMessage() const noexcept { return message; }
    /** The text field, or nullptr for a box without one. */
    juce::TextEditor* getTextField() noexcept { return textField.get(); }
    /** The key with that text, or nullptr. */
    juce::Button* findButton (const juce::String& text);
    /** The plate, in the box's (the parent's) coordinates. */
    juce::Rectangle<int> getPlateBounds() const noexcept { return plate; }

    /** OK: deletes the box, then runs its action once while the parent still exists. */
    void answerOk();
    /** Cancel: deletes the box and runs nothing. */
    void cancel();

    void paint (juce::Graphics&) override;
    void resized() override;
    bool keyPressed (const juce::KeyPress&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override {}
    void mouseMagnify (const juce::MouseEvent&, float) override {}
    void visibilityChanged() override;
    void parentHierarchyChanged() override;
    void focusGained (FocusChangeType) override;

private:
    class Key;

    void componentMovedOrResized (juce::Component&, bool wasMoved, bool wasResized) override;
    void componentBeingDeleted (juce::Component&) override;
    void globalFocusChanged (juce::Component* focusedNow) override;
    bool keyPressed (const juce::KeyPress&, juce::Component* origin) override;
    void listenToWindowKeys();
    void keepFocusFromWhatIsUnder (juce::Component& component);
    void giveFocusBackToWhatIsUnder();
    void takeFocus();
    void finish (bool isOk);

    juce::Component::SafePointer<juce::Component> parent;
    /** The top-level component of the window the box is in, whose keys it listens to. */
    juce::Component::SafePointer<juce::Component> window;
    /** The components under the box that took the keyboard focus before it opened, and get it
        back when it goes, or when the last other box over the same parent goes. */
    std::vector<juce::Component::SafePointer<juce::Component>> focusTakersUnder;
    juce::String message;
    std::unique_ptr<juce::TextEditor> textField;
    juce::OwnedArray<juce::Button> keys;
    std::function<void (const juce::String&)> onOk;
    juce::Rectangle<int> plate;
    juce::Rectangle<float> titleArea, messageArea;
    bool isFinished = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DialogBox)
};
} // namespace tavrin
