/*
 * Draws a round toggle or push button as vector graphics: a shadowed rim, a gradient face with a
 * highlight and rings, and one of five stroked or filled glyphs, with separate colour sets for off
 * and on. The images given to the TavrinButton base are blank transparent squares of the diameter.
 * They serve only so the base sizes the button (with imageScale) and places its lock icon. Both
 * set-up calls fix the glyph and diameter before the base set-up reads the blank images.
 * paintButton then derives the face size from the bounds, so the face follows any later resize.
 */
#include "TavrinCircularButton.h"

#include <cmath>

namespace tavrin
{
namespace
{
// Smallest diameter accepted; setCircularSize raises smaller sizes to it.
constexpr int minimumDiameter = 18;

// Colour set for one state: three gradient stops, the rim, the glyph colour, and the alphas of the
// highlight and the two rings.
struct FaceColours
{
    juce::Colour top, middle, bottom, rim, symbol;
    float highlightAlpha, lightRingAlpha, darkRingAlpha;
};

// Number of pixels by which the glyph's shadow copy is drawn below the glyph.
constexpr float glyphShadowOffset = 0.45f;

const FaceColours offFace{juce::Colour (0xFFB8B4AE), juce::Colour (0xFFA19C96), juce::Colour (0xFF87837E),
                          juce::Colour (0xFF171717), juce::Colour (0xFF232323), 0.035f, 0.07f, 0.18f};
const FaceColours onFace{juce::Colour (0xFFFFCB8C), juce::Colour (0xFFF6B36D), juce::Colour (0xFFE39B4E),
                         juce::Colour (0xFF14110F), juce::Colour (0xFF1C1610), 0.05f, 0.05f, 0.14f};
} // namespace

juce::Image TavrinCircularButton::makeBlankImage() const
{
    // The image is cleared to transparent, so it draws nothing even if it is painted.
    return juce::Image (juce::Image::ARGB, diameter, diameter, true);
}

void TavrinCircularButton::setUpCircularToggle (juce::RangedAudioParameter* parameterToShow, int x, int y, int glyphNumber, int size)
{
    glyph = glyphNumber;
    // The size is not applied yet, because setUpToggle sizes the button from the blank image
    // itself.
    setCircularSize (size, false);
    // The same blank image serves both states; the look comes from paintButton, not from the
    // images.
    const auto blank = makeBlankImage();
    setUpToggle (parameterToShow, blank, blank, x, y);
    setClickingTogglesState (true);
}

void TavrinCircularButton::setUpCircularPushButton (int x, int y, int glyphNumber, juce::Button::Listener* listener, int size)
{
    glyph = glyphNumber;
    setCircularSize (size, false);
    const auto blank = makeBlankImage();
    // setUpPushButton turns toggling off and leaves the 50 x 50 size; the next two lines make
    // clicks toggle and size the button to the diameter.
    setUpPushButton (blank, blank, x, y, listener);
    setClickingTogglesState (true);
    setButtonImages (blank, blank, true, 1.0f);
}

void TavrinCircularButton::setCircularSize (int size, bool applyNow)
{
    // Example: 10 becomes 18 and then 19, and 20 becomes 21, so the diameter is always odd.
    diameter = juce::jmax (minimumDiameter, size);

    if (diameter % 2 == 0)
        ++diameter;

    // applyNow rebuilds the blank images, so the bounds and lock icon follow the new diameter.
    if (applyNow)
    {
        const auto blank = makeBlankImage();
        setButtonImages (blank, blank, true, 1.0f);
    }

    repaint();
}

void TavrinCircularButton::setGlyph (int glyphNumber)
{
    // Repaints only when the glyph actually changes.
    if (glyph != glyphNumber)
    {
        glyph = glyphNumber;
        repaint();
    }
}

juce::Path TavrinCircularButton::makeGlyphPath (juce::Rectangle<float> face, bool switchedOn, bool& isFilled) const
{
    // Glyph coordinates are fractions of d around the centre, so every glyph scales with the face.
    const float d = face.getWidth();
    const auto c = face.getCentre();
    juce::Path p;
    isFilled = false;

    // An unknown glyph number gives an empty path, and paintButton then draws no symbol.
    switch (glyph)
    {
        case 0: // power: an open arc with a bar through its gap
        {
            const float r = 0.22f * d;
            // Angles run clockwise from twelve o'clock, so 0.69 to 5.59 leaves a gap of about 1.38
            // radians centred at the top for the bar. Example: d 20 gives r 4.4.
            p.addCentredArc (c.x, c.y, r, r, 0.0f, 0.69f, 5.59f, true);
            p.startNewSubPath (c.x, c.y - r - 0.06f * d);
            p.lineTo (c.x, c.y - 0.02f * d);
            break;
        }
        case 1: // eighth note: tilted oval head, stem, curved flag
        {
            const float headW = 0.2f * d, headH = 0.14f * d;
            const auto head = c.translated (-0.06f * d, 0.14f * d);
            juce::Path oval;
            oval.addEllipse (head.x - headW * 0.5f, head.y - headH * 0.5f, headW, headH);
            oval.applyTransform (juce::AffineTransform::rotation (-0.4f, head.x, head.y));
            p.addPath (oval);
            const float stemX = head.x + headW * 0.45f;
            p.startNewSubPath (stemX, head.y - headH * 0.2f);
            p.lineTo (stemX, c.y - 0.26f * d);
            p.quadraticTo (stemX + 0.16f * d, c.y - 0.16f * d, stemX + 0.1f * d, c.y - 0.02f * d);
            isFilled = false;
            break;
        }
        case 2: // S-curve following tanh
        {
            const float halfWidth = 0.25f * d, height = 0.27f * d;
            // Dividing by tanh(2.65) makes the ends reach exactly half the height: t 0 gives y =
            // c.y + 0.135 d at the lower left, and t 1 gives c.y − 0.135 d at the upper right.
            const float norm = std::tanh (2.65f);

            // 21 samples, with t going from 0 to 1 in steps of 0.05.
            for (int i = 0; i < 21; ++i)
            {
                const float t = (float) i / 20.0f;
                const float y = c.y - 0.5f * height * std::tanh (2.65f * (2.0f * t - 1.0f)) / norm;
                const float x = c.x - halfWidth + 2.0f * halfWidth * t;

                if (i == 0)
                    p.startNewSubPath (x, y);
                else
                    p.lineTo (x, y);
            }
            break;
        }
        case 3: // a dot over a vertical bar
        {
            const float r = 0.05f * d;
            p.addEllipse (c.x - r, c.y - 0.22f * d - r, 2.0f * r, 2.0f * r);
            p.startNewSubPath (c.x, c.y - 0.08f * d);
            p.lineTo (c.x, c.y + 0.22f * d);
            break;
        }
        case 4: // play when off, stop when on
        {
            // Only this glyph is filled; the other glyphs are stroked.
            isFilled = true;

            if (switchedOn)
            {
                // A square of side 0.26 d, with corners rounded by 12 % of that side.
                const float s = 0.52f * d * 0.5f;
                p.addRoundedRectangle (c.x - s * 0.5f, c.y - s * 0.5f, s, s, 0.12f * s);
            }
            else
            {
                const float s = 0.3f * d;
                // A right-pointing triangle 0.3 d tall and 0.27 d wide, with its base placed left
                // of the centre.
                p.addTriangle (c.x - 0.35f * s, c.y - 0.5f * s, c.x - 0.35f * s, c.y + 0.5f * s, c.x + 0.55f * s, c.y);
            }
            break;
        }
        default:
            break;
    }

    return p;
}

void TavrinCircularButton::paintButton (juce::Graphics& g, bool, bool)
{
    const bool switchedOn = getToggleState();
    const auto& colours = switchedOn ? onFace : offFace;
    // A disabled button draws every colour at 45 % alpha through fade.
    const float alpha = isEnabled() ? 1.0f : 0.45f;
    const auto fade = [alpha] (juce::Colour c)
    { return c.withMultipliedAlpha (alpha); };

    const auto bounds = getLocalBounds().toFloat();
    const float largerImageSide = (float) juce::jmax (1, juce::jmax (imageWidth, imageHeight));
    // The face diameter follows the bounds. Example: diameter 21, imageScale 1 and 21 x 21 bounds
    // give 20 px, then 18 px after reduced (1); with imageScale 2, 10 x 10 bounds give about 9.5.
    // The jmax guards against a zero image size.
    const float faceDiameter = (float) (diameter - 1) * juce::jmin (bounds.getWidth(), bounds.getHeight()) / largerImageSide;
    const auto face = juce::Rectangle<float> (faceDiameter, faceDiameter).withCentre (bounds.getCentre()).reduced (1.0f);

    g.setColour (fade (juce::Colours::black.withAlpha (0.35f)));
    // Drop shadow: the disc drawn one pixel lower and half a pixel larger.
    g.fillEllipse (face.translated (0.0f, 1.0f).expanded (0.5f));

    if (!switchedOn)
    {
        // Only an off button gets a dark halo one pixel beyond the rim.
        g.setColour (fade (juce::Colour (0xFF202121).withAlpha (0.45f)));
        g.fillEllipse (face.expanded (1.0f));
    }

    g.setColour (fade (colours.rim));
    g.fillEllipse (face);

    // The rim is 5 % of the face wide, at least one pixel; the gradient runs top to bottom, with
    // the middle stop at 55 %.
    const auto inner = face.reduced (juce::jmax (1.0f, 0.05f * face.getWidth()));
    juce::ColourGradient gradient (fade (colours.top), inner.getCentreX(), inner.getY(), fade (colours.bottom), inner.getCentreX(), inner.getBottom(), false);
    gradient.addColour (0.55, fade (colours.middle));
    g.setGradientFill (gradient);
    g.fillEllipse (inner);

    const float d = inner.getWidth();
    g.setColour (fade (juce::Colours::white.withAlpha (colours.highlightAlpha)));
    // A highlight oval in the upper part of the face, then a light inner ring and a dark outer
    // ring.
    g.fillEllipse (inner.getX() + 0.2f * d, inner.getY() + 0.08f * d, 0.6f * d, 0.25f * d);
    g.setColour (fade (juce::Colours::white.withAlpha (colours.lightRingAlpha)));
    g.drawEllipse (inner.reduced (0.6f), 0.6f);
    g.setColour (fade (juce::Colours::black.withAlpha (colours.darkRingAlpha)));
    g.drawEllipse (inner, 0.8f);

    bool isFilled = false;
    const auto symbol = makeGlyphPath (inner, switchedOn, isFilled);

    if (symbol.isEmpty())
        return;

    // The stroke width follows the face with a 1.15 px floor, e.g. 0.054 × 18 ≈ 0.97, which is
    // raised to 1.15.
    const juce::PathStrokeType stroke (juce::jmax (1.15f, 0.054f * d), juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
    const auto drawSymbol = [&] (juce::Colour c, float dy)
    {
        g.setColour (fade (c));
        auto shifted = symbol;
        shifted.applyTransform (juce::AffineTransform::translation (0.0f, dy));

        if (isFilled)
            g.fillPath (shifted);
        else
            g.strokePath (shifted, stroke);
    };
    // The shadow copy is drawn first, then the glyph on top of it.
    drawSymbol (juce::Colours::black.withAlpha (0.11f), glyphShadowOffset);
    drawSymbol (colours.symbol, 0.0f);
}
} // namespace tavrin
