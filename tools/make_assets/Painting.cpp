/*
 * Drawing primitives for the generated panel art: seeded noise textures, separable box blurs,
 * shadows and glows built from blurred masks, and small shape and lighting helpers. Every shadow
 * takes the same path. maskOf renders a path into a single-channel image the size of a padded
 * area, blurMask copies it into a float Field, blurs it with three box passes per axis and writes
 * it back, and the mask is then painted through Graphics in one colour. The texture makers turn
 * unit-deviation noise fields into a brightness factor per pixel and scale the base colour by it,
 * so a given seed always yields the same image.
 */
#include "Painting.h"

#include <cmath>

namespace assets
{
using namespace juce;

Font makeFont (const Typeface::Ptr& face, float heightPx, float horizontalScale)
{
    Font font (face);
    font.setHeight (heightPx);
    font.setHorizontalScale (horizontalScale);
    return font;
}

// Maps the cosine of the angle between the normal and the light into 0..1: a normal pointing at
// the light gives 1, one at right angles gives 0.5, and one pointing away gives 0.
float lightFacing (float normalAngle)
{
    return 0.5f + 0.5f * std::cos (normalAngle - lightAngle);
}

namespace
{
// One running-sum box pass over n values spaced by stride.
void boxPass (float* data, int n, int stride, int radius, std::vector<float>& scratch)
{
    // A radius below 1 leaves the data unchanged, which is how a zero radius in smoothNoise skips
    // blurring along that axis.
    if (radius < 1 || n < 2)
        return;
    scratch.resize ((size_t) n);
    // Every output is the mean of 2 * radius + 1 samples, so a constant input stays constant.
    const float norm = 1.0f / (float) (2 * radius + 1);
    // Indices past either end are clamped, so the edge sample is repeated rather than counted as
    // zero and the borders do not darken.
    auto sample = [&] (int i)
    { return data[(size_t) (jlimit (0, n - 1, i) * stride)]; };
    // Primes the window for output 0 with samples -radius..radius.
    float sum = 0.0f;
    for (int i = -radius; i <= radius; ++i)
        sum += sample (i);
    for (int i = 0; i < n; ++i)
    {
        scratch[(size_t) i] = sum * norm;
        // Slides the window one step: the sample entering on the right is added and the one
        // leaving on the left is dropped. With radius 1 over 0, 3, 6 the sums run 3, 9, 15 (the
        // clamped end counts 6 twice), giving 1, 3, 5.
        sum += sample (i + radius + 1) - sample (i - radius);
    }
    // Results are staged in scratch because writing in place would change samples that later
    // windows still subtract.
    for (int i = 0; i < n; ++i)
        data[(size_t) (i * stride)] = scratch[(size_t) i];
}

void blurField (Field& f, int radiusX, int radiusY)
{
    std::vector<float> scratch;
    // Three rounds of horizontal then vertical box passes come close to a gaussian. Rows use
    // stride 1 and columns use stride width, each starting at its first value.
    for (int pass = 0; pass < 3; ++pass)
    {
        for (int y = 0; y < f.height; ++y)
            boxPass (&f.at (0, y), f.width, 1, radiusX, scratch);
        for (int x = 0; x < f.width; ++x)
            boxPass (&f.at (x, 0), f.height, f.width, radiusY, scratch);
    }
}

Image maskOf (const Path& path, Rectangle<int> area)
{
    // The mask covers only area and starts cleared. The path is shifted by the area's origin so
    // that its pixel coordinates land inside the mask.
    Image mask (Image::SingleChannel, area.getWidth(), area.getHeight(), true);
    Graphics g (mask);
    g.setColour (Colours::white);
    g.fillPath (path, AffineTransform::translation ((float) -area.getX(), (float) -area.getY()));
    return mask;
}
} // namespace

Field smoothNoise (int w, int h, int radiusX, int radiusY, uint32 seed)
{
    Field f (w, h);
    // Seeded, so the same seed gives the same texture on every run.
    Random random ((int64) seed);
    for (auto& v : f.values)
        v = random.nextFloat() * 2.0f - 1.0f;
    blurField (f, radiusX, radiusY);
    // Rescales to unit root mean square, so a caller's strength factor means the same whatever the
    // radii are; wider blurs alone would shrink the spread.
    double sumSquares = 0.0;
    for (auto v : f.values)
        sumSquares += (double) v * v;
    const auto deviation = (float) std::sqrt (sumSquares / (double) f.values.size());
    // Guards the division when the field has no spread.
    if (deviation > 0.0f)
        for (auto& v : f.values)
            v /= deviation;
    return f;
}

void blurMask (Image& mask, int radius)
{
    Field f (mask.getWidth(), mask.getHeight());
    {
        // The read-only view is scoped so it is released before the write view below opens on the
        // same image.
        Image::BitmapData data (mask, Image::BitmapData::readOnly);
        for (int y = 0; y < f.height; ++y)
            for (int x = 0; x < f.width; ++x)
                f.at (x, y) = (float) *data.getPixelPointer (x, y);
    }
    blurField (f, radius, radius);
    Image::BitmapData data (mask, Image::BitmapData::writeOnly);
    for (int y = 0; y < f.height; ++y)
        for (int x = 0; x < f.width; ++x)
            *data.getPixelPointer (x, y) = (uint8) jlimit (0, 255, roundToInt (f.at (x, y)));
}

void drawSoftShadow (Graphics& g, const Path& path, Colour colour, float radius, Point<float> offset)
{
    // The box radius is half the requested radius and at least 1. Radius 10 gives 5, the three
    // passes then spread the mask by up to 15 pixels, and the margin of 4 * 5 = 20 pixels in area
    // contains that spread.
    const auto blurRadius = jmax (1, roundToInt (radius / 2.0f));
    const auto area = path.getBounds().getSmallestIntegerContainer().expanded (blurRadius * 4);
    auto mask = maskOf (path, area);
    blurMask (mask, blurRadius);
    g.setColour (colour);
    // The true flag fills the mask's alpha with the current colour, so the mask works as a
    // stencil, moved back to the area's place plus offset.
    g.drawImageTransformed (mask, AffineTransform::translation ((float) area.getX() + offset.x, (float) area.getY() + offset.y), true);
}

void drawGlow (Graphics& g, const Path& path, Colour colour, float radius)
{
    drawSoftShadow (g, path, colour, radius, {});
}

void drawInnerShadow (Graphics& g, const Path& path, Colour colour, float radius, Point<float> offset)
{
    const auto blurRadius = jmax (1, roundToInt (radius / 2.0f));
    // The extra 4 pixels keep the blurred edge of the surrounding fill away from the mask border.
    const auto area = path.getBounds().getSmallestIntegerContainer().expanded (blurRadius * 4 + 4);
    Path outside;
    // The rectangle reaches well past the mask area, so the whole mask border is filled and only
    // the path's outline fades under the blur.
    outside.addRectangle (area.toFloat().expanded (40.0f));
    outside.addPath (path);
    // Even-odd filling turns the rectangle plus the path into everything outside the path, leaving
    // the path itself as a hole.
    outside.setUsingNonZeroWinding (false);
    auto mask = maskOf (outside, area);
    blurMask (mask, blurRadius);
    Graphics::ScopedSaveState state (g);
    // The clip keeps only the blur that bleeds inward from outside the path, which together with
    // the offset reads as the rim's shadow falling into it. The saved state restores the clip on
    // return.
    g.reduceClipRegion (path);
    g.setColour (colour);
    g.drawImageTransformed (mask, AffineTransform::translation ((float) area.getX() + offset.x, (float) area.getY() + offset.y), true);
}

Image brushedSurface (int w, int h, Colour base, float streakStrength, float grainStrength, uint32 seed)
{
    // Four independent fields from consecutive seeds: long horizontal streaks, shorter fibres,
    // unblurred grain, and broad blotches blurred along both axes.
    const auto streaks = smoothNoise (w, h, 60, 0, seed);
    const auto fibres = smoothNoise (w, h, 8, 0, seed + 1);
    const auto grain = smoothNoise (w, h, 0, 0, seed + 2);
    const auto blotches = smoothNoise (w, h, 90, 90, seed + 3);
    Image image (Image::RGB, w, h, false);
    Image::BitmapData data (image, Image::BitmapData::writeOnly);
    const float diagonal = (float) (w + h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            // The fall-off runs linearly from +0.045 at the top-left pixel to about -0.045 at the
            // bottom right.
            const float falloff = 0.045f - 0.09f * ((float) (x + y) / diagonal);
            // The noise fields have unit deviation, and the 0.6/0.4 streak and fibre mix has a
            // deviation near 0.72. A streakStrength of 0.028 therefore moves k by about 0.02 per
            // standard deviation.
            const float k = 1.0f + falloff + streakStrength * (0.6f * streaks.at (x, y) + 0.4f * fibres.at (x, y)) + grainStrength * grain.at (x, y) + 0.012f * blotches.at (x, y);
            // Each channel is clamped into 0..1 after scaling, so bright bases saturate rather
            // than overflow.
            data.setPixelColour (x, y, Colour::fromFloatRGBA (jlimit (0.0f, 1.0f, base.getFloatRed() * k), jlimit (0.0f, 1.0f, base.getFloatGreen() * k), jlimit (0.0f, 1.0f, base.getFloatBlue() * k), 1.0f));
        }
    return image;
}

Image spunMetal (int size, Colour base, float lobeStrength, uint32 seed)
{
    Random random ((int64) seed);
    // Holds one random brightness per whole-pixel radius. Its size + 2 entries, with the index
    // clamped into that range, cover every radius in the square, since the corners lie about 0.71
    // * size from the centre.
    std::vector<float> rings ((size_t) size + 2);
    for (auto& v : rings)
        v = random.nextFloat() * 2.0f - 1.0f;
    Image image (Image::RGB, size, size, false);
    Image::BitmapData data (image, Image::BitmapData::writeOnly);
    const float c = (float) size * 0.5f;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
        {
            // Distances are measured from pixel centres to the centre of the square.
            const float dx = (float) x + 0.5f - c, dy = (float) y + 0.5f - c;
            const float r = std::sqrt (dx * dx + dy * dy);
            const float phi = std::atan2 (dy, dx);
            const auto ring = (size_t) jlimit (0, size + 1, (int) r);
            // Raising |cos| to the sixth power narrows the highlight into two lobes, one towards
            // the light and one opposite it.
            const float lobes = std::pow (std::abs (std::cos (phi - lightAngle)), 6.0f);
            const float facing = std::cos (phi - lightAngle);
            // The far lobe is kept at 0.55 of the near one, and subtracting 0.35 puts areas off
            // the lobes below the base. The ring term adds ±0.02 of texture, and the last term
            // tilts brightness by up to ±0.06 from top left to bottom right.
            const float k = 1.0f + lobeStrength * (lobes * (facing > 0 ? 1.0f : 0.55f) - 0.35f) + 0.02f * rings[ring] - 0.06f * (dx + dy) / (float) size;
            data.setPixelColour (x, y, Colour::fromFloatRGBA (jlimit (0.0f, 1.0f, base.getFloatRed() * k), jlimit (0.0f, 1.0f, base.getFloatGreen() * k), jlimit (0.0f, 1.0f, base.getFloatBlue() * k), 1.0f));
        }
    return image;
}

void fillWithImage (Graphics& g, const Path& path, const Image& image, float x, float y)
{
    // The saved state restores the previous fill after the image fill has been used.
    Graphics::ScopedSaveState state (g);
    g.setFillType (FillType (image, AffineTransform::translation (x, y)));
    g.fillPath (path);
}

void strokeBevel (Graphics& g, const Path& path, Rectangle<float> area, float width, Colour light, Colour dark)
{
    // The gradient runs across area, not along the path, so the stroke is light where the path
    // passes area's top left and dark towards its bottom right.
    g.setGradientFill (ColourGradient (light, area.getTopLeft(), dark, area.getBottomRight(), false));
    g.strokePath (path, PathStrokeType (width));
}

void drawScrew (Graphics& g, Point<float> centre, float r, float slotAngle)
{
    const auto head = circle (centre, r);
    // The shadow goes down first so the head covers its inner part; it is offset down and right,
    // away from the top-left light.
    drawSoftShadow (g, head, Colours::black.withAlpha (0.45f), r * 0.5f, {r * 0.15f, r * 0.25f});
    // Countersink ring in the panel.
    g.setColour (Colours::black.withAlpha (0.25f));
    g.strokePath (circle (centre, r + r * 0.08f), PathStrokeType (r * 0.12f));
    // The texture is 2 pixels wider than the head and placed 1 pixel up and left of its bounds, so
    // it covers the anti-aliased edge. The fixed seed gives every screw the same pattern.
    auto spun = spunMetal ((int) std::ceil (r * 2.0f) + 2, Colour (0xFFB8B9BA), 0.35f, 77);
    fillWithImage (g, head, spun, centre.x - r - 1.0f, centre.y - r - 1.0f);
    // Extra shading from light at the top left to dark at the bottom right, laid over the spun
    // texture.
    g.setGradientFill (ColourGradient (Colours::white.withAlpha (0.35f), centre.translated (-r, -r), Colours::black.withAlpha (0.35f), centre.translated (r, r), false));
    g.fillPath (head);
    strokeBevel (g, circle (centre, r - r * 0.06f), {centre.x - r, centre.y - r, 2 * r, 2 * r}, r * 0.1f, Colours::white.withAlpha (0.6f), Colours::black.withAlpha (0.5f));
    // The cross, cut into the head: dark slot with a light lower edge.
    for (int i = 0; i < 2; ++i)
    {
        const float a = slotAngle + (float) i * MathConstants<float>::halfPi;
        Path slot;
        // Each slot crosses the head through its centre; the second is turned a quarter turn from
        // the first.
        slot.startNewSubPath (polar (centre, r * 0.62f, a));
        slot.lineTo (polar (centre, r * 0.62f, a + MathConstants<float>::pi));
        g.setColour (Colours::white.withAlpha (0.45f));
        // The light stroke goes first, shifted down and right. The slightly thinner dark slot then
        // covers it everywhere except along its lower edge.
        g.strokePath (slot, PathStrokeType (r * 0.22f, PathStrokeType::curved, PathStrokeType::rounded), AffineTransform::translation (r * 0.05f, r * 0.08f));
        g.setColour (Colour (0xFF2A2B2C));
        g.strokePath (slot, PathStrokeType (r * 0.2f, PathStrokeType::curved, PathStrokeType::rounded));
    }
    g.setColour (Colours::black.withAlpha (0.5f));
    // At least one pixel wide, so small screws still get an outline.
    g.strokePath (head, PathStrokeType (jmax (1.0f, r * 0.05f)));
}

void drawText (Graphics& g, const String& text, Rectangle<float> box, const Font& font, Colour colour, Justification justification)
{
    g.setFont (font);
    g.setColour (colour);
    g.drawText (text, box, justification, false);
}

void drawRaisedBlock (Graphics& g, Rectangle<float> r, float corner, Colour lit, Colour shaded, float shadowRadius, Point<float> shadowOffset, float shadowAlpha)
{
    const auto block = rounded (r, corner);
    // The shadow comes first, then the fill over it, then a one-pixel outline.
    drawSoftShadow (g, block, Colours::black.withAlpha (shadowAlpha), shadowRadius, shadowOffset);
    g.setGradientFill (ColourGradient (lit, r.getTopLeft(), shaded, r.getBottomRight(), false));
    g.fillPath (block);
    g.setColour (Colours::black.withAlpha (0.75f));
    g.strokePath (block, PathStrokeType (1.0f));
}

Path rounded (Rectangle<float> r, float corner)
{
    Path p;
    p.addRoundedRectangle (r, corner);
    return p;
}

Path circle (Point<float> centre, float r)
{
    Path p;
    p.addEllipse (centre.x - r, centre.y - r, 2.0f * r, 2.0f * r);
    return p;
}

Point<float> polar (Point<float> centre, float r, float angle)
{
    // The angle is in radians from the positive x axis; with y pointing down, growing angles turn
    // clockwise on screen.
    return {centre.x + r * std::cos (angle), centre.y + r * std::sin (angle)};
}
} // namespace assets
