/*
 * Builds a factory lambda that makes a new QuavelEditor on the given processor; whoever calls it
 * owns the editor.
 */
#include "QuavelEditorFactory.h"

#include "QuavelEditor.h"

Quavel::EditorFactory makeQuavelEditorFactory()
{
    return [] (Quavel& processor) -> juce::AudioProcessorEditor*
    { return new QuavelEditor (processor); };
}
