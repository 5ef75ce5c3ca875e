#include "Quavel.h"
#include "QuavelEditorFactory.h"

/** The factory JUCE's VST2 client calls once per plug-in instance; the client owns the result. */
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new Quavel (makeQuavelEditorFactory());
}
