#pragma once

#include "TavrinLookAndFeel.h"

namespace tavrin
{
/**
    The look-and-feel of the panel's plate labels: the plug-in's look-and-feel with the
    embedded typewriter face for every font. The owner may also make the typewriter face its
    default sans-serif typeface with setDefaultSansSerifTypeface (TavrinTypefaces::typewriter()).
    Message thread only.
*/
class LabelFontLookAndFeel : public TavrinLookAndFeel
{
public:
    juce::Typeface::Ptr getTypefaceForFont (const juce::Font&) override;
};
} // namespace tavrin
