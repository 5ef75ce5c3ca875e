#include "Dialogs.h"

namespace tavrin
{
namespace
{
/** A box's result handler that calls action only for a non-zero result and only while parent
    (when one was given) still exists: the action may act on the parent's behalf. */
template <typename Action>
std::function<void (int)> whileParentExists (juce::Component* parent, Action action)
{
    return [safeParent = juce::Component::SafePointer<juce::Component> (parent), hasParent = parent != nullptr, action = std::move (action)] (int result)
    {
        if (result == 0 || (hasParent && safeParent == nullptr))
            return;

        action();
    };
}

/** A box made as JUCE's message boxes make theirs, shown modal; it deletes itself when it ends. */
juce::Component::SafePointer<juce::Component> showBox (juce::Component* parent, juce::MessageBoxIconType icon, const juce::String& title,
                                                       const juce::String& message, const juce::StringArray& buttons, std::function<void (int)> callback)
{
    auto& lookAndFeel = parent != nullptr ? parent->getLookAndFeel() : juce::LookAndFeel::getDefaultLookAndFeel();
    auto* box = lookAndFeel.createAlertWindow (title, message, buttons[0], buttons[1], {}, icon, buttons.size(), parent);
    box->enterModalState (true, juce::ModalCallbackFunction::create (std::move (callback)), true);
    return box;
}
} // namespace

juce::Component::SafePointer<juce::Component> Dialogs::confirm (juce::Component* parent, const juce::String& title, const juce::String& message,
                                                                std::function<void()> onConfirm)
{
    auto callback = whileParentExists (parent, [onConfirm = std::move (onConfirm)]
                                       {
                                           if (onConfirm)
                                               onConfirm(); });

    return showBox (parent, juce::MessageBoxIconType::QuestionIcon, title, message, {juce::translate ("OK"), juce::translate ("Cancel")}, std::move (callback));
}

juce::Component::SafePointer<juce::Component> Dialogs::showMessage (juce::Component* parent, const juce::String& title, const juce::String& message)
{
    return showBox (parent, juce::MessageBoxIconType::NoIcon, title, message, {juce::translate ("OK")}, [] (int) {});
}

juce::Component::SafePointer<juce::Component> Dialogs::enterText (juce::Component* parent, const juce::String& title, const juce::String& message,
                                                                  const juce::String& initialText, const juce::String& okText,
                                                                  std::function<void (const juce::String&)> onEntered)
{
    auto* box = new juce::AlertWindow (title, message, juce::MessageBoxIconType::NoIcon, parent);
    box->addTextEditor (textFieldName, initialText);
    box->addButton (okText, 1, juce::KeyPress (juce::KeyPress::returnKey));
    box->addButton (juce::translate ("Cancel"), 0, juce::KeyPress (juce::KeyPress::escapeKey));

    // The modal manager calls the handler before it deletes the box, so the text is still there.
    juce::Component::SafePointer<juce::AlertWindow> safeBox (box);
    auto callback = whileParentExists (parent, [safeBox, onEntered = std::move (onEntered)]
                                       {
                                           if (safeBox != nullptr && onEntered)
                                               onEntered (safeBox->getTextEditorContents (textFieldName)); });

    box->enterModalState (true, juce::ModalCallbackFunction::create (std::move (callback)), true);

    if (auto* field = box->getTextEditor (textFieldName))
        field->grabKeyboardFocus();

    return box;
}
} // namespace tavrin
