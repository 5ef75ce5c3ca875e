/*
 * Paints the switches, button, readout, label plate, padlock and top-bar glyphs declared in
 * Artwork.h. Each is a transparent ARGB image of fixed pixel size, painted back to front: shadow,
 * body, inner detail, highlight, then outline. Both slide switches go through one painter,
 * slideSwitchImage, which reads its pixel positions from a SlideSwitchGeometry; the small painters
 * in the anonymous namespace are its layers, and paintSlot also draws the readout's recess. The
 * two file-local amber colours are shared by every lit part. No state is shared between calls, and
 * labelPlate's randomness comes only from its seed, so a seed always gives the same plate.
 */
#include "Artwork.h"

#include <cmath>

namespace assets
{
using namespace juce;

namespace
{
// The indicator colour of every lit part: band glow, noise lamp, readout text glow and the lamp
// glyphs; amberCore is the hot centre of the band and the noise lamp.
const Colour amber (0xFFFFA726);
const Colour amberCore (0xFFFFE2A8);

/** A dark anodised mounting plate with a chamfered edge, filling most of the image. */
void paintBezel (Graphics& g, Rectangle<float> r, float corner)
{
    // Two fills make the chamfer: the whole plate with one gradient, then a face inset 2 px with a
    // flatter one, so a 2 px rim of the first shows all round.
    const auto plate = rounded (r, corner);
    // The shadow goes first so the plate, painted over it, hides all but the part that falls
    // outside.
    drawSoftShadow (g, plate, Colours::black.withAlpha (0.45f), 5.0f, {1.2f, 2.2f});
    g.setGradientFill (ColourGradient (Colour (0xFF4A4C4F), r.getTopLeft(), Colour (0xFF1E1F21), r.getBottomRight(), false));
    g.fillPath (plate);
    const auto face = r.reduced (2.0f);
    g.setGradientFill (ColourGradient (Colour (0xFF34363A), face.getTopLeft(), Colour (0xFF26272A), face.getBottomRight(), false));
    g.fillRoundedRectangle (face, corner - 1.5f);
    g.setColour (Colours::black.withAlpha (0.7f));
    // The outline is stroked last so it lies over the edge of both fills.
    g.strokePath (plate, PathStrokeType (1.0f));
}

/** A recessed slot: near-black with the shadow of its upper rim. */
void paintSlot (Graphics& g, Rectangle<float> r, float corner, Colour inside)
{
    // The inside is filled before the inner shadow so the shadow darkens it; the bevel is then
    // stroked on an outline 0.8 px outside the slot.
    const auto slot = rounded (r, corner);
    g.setColour (inside);
    g.fillPath (slot);
    drawInnerShadow (g, slot, Colours::black.withAlpha (0.85f), 5.0f, {1.0f, 2.5f});
    strokeBevel (g, rounded (r.expanded (0.8f), corner + 0.8f), r, 1.2f, Colours::black.withAlpha (0.6f), Colours::white.withAlpha (0.18f));
}

/** A glowing band of indicator paint, lit behind translucent plastic. */
void paintLitBand (Graphics& g, Rectangle<float> r, float corner)
{
    // The glow is painted before the fill so the band sits on top of it. The radial gradient runs
    // from amberCore at the centre to darker amber at the top-left corner, so the band is
    // brightest in the middle.
    const auto band = rounded (r, corner);
    drawGlow (g, band, amber.withAlpha (0.55f), 6.0f);
    g.setGradientFill (ColourGradient (amberCore, r.getCentre(), amber.darker (0.2f), r.getTopLeft(), true));
    g.fillPath (band);
    drawInnerShadow (g, band, Colours::black.withAlpha (0.45f), 3.0f, {0.5f, 1.5f});
}

void paintUnlitBand (Graphics& g, Rectangle<float> r, float corner)
{
    const auto band = rounded (r, corner);
    g.setColour (Colour (0xFF4A3A26));
    g.fillPath (band);
    drawInnerShadow (g, band, Colours::black.withAlpha (0.7f), 3.0f, {0.5f, 1.5f});
}

/** The switch thumb: a brushed metal block with grip ridges across the direction it slides. */
void paintThumb (Graphics& g, Rectangle<float> r, bool ridgesVertical)
{
    const auto thumb = rounded (r, 4.0f);
    drawSoftShadow (g, thumb, Colours::black.withAlpha (0.7f), 4.0f, {1.5f, 2.5f});
    g.setGradientFill (ColourGradient (Colour (0xFFE9E9E7), r.getTopLeft(), Colour (0xFF8A8C8F), r.getBottomRight(), false));
    g.fillPath (thumb);
    // The grip face, inset 2.2 px from the block, which carries the ridges.
    const auto top = r.reduced (2.2f);
    g.setGradientFill (ColourGradient (Colour (0xFFD4D5D6), top.getTopLeft(), Colour (0xFFA3A5A8), top.getBottomRight(), false));
    g.fillRoundedRectangle (top, 2.5f);
    // Ridges sit at 1/6 to 5/6 of the face and stop 3 px short of its edges. On the horizontal
    // switch the thumb is 30 x 34, so the face is 25.6 px wide and the ridges are about 4.27 px
    // apart.
    const int ridges = 5;
    for (int i = 0; i < ridges; ++i)
    {
        const float t = ((float) i + 1.0f) / (float) (ridges + 1);
        // With ridgesVertical the lines run top to bottom, which is across a thumb that slides
        // sideways.
        Line<float> line = ridgesVertical ? Line<float> (top.getX() + t * top.getWidth(), top.getY() + 3.0f, top.getX() + t * top.getWidth(), top.getBottom() - 3.0f)
                                          : Line<float> (top.getX() + 3.0f, top.getY() + t * top.getHeight(), top.getRight() - 3.0f, top.getY() + t * top.getHeight());
        g.setColour (Colours::black.withAlpha (0.35f));
        g.drawLine (line, 1.4f);
        g.setColour (Colours::white.withAlpha (0.55f));
        // Each dark line is paired with a thinner light one shifted 0.9 px right and down.
        g.drawLine (line.getStart().x + 0.9f, line.getStart().y + 0.9f, line.getEnd().x + 0.9f, line.getEnd().y + 0.9f, 0.9f);
    }
    g.setColour (Colours::black.withAlpha (0.6f));
    g.strokePath (thumb, PathStrokeType (1.0f));
}

void paintScrewPair (Graphics& g, Point<float> a, Point<float> b, float r)
{
    drawScrew (g, a, r, 0.4f);
    drawScrew (g, b, r, 1.1f);
}

/** A slide switch on its plate: the half of the slot that the thumb has left shows the indicator
    paint, lit amber when on. Horizontal switches are on to the right, vertical ones up. */
struct SlideSwitchGeometry
{
    int width, height;
    Rectangle<float> plate;
    Point<float> screwA, screwB;
    float screwRadius;
    Rectangle<float> slot;
    // The thumb's length along the slot; across it, the thumb overhangs the slot by 3 px on each
    // side.
    float thumbLength;
    // Picks the slide axis and which end means on: up for vertical, right for horizontal.
    bool isVertical;
};

Image slideSwitchImage (const SlideSwitchGeometry& s, bool isOn)
{
    Image image (Image::ARGB, s.width, s.height, true);
    Graphics g (image);
    paintBezel (g, s.plate, 9.0f);
    paintScrewPair (g, s.screwA, s.screwB, s.screwRadius);
    const auto slot = s.slot;
    paintSlot (g, slot, 5.0f, Colour (0xFF0C0C0D));
    // The start is the top or the left end, so a vertical switch rests there when on and a
    // horizontal one when off.
    const bool thumbAtStart = s.isVertical ? isOn : !isOn;
    auto rest = slot;
    // Splits the slot into halves: firstHalf is the top or left half, rest the other.
    const auto firstHalf = s.isVertical ? rest.removeFromTop (slot.getHeight() * 0.5f) : rest.removeFromLeft (slot.getWidth() * 0.5f);
    // The band shows in the half the thumb has left. Horizontal, off: the slot {23, 15, 64, 28}
    // leaves rest at x 55 to 87, and the 4 by 5 px inset gives a band at {59, 20, 24, 18}.
    const auto exposed = (thumbAtStart ? rest : firstHalf).reduced (s.isVertical ? 5.0f : 4.0f, s.isVertical ? 3.0f : 5.0f);
    if (isOn)
        paintLitBand (g, exposed, 2.5f);
    else
        paintUnlitBand (g, exposed, 2.5f);
    // The offset of the thumb in the slot, 1 px from whichever end it rests at. Horizontal, away
    // from the start: 64 - 30 - 1 = 33, so the thumb spans x 56 to 86 in a slot ending at 87.
    const float along = thumbAtStart ? 1.0f : (s.isVertical ? slot.getHeight() : slot.getWidth()) - s.thumbLength - 1.0f;
    const auto thumb = s.isVertical ? Rectangle<float> (slot.getX() - 3.0f, slot.getY() + along, slot.getWidth() + 6.0f, s.thumbLength)
                                    : Rectangle<float> (slot.getX() + along, slot.getY() - 3.0f, s.thumbLength, slot.getHeight() + 6.0f);
    // Ridges run across the slide direction, so a horizontal switch gets vertical ridges.
    paintThumb (g, thumb, !s.isVertical);
    return image;
}
} // namespace

Image slideSwitch (bool isOn)
{
    // The slot and the plate share a centre (x 55, y 29), and the screws sit 42 px to either side
    // of it.
    return slideSwitchImage ({112, 60, {3.0f, 3.0f, 104.0f, 52.0f}, {13.0f, 29.0f}, {97.0f, 29.0f}, 4.5f, {23.0f, 15.0f, 64.0f, 28.0f}, 30.0f, false}, isOn);
}

Image verticalSwitch (bool isUp)
{
    // The slot and the plate are centred on x 33, y 46, and the screws sit 34 px above and below.
    return slideSwitchImage ({68, 94, {3.0f, 3.0f, 60.0f, 86.0f}, {33.0f, 12.0f}, {33.0f, 80.0f}, 4.0f, {19.0f, 22.0f, 28.0f, 48.0f}, 24.0f, true}, isUp);
}

Image noiseBar (const Typefaces& faces, bool isOn)
{
    Image image (Image::ARGB, 400, 42, true);
    Graphics g (image);
    const Rectangle<float> body (2.0f, 2.0f, 394.0f, 36.0f);
    // The window below is inset 6 px from this body, giving {8, 8, 382, 24}.
    drawRaisedBlock (g, body, 8.0f, Colour (0xFF505257), Colour (0xFF1B1C1E), 5.0f, {1.5f, 2.5f}, 0.5f);

    // A window of smoked glass with the lamp behind it.
    const auto window = body.reduced (6.0f, 6.0f);
    const auto glass = rounded (window, 4.0f);
    // Lit, the glow goes under the glass fill. The radial gradient runs from amberCore at the
    // centre to orange at the left middle, a radius of half the width (191 px), so both ends fade
    // to orange.
    if (isOn)
    {
        drawGlow (g, glass, amber.withAlpha (0.6f), 8.0f);
        ColourGradient lamp (amberCore, window.getCentre(), Colour (0xFFB8560C), {window.getX(), window.getCentreY()}, true);
        g.setGradientFill (lamp);
        g.fillPath (glass);
    }
    else
    {
        // Unlit, a plain dark diagonal gradient with no glow.
        g.setGradientFill (ColourGradient (Colour (0xFF2A2420), window.getTopLeft(), Colour (0xFF141211), window.getBottomRight(), false));
        g.fillPath (glass);
    }
    // The legend, printed on the back of the glass: dark on the lit lamp, dim amber when off.
    const auto font = makeFont (faces.bold, 19.0f, 1.0f).withExtraKerningFactor (0.4f);
    // The text box is moved down 0.5 px.
    drawText (g, "NOISE", window.translated (0.0f, 0.5f), font, isOn ? Colour (0xFF3A1A02) : Colour (0xFF6B5236));
    // Glass reflection: the top-left light on a curved front.
    g.setGradientFill (ColourGradient (Colours::white.withAlpha (isOn ? 0.28f : 0.16f), window.getTopLeft(), Colours::transparentWhite, {window.getX(), window.getCentreY() + 2.0f}, false));
    g.fillRoundedRectangle (window.withHeight (window.getHeight() * 0.5f).reduced (2.0f, 1.0f), 3.0f);
    // The inner shadow and the rim come after the text and the reflection, so they lie over
    // everything inside the glass.
    drawInnerShadow (g, glass, Colours::black.withAlpha (0.8f), 4.0f, {0.8f, 1.6f});
    strokeBevel (g, rounded (window.expanded (1.0f), 5.0f), window, 1.2f, Colours::black.withAlpha (0.8f), Colours::white.withAlpha (0.25f));
    return image;
}

Image oversampleButton (bool isOn)
{
    Image image (Image::ARGB, 36, 42, true);
    Graphics g (image);
    const Rectangle<float> body (2.0f, 2.0f, 31.0f, 37.0f);
    const auto housing = rounded (body, 5.0f);
    g.setGradientFill (ColourGradient (Colour (0xFF3C3E42), body.getTopLeft(), Colour (0xFF17181A), body.getBottomRight(), false));
    g.fillPath (housing);
    g.setColour (Colours::black.withAlpha (0.8f));
    g.strokePath (housing, PathStrokeType (1.0f));

    // The cap, pressed a little deeper and darker while on.
    const auto capArea = Rectangle<float> (6.0f, 13.0f, 23.0f, 22.0f).translated (isOn ? 0.6f : 0.0f, isOn ? 1.0f : 0.0f);
    const auto cap = rounded (capArea, 3.5f);
    drawSoftShadow (g, cap, Colours::black.withAlpha (0.8f), isOn ? 1.5f : 3.0f, {0.8f, isOn ? 0.8f : 1.8f});
    g.setGradientFill (ColourGradient (Colour (isOn ? 0xFF9C9EA1 : 0xFFCFD0D1), capArea.getTopLeft(), Colour (isOn ? 0xFF5E6063 : 0xFF7D7F82), capArea.getBottomRight(), false));
    g.fillPath (cap);
    g.setGradientFill (ColourGradient (Colours::white.withAlpha (0.4f), capArea.getTopLeft(), Colours::transparentWhite, capArea.getCentre(), false));
    g.fillRoundedRectangle (capArea.reduced (1.5f), 2.5f);
    g.setColour (Colours::black.withAlpha (0.6f));
    g.strokePath (cap, PathStrokeType (0.9f));

    // Indicator lamp above the cap.
    const Point<float> lampCentre (17.5f, 7.5f);
    // A 3.2 px lamp centred at y 7.5 reaches down to y 10.7, clear of the cap's top edge at y 13
    // (14 when pressed).
    const auto lamp = circle (lampCentre, 3.2f);
    if (isOn)
    {
        // Green only here: the lit lamp is the one part not in amber.
        drawGlow (g, lamp, Colour (0xFF7CFF6B).withAlpha (0.9f), 5.0f);
        g.setGradientFill (ColourGradient (Colour (0xFFE8FFE0), lampCentre.translated (-0.8f, -0.8f), Colour (0xFF35C02A), lampCentre.translated (3.0f, 3.0f), true));
    }
    else
        g.setGradientFill (ColourGradient (Colour (0xFF3A4A38), lampCentre.translated (-1.0f, -1.0f), Colour (0xFF101810), lampCentre.translated (3.0f, 3.0f), true));
    g.fillPath (lamp);
    g.setColour (Colours::black.withAlpha (0.7f));
    g.strokePath (lamp, PathStrokeType (0.8f));
    return image;
}

Image oversampleItem (const Typefaces& faces, const String& text)
{
    Image image (Image::ARGB, 158, 50, true);
    Graphics g (image);
    drawRaisedBlock (g, {1.0f, 1.0f, 155.0f, 47.0f}, 6.0f, Colour (0xFF4D4F53), Colour (0xFF1C1D1F), 4.0f, {1.0f, 2.0f}, 0.45f);

    // The readout takes the left part; the switch of the box sits on the right part.
    const Rectangle<float> window (6.0f, 6.0f, 102.0f, 37.0f);
    const auto glass = rounded (window, 3.5f);
    g.setGradientFill (ColourGradient (Colour (0xFF1A1408), window.getTopLeft(), Colour (0xFF0B0904), window.getBottomRight(), false));
    g.fillPath (glass);
    const auto font = makeFont (faces.bold, 27.0f, 1.05f).withExtraKerningFactor (0.08f);
    const auto textBox = window.translated (0.0f, 0.5f);
    // Unlit segments behind the text, then the lit text with its glow.
    {
        // The glow is made on a scratch image: the text is drawn, reduced to a one-channel mask
        // and blurred, then drawImageAt with its last argument true paints that mask in the
        // current colour, 70% amber. The sharp, lighter text follows on top.
        Image glowImage (Image::ARGB, image.getWidth(), image.getHeight(), true);
        Graphics gg (glowImage);
        drawText (gg, text, textBox, font, amber);
        Image glowMask = glowImage.convertedToFormat (Image::SingleChannel);
        blurMask (glowMask, 3);
        g.setColour (amber.withAlpha (0.7f));
        g.drawImageAt (glowMask, 0, 0, true);
    }
    drawText (g, text, textBox, font, Colour (0xFFFFC266));
    g.setGradientFill (ColourGradient (Colours::white.withAlpha (0.14f), window.getTopLeft(), Colours::transparentWhite, {window.getX(), window.getCentreY()}, false));
    g.fillRoundedRectangle (window.withHeight (window.getHeight() * 0.45f).reduced (2.0f, 1.0f), 2.5f);
    drawInnerShadow (g, glass, Colours::black.withAlpha (0.9f), 4.0f, {0.8f, 1.6f});
    strokeBevel (g, rounded (window.expanded (1.0f), 4.5f), window, 1.2f, Colours::black.withAlpha (0.8f), Colours::white.withAlpha (0.22f));

    // The housing of the switch: a shallow recess on the right.
    const Rectangle<float> recess (113.0f, 4.0f, 40.0f, 41.0f);
    // The recess spans x 113 to 153, right of the readout, which ends at x 108.
    paintSlot (g, recess, 4.0f, Colour (0xFF202124));
    return image;
}

Image labelPlate (int width, int height, uint32 seed)
{
    Image image (Image::ARGB, width, height, true);
    Graphics g (image);
    // Paper tape stuck on slightly askew, as the text on it is.
    const auto centre = Point<float> ((float) width * 0.5f, (float) height * 0.5f);
    // A turn of about 0.7 degrees about the image centre, applied to the finished outline.
    const auto rotation = AffineTransform::rotation (-0.012217305f, centre.x, centre.y);
    // The tape is inset 3 px at the sides, 3.5 px at the top and 4.5 px at the bottom.
    const Rectangle<float> tape (3.0f, 3.5f, (float) width - 6.0f, (float) height - 8.0f);
    // Cut from a roll: straight long edges, slightly ragged short ends.
    Random random ((int64) seed);
    Path plate;
    plate.startNewSubPath (tape.getTopLeft());
    plate.lineTo (tape.getTopRight());
    // Points every 4 px down the right end, each pulled in by up to 1.6 px; the left end is done
    // the same way going up. At height 43 the tape runs from y 3.5 to 38.5, giving 8 points at y
    // 7.5 to 35.5.
    for (float y = tape.getY() + 4.0f; y < tape.getBottom(); y += 4.0f)
        plate.lineTo (tape.getRight() - random.nextFloat() * 1.6f, y);
    plate.lineTo (tape.getBottomRight());
    plate.lineTo (tape.getBottomLeft());
    for (float y = tape.getBottom() - 4.0f; y > tape.getY(); y -= 4.0f)
        plate.lineTo (tape.getX() + random.nextFloat() * 1.6f, y);
    plate.closeSubPath();
    // Turning the outline once turns the shadow, the paper, the shading and the bevel that follow
    // it.
    plate.applyTransform (rotation);
    drawSoftShadow (g, plate, Colours::black.withAlpha (0.5f), 3.0f, {0.8f, 1.6f});

    auto paper = brushedSurface (width, height, Colour (0xFFE9E2CF), 0.012f, 0.02f, seed);
    fillWithImage (g, plate, paper, 0.0f, 0.0f);
    {
        // The saved state ends the clip to the plate before the bevel is stroked.
        Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (plate);
        // The gradient covers the whole image but shows only inside the clip: lighter at the top
        // left, brownish at the bottom right.
        g.setGradientFill (ColourGradient (Colours::white.withAlpha (0.25f), tape.getTopLeft(), Colour (0xFF5A4A2A).withAlpha (0.2f), tape.getBottomRight(), false));
        g.fillRect (image.getBounds());
    }
    // The paper's edge catches the light along the top and falls into shade along the bottom.
    strokeBevel (g, plate, tape, 1.2f, Colours::white.withAlpha (0.7f), Colour (0xFF5B4E36).withAlpha (0.7f));
    return image;
}

Image padlock (bool isOpen)
{
    Image image (Image::ARGB, 64, 64, true);
    Graphics g (image);
    const Rectangle<float> body (12.0f, 28.0f, 40.0f, 30.0f);
    // Shackle: a polished arc standing on the body (lifted and swung open when unlocked).
    Path shackle;
    // Opening lifts the shackle 8 px, but the left leg starts only 4 px higher, at y 26. With the
    // 3.25 px rounded cap it still reaches the body top at y 28, while the right leg's end at y 22
    // leaves a gap of about 2.75 px. Closed, both legs end at y 30, inside the body.
    const float lift = isOpen ? 8.0f : 0.0f;
    const float left = 19.0f, right = 45.0f;
    shackle.startNewSubPath (left, 30.0f - (isOpen ? 4.0f : 0.0f));
    shackle.lineTo (left, 20.0f - lift);
    shackle.cubicTo (left, 5.0f - lift, right, 5.0f - lift, right, 20.0f - lift);
    shackle.lineTo (right, 30.0f - lift);
    const PathStrokeType shackleStroke (6.5f, PathStrokeType::curved, PathStrokeType::rounded);
    Path shackleOutline;
    // The shackle is turned into a filled outline so it takes a gradient and joins the body in one
    // path for the shadow.
    shackleStroke.createStrokedPath (shackleOutline, shackle);
    Path bodyPath;
    bodyPath.addRoundedRectangle (body, 6.0f);
    Path all (shackleOutline);
    all.addPath (bodyPath);
    drawSoftShadow (g, all, Colours::black.withAlpha (0.7f), 4.0f, {1.0f, 2.0f});

    g.setGradientFill (ColourGradient (Colour (0xFFF2F2F0), {16.0f, 6.0f}, Colour (0xFF7A7C80), {48.0f, 30.0f}, false));
    g.fillPath (shackleOutline);
    g.setColour (Colours::black.withAlpha (0.55f));
    g.strokePath (shackleOutline, PathStrokeType (1.0f));

    // The third stop at 0.45 keeps a bright gold band between the pale top left and the dark
    // bottom right.
    ColourGradient gold (Colour (0xFFFFE9A8), body.getTopLeft(), Colour (0xFF9A6A12), body.getBottomRight(), false);
    gold.addColour (0.45, Colour (0xFFE9B949));
    g.setGradientFill (gold);
    g.fillPath (bodyPath);
    g.setGradientFill (ColourGradient (Colours::white.withAlpha (0.5f), body.getTopLeft(), Colours::transparentWhite, body.getCentre(), false));
    g.fillRoundedRectangle (body.reduced (2.5f).withHeight (10.0f), 4.0f);
    g.setColour (Colour (0xFF5A3A06));
    g.strokePath (bodyPath, PathStrokeType (1.4f));

    Path keyhole;
    keyhole.addEllipse (28.5f, 36.0f, 7.0f, 7.0f);
    keyhole.addTriangle (32.0f, 39.0f, 29.0f, 51.0f, 35.0f, 51.0f);
    g.setColour (Colours::white.withAlpha (0.45f));
    // A light copy shifted 0.6 px right and 1 px down goes first, and the dark keyhole covers all
    // of it but a light lower-right edge.
    g.fillPath (keyhole, AffineTransform::translation (0.6f, 1.0f));
    g.setColour (Colour (0xFF3A2404));
    g.fillPath (keyhole);
    return image;
}

Image topBarGlyph (Glyph glyph, int width, int height, bool isOn)
{
    Image image (Image::ARGB, width, height, true);
    Graphics g (image);
    const auto c = Point<float> ((float) width * 0.5f, (float) height * 0.5f);
    // The shapes use fixed pixel offsets about the centre; s scales only the stroke width and the
    // highlight gradient. At s = 40 the width is max (2.2, 3.0) = 3.0.
    const float s = (float) jmin (width, height); // glyph scale
    Path fill, stroke;
    float strokeWidth = jmax (2.2f, s * 0.075f);
    switch (glyph)
    {
        case Glyph::previous:
        case Glyph::next:
        {
            // dir flips the chevron: previous has its point 3.5 px above the centre, next 3.5 px
            // below.
            const float dir = glyph == Glyph::previous ? -1.0f : 1.0f;
            stroke.startNewSubPath (c.x - 7.5f, c.y - dir * 3.5f);
            stroke.lineTo (c.x, c.y + dir * 3.5f);
            stroke.lineTo (c.x + 7.5f, c.y - dir * 3.5f);
            strokeWidth = 3.0f;
            break;
        }
        case Glyph::save:
        {
            // Even-odd winding makes the cut rectangles and the corner triangle holes in the disk.
            // The shutter hole lies inside the upper cut, so it is covered three times and shows
            // filled, a bar in that window.
            fill.setUsingNonZeroWinding (false);
            const Rectangle<float> disk (c.x - 13.0f, c.y - 13.0f, 26.0f, 26.0f);
            // The flags round every corner but the top right, which the triangle then cuts square.
            fill.addRoundedRectangle (disk.getX(), disk.getY(), disk.getWidth(), disk.getHeight(), 3.0f, 3.0f, true, false, true, true);
            Path cut;
            cut.addRectangle (disk.getX() + 6.0f, disk.getY() + 2.5f, 12.0f, 7.5f);
            cut.addRoundedRectangle (disk.getX() + 4.5f, disk.getY() + 14.0f, 17.0f, 9.5f, 1.5f);
            Path corner;
            // The triangle reaches 0.1 px past the disk's edges, so no sliver of the corner
            // remains.
            corner.addTriangle (disk.getRight() - 6.0f, disk.getY() - 0.1f, disk.getRight() + 0.1f, disk.getY() - 0.1f, disk.getRight() + 0.1f, disk.getY() + 6.0f);
            fill.addPath (cut);
            fill.addPath (corner);
            fill.setUsingNonZeroWinding (false);
            Path shutterHole;
            shutterHole.addRectangle (disk.getX() + 13.5f, disk.getY() + 3.5f, 3.0f, 5.5f);
            fill.addPath (shutterHole);
            break;
        }
        case Glyph::remove:
        {
            // The lid and handle bars sit above the bin (y -15.5 to -8.5, the bin starting at
            // -6.5), so they do not overlap it.
            fill.setUsingNonZeroWinding (false);
            fill.addRoundedRectangle (c.x - 12.0f, c.y - 12.0f, 24.0f, 3.5f, 1.2f);
            fill.addRoundedRectangle (c.x - 4.5f, c.y - 15.5f, 9.0f, 3.5f, 1.5f);
            Path bin;
            bin.startNewSubPath (c.x - 10.0f, c.y - 6.5f);
            bin.lineTo (c.x + 10.0f, c.y - 6.5f);
            bin.lineTo (c.x + 8.3f, c.y + 14.0f);
            bin.lineTo (c.x - 8.3f, c.y + 14.0f);
            bin.closeSubPath();
            // Corners are rounded before the slots are added, so only the outer outline is changed
            // by this.
            bin = bin.createPathWithRoundedCorners (2.0f);
            for (int i = -1; i <= 1; ++i)
                bin.addRoundedRectangle (c.x + (float) i * 5.2f - 1.1f, c.y - 3.0f, 2.2f, 14.0f, 1.1f);
            // Even-odd winding makes the three slots, at x -5.2, 0 and 5.2, holes in the body.
            bin.setUsingNonZeroWinding (false);
            fill.addPath (bin);
            break;
        }
        case Glyph::dice:
        {
            fill.setUsingNonZeroWinding (false);
            Path die;
            die.addRoundedRectangle (c.x - 12.0f, c.y - 12.0f, 24.0f, 24.0f, 5.0f);
            const float d = 6.5f;
            const Point<float> pips[] = {{-d, -d}, {d, -d}, {0, 0}, {-d, d}, {d, d}};
            for (auto p : pips)
                die.addEllipse (c.x + p.x - 2.4f, c.y + p.y - 2.4f, 4.8f, 4.8f);
            // Pips 6.5 px off the centre become holes; the turn of 0.26 radians comes after they
            // are added, so they turn with the face.
            die.setUsingNonZeroWinding (false);
            die.applyTransform (AffineTransform::rotation (-0.26f, c.x, c.y));
            fill.addPath (die);
            break;
        }
        case Glyph::bell:
        {
            Path bell;
            bell.startNewSubPath (c.x, c.y - 12.0f);
            bell.cubicTo (c.x + 8.5f, c.y - 12.0f, c.x + 8.5f, c.y - 4.0f, c.x + 9.0f, c.y + 2.0f);
            bell.cubicTo (c.x + 9.5f, c.y + 6.0f, c.x + 12.0f, c.y + 7.0f, c.x + 12.0f, c.y + 9.0f);
            bell.lineTo (c.x - 12.0f, c.y + 9.0f);
            bell.cubicTo (c.x - 12.0f, c.y + 7.0f, c.x - 9.5f, c.y + 6.0f, c.x - 9.0f, c.y + 2.0f);
            bell.cubicTo (c.x - 8.5f, c.y - 4.0f, c.x - 8.5f, c.y - 12.0f, c.x, c.y - 12.0f);
            bell.closeSubPath();
            // The clapper hangs below the rim at y 9, and the knob sits on the crown at y -12.
            bell.addEllipse (c.x - 3.5f, c.y + 10.0f, 7.0f, 5.0f);
            bell.addEllipse (c.x - 2.0f, c.y - 15.5f, 4.0f, 4.0f);
            fill.addPath (bell);
            break;
        }
        case Glyph::more:
            for (int i = -1; i <= 1; ++i)
                fill.addEllipse (c.x + (float) i * 9.0f - 3.0f, c.y - 3.0f, 6.0f, 6.0f);
            break;
        case Glyph::power:
        {
            // The arc's angles count clockwise from twelve o'clock, so 0.72 to 2π - 0.72 leaves a
            // 1.44 radian gap at the top. The stem runs down through it to y - 1, inside the arc's
            // centre at y + 1.
            stroke.addCentredArc (c.x, c.y + 1.0f, 10.5f, 10.5f, 0.0f, 0.72f, MathConstants<float>::twoPi - 0.72f, true);
            stroke.startNewSubPath (c.x, c.y - 12.5f);
            stroke.lineTo (c.x, c.y - 1.0f);
            strokeWidth = 3.2f;
            break;
        }
    }
    // Filled and stroked parts are merged into one path, so a single shadow, glow and gradient
    // cover the glyph.
    Path shape (fill);
    if (!stroke.isEmpty())
    {
        Path outline;
        PathStrokeType (strokeWidth, PathStrokeType::curved, PathStrokeType::rounded).createStrokedPath (outline, stroke);
        shape.addPath (outline);
    }

    // Only power and bell light up amber when on; other glyphs turn white with a faint white glow,
    // and off glyphs are grey with no glow.
    const bool lamp = isOn && (glyph == Glyph::power || glyph == Glyph::bell);
    const auto colour = lamp ? Colour (0xFFFFB84D) : isOn ? Colour (0xFFFFFFFF)
                                                          : Colour (0xFFB9BBBD);
    // Embossed on the dark bar: a dark shadow below, the glyph, a light top edge.
    drawSoftShadow (g, shape, Colours::black.withAlpha (0.85f), 2.0f, {0.5f, 1.2f});
    if (lamp)
        drawGlow (g, shape, amber.withAlpha (0.8f), 5.0f);
    else if (isOn)
        drawGlow (g, shape, Colours::white.withAlpha (0.35f), 4.0f);
    // The gradient runs from the colour above left of the centre to a darker shade below right; at
    // s = 40 from (-12, -16) to (12, 16) about it.
    g.setGradientFill (ColourGradient (colour, c.translated (-s * 0.3f, -s * 0.4f), colour.darker (lamp ? 0.25f : 0.35f), c.translated (s * 0.3f, s * 0.4f), false));
    g.fillPath (shape);
    return image;
}
} // namespace assets
