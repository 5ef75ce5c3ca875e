/*
 * Answers every font request with the typewriter typeface.
 */
#include "LabelFontLookAndFeel.h"

#include "TavrinTypefaces.h"

namespace tavrin
{
juce::Typeface::Ptr LabelFontLookAndFeel::getTypefaceForFont (const juce::Font&)
{
    return TavrinTypefaces::typewriter();
}
} // namespace tavrin
