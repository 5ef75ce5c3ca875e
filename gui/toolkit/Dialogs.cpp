/*
 * Wraps each kind of box in a DialogBox over the parent and hands back a SafePointer to it. The
 * box deletes itself when answered or when its parent goes, so the pointer turns null then. Each
 * caller's callback is wrapped in a text-taking action, which the box runs only on OK.
 */
#include "Dialogs.h"

namespace tavrin
{
namespace
{
juce::Component::SafePointer<juce::Component> show (juce::Component* parent, const juce::String& title, const juce::String& message, const juce::StringArray& keyTexts,
                                                    bool hasTextField, const juce::String& initialText, std::function<void (const juce::String&)> onOk)
{
    // A box lives inside its parent: without one there is nowhere to show it.
    if (parent == nullptr)
        return {};

    // The box adds itself to parent and owns its own life, so nothing here keeps or deletes it.
    return new DialogBox (*parent, title, message, keyTexts, hasTextField, initialText, std::move (onOk));
}
} // namespace

juce::Component::SafePointer<juce::Component> Dialogs::confirm (juce::Component* parent, const juce::String& title, const juce::String& message,
                                                                std::function<void()> onConfirm)
{
    // The first key is OK, which Return answers; Escape answers the second, Cancel.
    return show (parent, title, message, {juce::translate ("OK"), juce::translate ("Cancel")}, false, {}, [onConfirm = std::move (onConfirm)] (const juce::String&)
                 {
                     // The wrapper itself is never empty, so an empty onConfirm must be checked
                     // here.
                     if (onConfirm)
                         onConfirm(); });
}

juce::Component::SafePointer<juce::Component> Dialogs::showMessage (juce::Component* parent, const juce::String& title, const juce::String& message,
                                                                    std::function<void()> onDismissed)
{
    // With a single key, Escape also finishes as OK, so onDismissed runs for it too. The key shows
    // no lit indicator.
    return show (parent, title, message, {juce::translate ("OK")}, false, {}, [onDismissed = std::move (onDismissed)] (const juce::String&)
                 {
                     if (onDismissed)
                         onDismissed(); });
}

juce::Component::SafePointer<juce::Component> Dialogs::enterText (juce::Component* parent, const juce::String& title, const juce::String& message,
                                                                  const juce::String& initialText, const juce::String& okText,
                                                                  std::function<void (const juce::String&)> onEntered)
{
    return show (parent, title, message, {okText, juce::translate ("Cancel")}, true, initialText, [onEntered = std::move (onEntered)] (const juce::String& text)
                 {
                     if (onEntered)
                         onEntered (text); });
}

void Dialogs::close (juce::Component::SafePointer<juce::Component> box)
{
    // A box already gone, or a component that is no DialogBox, casts to null and nothing happens.
    if (auto* dialog = dynamic_cast<DialogBox*> (box.getComponent()))
        dialog->cancel();
}
} // namespace tavrin
