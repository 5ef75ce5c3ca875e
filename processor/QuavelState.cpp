#include "Quavel.h"

void Quavel::getStateInformation (juce::MemoryBlock& destData)
{
    destData.reset();
}

void Quavel::setStateInformation (const void*, int)
{
}
