/*
 * Renders knob artwork as vertical filmstrip images, one frame per knob position, for the asset
 * tool. Each exported strip function picks a painter and an angle rule, and filmstrip calls that
 * painter once per frame. The paintKnob painter draws a fluted skirt under either a metal cap or a
 * flat top, configured by a KnobLook that cappedLook or bareLook fills in. The paintPointerKnob
 * painter draws a plastic base with a tapered bar instead. Angles come from selectorAngle, a full
 * turn in equal steps, or sweepAngle, a 270-degree arc whose first and last frames are its ends.
 */
#include "Artwork.h"

#include <cmath>
#include <functional>

namespace assets
{
using namespace juce;

namespace
{
/** What one knob family looks like; radii in pixels. */
struct KnobLook
{
    float skirtRadius = 50.0f; // outer edge of the fluted skirt
    float capRadius = 36.0f;   // machined top (0: a flat painted top of topRadius instead)
    float topRadius = 0.0f;    // flat top of a bare knob
    // Also sets drawing resolution: the outline uses 8 points per flute and the shading uses 2
    // facets per flute.
    int numFlutes = 24;
    Colour skirtColour{0xFF2B2C2E};
    Colour capColour{0xFFC9CACB};
    Colour pointerColour{0xFFF3EFE6};
    // Pointer ends are radii from the centre along the frame angle, and the width is the stroke
    // width of the painted line.
    float pointerInner = 10.0f, pointerOuter = 33.0f, pointerWidth = 4.0f;
    float skirtMarkInner = 0.0f, skirtMarkOuter = 0.0f; // painted line on the skirt (0: none)
    // Scales only the blur of the wide panel shadow, not its offset or the contact shadow.
    float shadowScale = 1.0f;
};

// Radius ripples between 0.985r in the valleys and r at the flute crests. Example: 24 flutes gives
// 192 segments; at a = angle the cosine is 1 and the radius is r, and half a flute later it is -1
// and the radius is 0.985r. Measuring from angle makes the flutes turn with the pointer.
Path flutedOutline (Point<float> c, float r, int flutes, float angle)
{
    Path p;
    const int steps = flutes * 8;
    // Runs to i == steps so the last point lands back on the first before the path is closed.
    for (int i = 0; i <= steps; ++i)
    {
        const float a = angle + MathConstants<float>::twoPi * (float) i / (float) steps;
        const float wave = 0.5f + 0.5f * std::cos ((float) flutes * (a - angle));
        const auto pt = polar (c, r * (0.985f + 0.015f * wave), a);
        if (i == 0)
            p.startNewSubPath (pt);
        else
            p.lineTo (pt);
    }
    p.closeSubPath();
    return p;
}

// Paints back to front: shadows, skirt, skirt shading and grooves, outline, skirt mark, then cap
// or flat top, and finally the pointer. The angle is the pointer direction in radians and also
// turns the facets and grooves.
void paintKnob (Graphics& g, Point<float> c, const KnobLook& look, float angle)
{
    const float r = look.skirtRadius;
    const auto outline = flutedOutline (c, r, look.numFlutes, angle);

    // Shadows on the panel: a wide soft one away from the light and a tight contact shadow.
    drawSoftShadow (g, circle (c, r), Colours::black.withAlpha (0.42f), r * 0.22f * look.shadowScale, {r * 0.07f, r * 0.13f});
    drawSoftShadow (g, circle (c, r), Colours::black.withAlpha (0.45f), r * 0.06f, {r * 0.02f, r * 0.04f});

    // Skirt: a shallow cone, each flute shaded by how it faces the light.
    g.setColour (look.skirtColour);
    g.fillPath (outline);
    // Facets and grooves start at the edge of the top, which is painted over them later.
    const float inner = look.capRadius > 0 ? look.capRadius : look.topRadius;
    const int segments = look.numFlutes * 2;
    for (int i = 0; i < segments; ++i)
    {
        const float a0 = angle + MathConstants<float>::twoPi * (float) i / (float) segments;
        const float a1 = angle + MathConstants<float>::twoPi * (float) (i + 1) / (float) segments;
        const float mid = 0.5f * (a0 + a1);
        // Alternate faces of the flutes tilt towards and away from the light.
        const float tilt = (i % 2 == 0 ? 0.35f : -0.35f);
        const float lit = lightFacing (mid + tilt);
        Path facet;
        facet.startNewSubPath (polar (c, inner, a0));
        // The facet reaches past the rim to 1.01r so that clipping to the outline trims it exactly
        // to the fluted edge.
        facet.lineTo (polar (c, r * 1.01f, a0));
        facet.lineTo (polar (c, r * 1.01f, a1));
        facet.lineTo (polar (c, inner, a1));
        facet.closeSubPath();
        // Lit faces get white up to 0.22 alpha (lit 1 gives 0.22, lit 0.75 gives 0.0825), and dark
        // faces get black up to 0.45 (lit 0 gives 0.45). At lit 0.5 both branches fade to nothing.
        const auto shade = lit > 0.5f ? Colours::white.withAlpha (0.22f * (lit - 0.5f) * 2.0f * lit) : Colours::black.withAlpha (0.45f * (0.5f - lit) * 2.0f);
        // Restoring the state after each facet stops the outline clip from limiting anything drawn
        // after the loop.
        Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (outline);
        g.setColour (shade);
        g.fillPath (facet);
    }
    // The groove between flutes.
    {
        Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (outline);
        for (int i = 0; i < look.numFlutes; ++i)
        {
            // Offset by half a flute so each groove sits in a valley of flutedOutline, where its
            // cosine is -1.
            const float a = angle + MathConstants<float>::twoPi * ((float) i + 0.5f) / (float) look.numFlutes;
            Path groove;
            groove.startNewSubPath (polar (c, inner + 1.0f, a));
            groove.lineTo (polar (c, r, a));
            g.setColour (Colours::black.withAlpha (0.35f));
            // Stroke width never falls below 0.8 px; with r = 50 the width is 0.9 px.
            g.strokePath (groove, PathStrokeType (jmax (0.8f, r * 0.018f)));
        }
        // Broad light over the whole skirt, and the darker far side.
        g.setGradientFill (ColourGradient (Colours::white.withAlpha (0.16f), c.translated (-r, -r), Colours::black.withAlpha (0.3f), c.translated (r * 0.8f, r * 0.8f), true));
        g.fillPath (outline);
    }
    g.setColour (Colours::black.withAlpha (0.55f));
    g.strokePath (outline, PathStrokeType (jmax (1.0f, r * 0.012f)));

    // Only cappedLook sets a mark, so bare knobs skip it. The dark copy is stroked wider and
    // shifted 0.6 px down to act as its shadow.
    if (look.skirtMarkOuter > 0)
    {
        Path mark;
        mark.startNewSubPath (polar (c, look.skirtMarkInner, angle));
        mark.lineTo (polar (c, look.skirtMarkOuter, angle));
        g.setColour (Colours::black.withAlpha (0.5f));
        g.strokePath (mark, PathStrokeType (look.pointerWidth * 1.25f, PathStrokeType::curved, PathStrokeType::rounded), AffineTransform::translation (0.0f, 0.6f));
        g.setColour (look.pointerColour);
        g.strokePath (mark, PathStrokeType (look.pointerWidth * 0.9f, PathStrokeType::curved, PathStrokeType::rounded));
    }

    if (look.capRadius > 0)
    {
        const float cr = look.capRadius;
        const auto cap = circle (c, cr);
        // The cap stands above the skirt: a short shadow on it, then a bright chamfer.
        drawSoftShadow (g, cap, Colours::black.withAlpha (0.5f), cr * 0.08f, {cr * 0.03f, cr * 0.06f});
        g.setGradientFill (ColourGradient (Colour (0xFFF4F4F2), c.translated (-cr * 0.7f, -cr * 0.7f), Colour (0xFF55575A), c.translated (cr * 0.7f, cr * 0.7f), false));
        g.fillPath (cap);
        // The face is 92% of the cap, so the gradient fill underneath shows as an 8% chamfer ring.
        const float face = cr * 0.92f;
        const auto top = circle (c, face);
        // The image spans the face diameter plus 2 px and is placed 1 px up and left, so it covers
        // the face circle. Example: face 32.2 gives ceil(64.4) + 2 = 67 px. Its arguments do not
        // depend on the angle.
        const auto spun = spunMetal ((int) std::ceil (face * 2.0f) + 2, look.capColour, 0.28f, 1234);
        fillWithImage (g, top, spun, c.x - face - 1.0f, c.y - face - 1.0f);
        g.setGradientFill (ColourGradient (Colours::white.withAlpha (0.18f), c.translated (-face, -face), Colours::transparentWhite, c, false));
        g.fillPath (top);
        g.setColour (Colours::black.withAlpha (0.35f));
        g.strokePath (top, PathStrokeType (jmax (0.8f, cr * 0.02f)));
    }
    else
    {
        // A bare knob: flat satin top, slightly lighter than the skirt.
        const float tr = look.topRadius;
        const auto top = circle (c, tr);
        g.setGradientFill (ColourGradient (look.skirtColour.brighter (0.5f), c.translated (-tr, -tr), look.skirtColour.darker (0.3f), c.translated (tr, tr), false));
        g.fillPath (top);
        g.setGradientFill (ColourGradient (Colours::white.withAlpha (0.14f), c.translated (-tr * 0.6f, -tr * 0.8f), Colours::transparentWhite, c.translated (0.0f, tr * 0.2f), true));
        g.fillPath (top);
        // The bevel circle is inset by 0.6 px, and its thickness is at least 1 px or 5% of the top
        // radius.
        strokeBevel (g, circle (c, tr - 0.6f), {c.x - tr, c.y - tr, 2 * tr, 2 * tr}, jmax (1.0f, tr * 0.05f), Colours::white.withAlpha (0.35f), Colours::black.withAlpha (0.4f));
    }

    // Pointer: an engraved line filled with paint, its lower right edge catching the light.
    Path pointer;
    pointer.startNewSubPath (polar (c, look.pointerInner, angle));
    pointer.lineTo (polar (c, look.pointerOuter, angle));
    const PathStrokeType stroke (look.pointerWidth, PathStrokeType::curved, PathStrokeType::rounded);
    // The groove is wider than the paint by at least 1 px. Example: width 4 gives 5.4, and width 9
    // gives 12.15.
    const PathStrokeType groove (look.pointerWidth + jmax (1.0f, look.pointerWidth * 0.35f), PathStrokeType::curved, PathStrokeType::rounded);
    g.setColour (Colours::white.withAlpha (0.35f));
    // Order matters here: the shifted white groove goes first, then the black groove covers all
    // but its lower-right sliver, then the paint fills the middle.
    g.strokePath (pointer, groove, AffineTransform::translation (0.5f, 0.8f));
    g.setColour (Colours::black.withAlpha (0.6f));
    g.strokePath (pointer, groove);
    g.setColour (look.pointerColour);
    g.strokePath (pointer, stroke);
}

/** A selector knob of black moulded plastic: a round base and a tapered pointer bar standing on
    it, with a white line inlaid along the bar's nose. */
void paintPointerKnob (Graphics& g, Point<float> c, float length, float angle)
{
    // The base radius and every other size scale from length, the distance from the centre to the
    // bar's nose.
    const float baseRadius = length * 0.6f;
    const auto base = circle (c, baseRadius);
    Path bar;
    // The bar is built pointing along +x around the origin, 0.18 length wide at the nose and 0.4
    // length wide at the tail. It is then rotated by the angle and moved onto the centre.
    bar.startNewSubPath (length, -length * 0.09f);
    bar.lineTo (length, length * 0.09f);
    bar.lineTo (-length * 0.62f, length * 0.2f);
    bar.lineTo (-length * 0.62f, -length * 0.2f);
    bar.closeSubPath();
    bar = bar.createPathWithRoundedCorners (length * 0.08f);
    bar.applyTransform (AffineTransform::rotation (angle).translated (c));
    // The union of base and bar is used only so the panel shadows fall under the whole knob shape.
    Path all (base);
    all.addPath (bar);

    drawSoftShadow (g, all, Colours::black.withAlpha (0.5f), length * 0.2f, {length * 0.06f, length * 0.12f});
    drawSoftShadow (g, all, Colours::black.withAlpha (0.45f), length * 0.05f, {length * 0.02f, length * 0.04f});
    // These bounds span base and bar, giving the bevel and the bar gradient one shared light
    // direction.
    const auto area = all.getBounds();
    g.setGradientFill (ColourGradient (Colour (0xFF3C3D40), c.translated (-baseRadius, -baseRadius), Colour (0xFF0E0F10), c.translated (baseRadius, baseRadius), false));
    g.fillPath (base);
    strokeBevel (g, base, area, jmax (1.0f, length * 0.03f), Colours::white.withAlpha (0.3f), Colours::black.withAlpha (0.7f));

    // The bar throws a short shadow on the base, then its own lit-to-shaded top.
    drawSoftShadow (g, bar, Colours::black.withAlpha (0.6f), length * 0.05f, {length * 0.03f, length * 0.05f});
    g.setGradientFill (ColourGradient (Colour (0xFF55575B), area.getTopLeft(), Colour (0xFF131415), area.getBottomRight(), false));
    g.fillPath (bar);
    g.setGradientFill (ColourGradient (Colours::white.withAlpha (0.2f), c.translated (-length * 0.4f, -length * 0.45f), Colours::transparentWhite, c.translated (length * 0.2f, length * 0.2f), true));
    g.fillPath (bar);
    strokeBevel (g, bar, area, jmax (1.0f, length * 0.028f), Colours::white.withAlpha (0.4f), Colours::black.withAlpha (0.75f));

    Path inlay;
    inlay.startNewSubPath (polar (c, length * 0.3f, angle));
    inlay.lineTo (polar (c, length * 0.88f, angle));
    g.setColour (Colours::black.withAlpha (0.6f));
    g.strokePath (inlay, PathStrokeType (length * 0.09f, PathStrokeType::curved, PathStrokeType::rounded));
    g.setColour (Colour (0xFFF3EFE6));
    g.strokePath (inlay, PathStrokeType (length * 0.06f, PathStrokeType::curved, PathStrokeType::rounded));
}

// Frames are stacked top to bottom, with frame k at y = k * frameHeight; 129 frames of 138 px make
// a strip 17802 px tall. Each frame is painted into its own transparent image, so drawing cannot
// spill into its neighbours. The inner scope ends that frame's Graphics before the frame is copied
// into the strip.
Image filmstrip (int frameWidth, int frameHeight, int numFrames, const std::function<void (Graphics&, int)>& paintFrame)
{
    Image strip (Image::ARGB, frameWidth, frameHeight * numFrames, true);
    for (int k = 0; k < numFrames; ++k)
    {
        Image frame (Image::ARGB, frameWidth, frameHeight, true);
        {
            Graphics g (frame);
            paintFrame (g, k);
        }
        Graphics g (strip);
        g.drawImageAt (frame, 0, k * frameHeight);
    }
    return strip;
}

/** A fluted skirt under a turned metal cap, the pointer painted on the cap and on the skirt. */
KnobLook cappedLook (float skirtRadius, float capRadius, int numFlutes, float pointerInner, float pointerOuter, float pointerWidth)
{
    KnobLook look;
    look.skirtRadius = skirtRadius;
    look.capRadius = capRadius;
    look.numFlutes = numFlutes;
    look.pointerInner = pointerInner;
    look.pointerOuter = pointerOuter;
    look.pointerWidth = pointerWidth;
    // The skirt mark runs from 82% to 94.5% of the skirt radius; for radius 196 that is about
    // 160.7 to 185.2.
    look.skirtMarkInner = skirtRadius * 0.82f;
    look.skirtMarkOuter = skirtRadius * 0.945f;
    return look;
}

// Example for radius 36: top radius 26.64, pointer from 4.32 to 32.4, and width max(2.5, 3.96) =
// 3.96.
KnobLook bareLook (float radius)
{
    KnobLook look;
    look.skirtRadius = radius;
    look.capRadius = 0.0f;
    look.topRadius = radius * 0.74f;
    look.numFlutes = 18;
    look.skirtColour = Colour (0xFF232425);
    look.pointerInner = radius * 0.12f;
    look.pointerOuter = radius * 0.9f;
    look.pointerWidth = jmax (2.5f, radius * 0.11f);
    look.shadowScale = 1.2f;
    return look;
}
} // namespace

float selectorAngle (int frame, int numFrames)
{
    // Starts at halfPi and adds a full turn divided by numFrames, so the last frame stops one step
    // short of the first. Eleven frames step by about 0.571 rad; numFrames must not be zero.
    return MathConstants<float>::halfPi + MathConstants<float>::twoPi * (float) frame / (float) numFrames;
}

float sweepAngle (int frame, int numFrames)
{
    // Runs from 0.75 pi at frame 0 to 2.25 pi at the last frame, across 1.5 pi. It divides by
    // numFrames - 1, so it needs at least two frames; 129 frames step by 1.5 pi / 128.
    return 0.75f * MathConstants<float>::pi + (float) frame / (float) (numFrames - 1) * 1.5f * MathConstants<float>::pi;
}

Image bigKnobStrip()
{
    // The 196 px skirt is centred in a 522 by 516 frame, at (261, 258).
    const auto look = cappedLook (196.0f, 146.0f, 44, 58.0f, 128.0f, 9.0f);
    // The lambda holds its own copy of the look, so each frame is painted from the same values.
    return filmstrip (522, 516, 11, [look] (Graphics& g, int k)
                      { paintKnob (g, {261.0f, 258.0f}, look, selectorAngle (k, 11)); });
}

Image smallKnobStrip()
{
    const auto look = cappedLook (50.0f, 35.0f, 24, 12.0f, 30.0f, 4.0f);
    return filmstrip (152, 138, 129, [look] (Graphics& g, int k)
                      { paintKnob (g, {76.0f, 69.0f}, look, sweepAngle (k, 129)); });
}

Image bigBareStrip()
{
    // The frame is 106 px square and the bar reaches 44 px from the centre, leaving 9 px of margin
    // before the shadows.
    return filmstrip (106, 106, 11, [] (Graphics& g, int k)
                      { paintPointerKnob (g, {53.0f, 53.0f}, 44.0f, selectorAngle (k, 11)); });
}

Image mediumBareStrip()
{
    // The look is rebuilt for every frame from the same radius, so every frame gets the same
    // values.
    return filmstrip (94, 90, 129, [] (Graphics& g, int k)
                      { paintKnob (g, {47.0f, 45.0f}, bareLook (36.0f), sweepAngle (k, 129)); });
}

Image smallBareStrip()
{
    // Same as the medium strip but at radius 28, which gives a top radius of 20.72 and a pointer
    // width of 3.08.
    return filmstrip (76, 72, 129, [] (Graphics& g, int k)
                      { paintKnob (g, {38.0f, 36.0f}, bareLook (28.0f), sweepAngle (k, 129)); });
}
} // namespace assets
