#include "Quavel.h"

void Quavel::getStateInformation (juce::MemoryBlock& destData)
{
    destData.reset();
}

void Quavel::setStateInformation (const void*, int)
{
}

void Quavel::loadGuiSettings()
{
}

void Quavel::loadDefaultPreset()
{
    for (auto* parameter : getParameters())
        parameter->setValueNotifyingHost (parameter->getDefaultValue());
}
