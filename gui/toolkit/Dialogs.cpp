#include "Dialogs.h"

namespace tavrin
{
void Dialogs::confirm (juce::Component* parent, const juce::String& title, const juce::String& message, std::function<void()> onConfirm)
{
    // The callback may delete a file on the window's behalf: once the window is gone it does nothing.
    auto callback = [safeParent = juce::Component::SafePointer<juce::Component> (parent), hasParent = parent != nullptr, onConfirm = std::move (onConfirm)] (int result)
    {
        if (result == 0 || !onConfirm)
            return;

        if (hasParent && safeParent == nullptr)
            return;

        onConfirm();
    };

    juce::NativeMessageBox::showOkCancelBox (juce::MessageBoxIconType::QuestionIcon, title, message, parent, juce::ModalCallbackFunction::create (std::move (callback)));
}
} // namespace tavrin
