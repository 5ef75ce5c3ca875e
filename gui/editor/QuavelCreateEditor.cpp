/*
 * Gives the host a new QuavelEditor on this processor; the caller owns the returned editor.
 */
#include "Quavel.h"

#include "QuavelEditor.h"

juce::AudioProcessorEditor* Quavel::createEditor()
{
    return new QuavelEditor (*this);
}
