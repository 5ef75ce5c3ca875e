#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

/** Drawing helpers shared by every piece of the panel artwork. All coordinates are image pixels;
    the light comes from the top left for every part, and every random texture takes a fixed seed. */
namespace assets
{
/** Pixels per design unit: the panel images are stored at twice their drawn size. */
constexpr float unit = 2.0f;

/** Screen angle of the light (0 points right, angles grow clockwise): up and to the left. */
constexpr float lightAngle = -2.3561945f;

struct Typefaces
{
    juce::Typeface::Ptr regular, bold, typewriter;
};

juce::Font makeFont (const juce::Typeface::Ptr& face, float heightPx, float horizontalScale = 1.0f);

/** 1 for a surface tilted towards the light, 0 for one tilted away, for a normal at this angle. */
float lightFacing (float normalAngle);

/** A float field the size of an image, for textures built pixel by pixel. */
struct Field
{
    Field (int w, int h)
        : width (w), height (h), values ((size_t) (w * h), 0.0f) {}
    float& at (int x, int y) { return values[(size_t) (y * width + x)]; }
    float at (int x, int y) const { return values[(size_t) (y * width + x)]; }
    int width, height;
    std::vector<float> values;
};

/** White noise in -1..1, then box-blurred three times along x and along y with the given radii,
    then scaled to unit standard deviation. Long x and short y radii give brushed streaks. */
Field smoothNoise (int w, int h, int radiusX, int radiusY, juce::uint32 seed);

/** Blurs a single-channel image in place (three box passes, close to a gaussian). */
void blurMask (juce::Image& mask, int radius);

/** A soft shadow of the path (pixel coordinates), blurred by radius and moved by offset. */
void drawSoftShadow (juce::Graphics& g, const juce::Path& path, juce::Colour colour, float radius, juce::Point<float> offset);

/** The shadow that the rim of a recess throws into it: drawn inside the path only. */
void drawInnerShadow (juce::Graphics& g, const juce::Path& path, juce::Colour colour, float radius, juce::Point<float> offset);

/** A soft light glow around the path (the shadow helper with a light colour and no offset). */
void drawGlow (juce::Graphics& g, const juce::Path& path, juce::Colour colour, float radius);

/** A brushed metal or painted surface: base colour with horizontal streaks of the given
    strength, fine grain and a broad fall-off from the lit top left to the bottom right. */
juce::Image brushedSurface (int w, int h, juce::Colour base, float streakStrength, float grainStrength, juce::uint32 seed);

/** A square of spun (lathe-turned) metal: concentric fine rings and the two bright lobes that a
    top-left light makes on them. */
juce::Image spunMetal (int size, juce::Colour base, float lobeStrength, juce::uint32 seed);

/** Fills the path with an image placed at (x, y). */
void fillWithImage (juce::Graphics& g, const juce::Path& path, const juce::Image& image, float x, float y);

/** A raised edge: a light line on the lit side of the path fading to a dark line on the far side. */
void strokeBevel (juce::Graphics& g, const juce::Path& path, juce::Rectangle<float> area, float width, juce::Colour light, juce::Colour dark);

/** A phillips screw head of radius r at the centre, turned by slotAngle. */
void drawScrew (juce::Graphics& g, juce::Point<float> centre, float r, float slotAngle);

/** Text laid out in a box, centred. */
void drawText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> box, const juce::Font& font, juce::Colour colour,
               juce::Justification justification = juce::Justification::centred);

/** A moulded or machined block standing on its surface: soft shadow, lit-to-shaded fill, dark outline. */
void drawRaisedBlock (juce::Graphics& g, juce::Rectangle<float> r, float corner, juce::Colour lit, juce::Colour shaded, float shadowRadius, juce::Point<float> shadowOffset, float shadowAlpha);

juce::Path rounded (juce::Rectangle<float> r, float corner);
juce::Path circle (juce::Point<float> centre, float r);
juce::Point<float> polar (juce::Point<float> centre, float r, float angle);
} // namespace assets
