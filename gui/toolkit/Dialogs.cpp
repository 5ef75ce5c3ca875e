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
} // namespace

void Dialogs::confirm (juce::Component* parent, const juce::String& title, const juce::String& message, std::function<void()> onConfirm)
{
    auto callback = whileParentExists (parent, [onConfirm = std::move (onConfirm)]
                                       {
                                           if (onConfirm)
                                               onConfirm(); });

    juce::NativeMessageBox::showOkCancelBox (juce::MessageBoxIconType::QuestionIcon, title, message, parent, juce::ModalCallbackFunction::create (std::move (callback)));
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
