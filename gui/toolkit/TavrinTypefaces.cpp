/*
 * Loads each embedded font once from the binary resources, and builds fonts on a given typeface
 * with the height and kerning set.
 */
#include "TavrinTypefaces.h"

#include "BinaryData.h"

namespace tavrin
{
namespace
{
juce::Typeface::Ptr loadTypeface (const char* resourceName)
{
    int size = 0;

    // A missing resource (null or zero size) and a failed parse both fall through to the fallback
    // below.
    if (const auto* data = BinaryData::getNamedResource (resourceName, size); data != nullptr && size > 0)
        if (auto typeface = juce::Typeface::createSystemTypefaceFor (data, (size_t) size))
            return typeface;

    // The fallback is the typeface JUCE resolves for a plain 16-unit font of the default
    // sans-serif family; this height does not limit the fonts later built on it.
    return juce::Font::getDefaultTypefaceForFont (juce::Font (juce::Font::getDefaultSansSerifFontName(), 16.0f, juce::Font::plain));
}
} // namespace

// Function-local statics: initialised exactly once, thread-safe, and alive until unload.
juce::Typeface::Ptr TavrinTypefaces::openSansRegular()
{
    static const juce::Typeface::Ptr typeface = loadTypeface ("OpenSansRegular_ttf");
    return typeface;
}

juce::Typeface::Ptr TavrinTypefaces::openSansBold()
{
    static const juce::Typeface::Ptr typeface = loadTypeface ("OpenSansBold_ttf");
    return typeface;
}

juce::Typeface::Ptr TavrinTypefaces::typewriter()
{
    static const juce::Typeface::Ptr typeface = loadTypeface ("Typewriter_otf");
    return typeface;
}

juce::Font TavrinTypefaces::makeFont (juce::Typeface::Ptr typeface, float height, float extraKerning)
{
    juce::Font font (typeface);
    font.setHeight (height);
    font.setExtraKerningFactor (extraKerning);
    return font;
}
} // namespace tavrin
