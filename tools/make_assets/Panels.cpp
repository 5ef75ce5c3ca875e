/*
 * Paints the two full-size panel backgrounds, the FRONT view and the CIRCUIT view, into 960 by
 * 1190 ARGB images. Positions come from the layout namespace in design units and pass through px
 * before drawing. Every texture and random choice uses a fixed seed, so each run produces the same
 * images. Each view first covers the image with a brushed texture, then paints its own detail, and
 * paints the top bar last so the bar and its shadow lie over everything else. The circuit view
 * draws through Board, which records the areas claimed by parts, widgets and text, so the random
 * parts scattered at the end land only in the gaps that earlier placements left.
 */
#include "Artwork.h"
#include "PanelLayout.h"

#include <cmath>
#include <vector>

namespace assets
{
using namespace juce;
namespace L = layout;

namespace
{
// Twice the 480 by 595 design size, matching unit.
constexpr int panelPixelsWide = 960, panelPixelsHigh = 1190;

// Design units to pixels.
Rectangle<float> px (Rectangle<float> r)
{
    // Multiplies position and size by unit; for example, the 104-unit dial well radius becomes 208
    // pixels.
    return r * unit;
}
Point<float> px (Point<float> p)
{
    return p * unit;
}
float px (float v)
{
    return v * unit;
}

// The window behind the lit or unlit FRONT and CIRCUIT labels, the same on both views.
const Rectangle<float> viewLegendArea (194.0f, 504.0f, 94.0f, 13.5f);
const Colour legendPaint (0xFF6F7173);

/** The dark strip under the logo, the product name and the two control groups. */
void paintTopBar (Graphics& g)
{
    // In pixels the bar is 960 by 92, starting at the image's top-left corner.
    const auto bar = px (Rectangle<float> (0, 0, L::panelWidth, L::topBarHeight));
    // The shadow is drawn before the texture, so the opaque texture hides it inside the bar and
    // only the part pushed 5 pixels down shows on the panel below.
    drawSoftShadow (g, rounded (bar, 0.0f), Colours::black.withAlpha (0.55f), 10.0f, {0.0f, 5.0f});
    // The texture has the bar's own size and is placed at the origin, where the bar begins.
    auto texture = brushedSurface ((int) bar.getWidth(), (int) bar.getHeight(), Colour (0xFF202121), 0.05f, 0.03f, 901);
    g.drawImageAt (texture, 0, 0);
    // A vertical wash from faint white at the top to darker at the bottom rounds the bar.
    g.setGradientFill (ColourGradient (Colours::white.withAlpha (0.05f), 0.0f, 0.0f, Colours::black.withAlpha (0.18f), 0.0f, bar.getBottom(), false));
    g.fillRect (bar);
    // Edge lines: a highlight along the top, a dark 2-pixel line along the bottom, and a faint
    // highlight 4 pixels above the bottom.
    g.setColour (Colours::white.withAlpha (0.09f));
    g.fillRect (bar.withHeight (1.5f));
    g.setColour (Colours::black.withAlpha (0.9f));
    g.fillRect (bar.withTop (bar.getBottom() - 2.0f));
    g.setColour (Colours::white.withAlpha (0.06f));
    g.fillRect (bar.withTop (bar.getBottom() - 4.0f).withHeight (1.5f));
}

/** Raised edge around a whole panel surface. */
void paintPanelEdge (Graphics& g, Rectangle<float> r)
{
    // The stroke sits 1.5 pixels inside r, so its 3-pixel width stays on the panel. Light at the
    // top left and dark at the bottom right reads as a raised edge.
    strokeBevel (g, rounded (r.reduced (1.5f), 3.0f), r, 3.0f, Colours::white.withAlpha (0.55f), Colours::black.withAlpha (0.45f));
}

/** A recessed window of darker paint behind a lit-or-unlit legend. */
void paintLegendWindow (Graphics& g, Rectangle<float> unitsArea, Colour paint)
{
    const auto r = px (unitsArea);
    const auto window = rounded (r, px (3.5f));
    g.setColour (paint);
    g.fillPath (window);
    // Offset down and right, so the upper-left rim seems to cast onto the window floor.
    drawInnerShadow (g, window, Colours::black.withAlpha (0.6f), px (2.0f), {px (0.3f), px (0.9f)});
    // The bevel colours are the reverse of a raised edge: dark on the lit top left and light on
    // the bottom right. Stroked 1.2 pixels outside the window, the rim therefore reads as sunken.
    strokeBevel (g, rounded (r.expanded (1.2f), px (3.5f) + 1.2f), r, 1.6f, Colours::black.withAlpha (0.35f), Colours::white.withAlpha (0.6f));
}

/** A grille of round holes punched through the panel over a vent, on a hexagonal pitch. */
void paintGrille (Graphics& g, Rectangle<float> unitsArea)
{
    // Pitch and radius are in design units. Rows are pitch * 0.866 apart and odd rows shift by
    // half a pitch, giving hexagonal packing.
    const float pitch = 6.4f, radius = 1.75f;
    Path holes;
    int row = 0;
    // Holes start one radius inside the area and stop where a whole hole no longer fits. For the
    // 44 by 164 unit grilles, rows run from 299.75 in steps of about 5.54, giving 29 rows: 7 holes
    // on even rows and 6 on the shifted odd rows.
    for (float y = unitsArea.getY() + radius; y <= unitsArea.getBottom() - radius; y += pitch * 0.866f, ++row)
        for (float x = unitsArea.getX() + radius + (row % 2 == 0 ? 0.0f : pitch * 0.5f); x <= unitsArea.getRight() - radius; x += pitch)
            holes.addEllipse (px (x - radius), px (y - radius), px (2.0f * radius), px (2.0f * radius));
    // Through the holes: the dark inside of the unit, lit a little where the light falls in.
    g.setGradientFill (ColourGradient (Colour (0xFF2C2D2F), px (unitsArea.getTopLeft()), Colour (0xFF0E0F10), px (unitsArea.getBottomRight()), false));
    // The holes show the dark interior, a little less dark towards the top left.
    g.fillPath (holes);
    // After the inner shadow, a light ring shifted down and right goes under a dark stroke on the
    // true outline. The lower rim of each hole catches light and the upper rim stays dark.
    drawInnerShadow (g, holes, Colours::black, px (1.0f), {px (0.3f), px (0.8f)});
    g.setColour (Colours::white.withAlpha (0.55f));
    g.strokePath (holes, PathStrokeType (1.2f), AffineTransform::translation (0.6f, 1.0f));
    g.setColour (Colours::black.withAlpha (0.35f));
    g.strokePath (holes, PathStrokeType (0.8f));
}

void printTick (Graphics& g, Point<float> centre, float innerUnits, float outerUnits, float angle, float widthUnits, Colour colour)
{
    Path tick;
    // Centre, radii and width are in design units. The tick runs outward along angle from the
    // inner to the outer radius and has rounded ends.
    tick.startNewSubPath (polar (px (centre), px (innerUnits), angle));
    tick.lineTo (polar (px (centre), px (outerUnits), angle));
    g.setColour (colour);
    g.strokePath (tick, PathStrokeType (px (widthUnits), PathStrokeType::curved, PathStrokeType::rounded));
}

/** The printed scale around a small knob: eleven ticks over the knob's sweep, end dots. */
void printSmallKnobScale (Graphics& g, Point<float> centre)
{
    const Colour ink (0xFF26282A);
    // Eleven ticks. The first, middle and last are majors, which start a unit further in and are
    // drawn thicker.
    for (int i = 0; i <= 10; ++i)
    {
        const float angle = sweepAngle (i, 11);
        const bool major = i == 0 || i == 5 || i == 10;
        printTick (g, centre, major ? 28.5f : 29.5f, 33.0f, angle, major ? 1.3f : 0.9f, ink);
    }
    Path arc;
    // The tick angles go through polar, which measures from the positive x axis, while
    // addCentredArc measures clockwise from twelve o'clock. Adding halfPi to both ends lines the
    // arc up with the ticks, at radius 35, 2 units beyond the tick tips.
    arc.addCentredArc (px (centre.x), px (centre.y), px (35.0f), px (35.0f), 0.0f, sweepAngle (0, 2) + MathConstants<float>::halfPi, sweepAngle (1, 2) + MathConstants<float>::halfPi, true);
    g.setColour (ink.withAlpha (0.55f));
    g.strokePath (arc, PathStrokeType (px (0.6f)));
}

void paintFrontDial (Graphics& g)
{
    const auto c = L::bigKnobCentre;
    // The machined well the knob sits in.
    const auto well = circle (px (c), px (104.0f));
    const float wellRadius = px (104.0f);
    // The well is 104 units in radius. Its spun texture is 2 pixels larger than the diameter and
    // placed 1 pixel outside the bounds, as with the screws.
    fillWithImage (g, well, spunMetal ((int) (wellRadius * 2.0f) + 2, Colour (0xFFB8B6B0), 0.1f, 505), px (c.x) - wellRadius - 1.0f, px (c.y) - wellRadius - 1.0f);
    drawInnerShadow (g, well, Colours::black.withAlpha (0.45f), px (5.0f), {px (1.2f), px (2.2f)});
    // Dark at the top left and light at the bottom right, stroked 1.5 pixels outside the well, so
    // the rim reads as cut into the panel.
    strokeBevel (g, circle (px (c), px (104.0f) + 1.5f), px (Rectangle<float> (c.x - 104, c.y - 104, 208, 208)), 2.4f, Colours::black.withAlpha (0.4f), Colours::white.withAlpha (0.85f));
    // One tick per choice, where the pointer stops, and a dot between each pair.
    const Colour ink (0xFF222426);
    for (int k = 0; k < 11; ++k)
    {
        const float angle = selectorAngle (k, 11);
        printTick (g, c, 108.0f, 117.5f, angle, 1.6f, ink);
        // Each dot sits pi / 11 past its tick, at radius 111.
        const float half = angle + MathConstants<float>::pi / 11.0f;
        g.setColour (ink.withAlpha (0.6f));
        g.fillPath (circle (polar (px (c), px (111.0f), half), px (0.9f)));
    }
    for (auto label : L::bandLabels)
        paintLegendWindow (g, label.reduced (1.0f, 2.5f), legendPaint);
}

// ------------------------------------------------------------------------------------------------
// Circuit board parts. All positions are design units.

struct Board
{
    // Board holds references, so the Graphics and Typefaces passed in must outlive it.
    Board (Graphics& graphics, const Typefaces& typefaces)
        : g (graphics), faces (typefaces) {}

    Graphics& g;
    const Typefaces& faces;

    const Colour silk{0xFFE9ECE4};
    const Colour copper{0xFF4F9A66};
    const Colour tin{0xFFC9CCC8};

    std::vector<Rectangle<float>> taken;     // parts and panel widgets: the scattered parts keep clear of them
    std::vector<Rectangle<float>> textAreas; // where the editor prints: no copper under the letters

    // True when r touches none of the areas; an empty list always gives true.
    static bool isClear (Rectangle<float> r, const std::vector<Rectangle<float>>& areas)
    {
        for (const auto& t : areas)
            if (t.intersects (r))
                return false;
        return true;
    }

    /** A surface-mount resistor or capacitor with its tinned ends. */
    void smdPart (Rectangle<float> r, bool isResistor)
    {
        const auto body = px (r);
        // Which axis is longer decides where the tinned ends lie.
        const bool wide = r.getWidth() > r.getHeight();
        g.setColour (tin.darker (0.15f));
        // The tin reaches 0.8 units past the body along its length and 0.3 units across it, so it
        // shows at both ends.
        g.fillRect (wide ? body.expanded (px (0.8f), px (0.3f)) : body.expanded (px (0.3f), px (0.8f)));
        drawSoftShadow (g, rounded (body, 1.0f), Colours::black.withAlpha (0.5f), 2.0f, {0.6f, 1.0f});
        g.setGradientFill (ColourGradient (Colours::white, body.getTopLeft(), tin.darker (0.5f), body.getBottomRight(), false));
        g.fillRect (body);
        // Each end cap is 22% of the body's length. For a 4.6-unit part that is about 1.0 unit,
        // which leaves the middle 2.6 units coloured.
        const float end = (wide ? r.getWidth() : r.getHeight()) * 0.22f;
        const auto middle = wide ? body.reduced (px (end), 0.0f) : body.reduced (0.0f, px (end));
        // Resistors get a dark middle and capacitors a tan one.
        g.setColour (isResistor ? Colour (0xFF18191A) : Colour (0xFFA07C50));
        g.fillRect (middle);
        g.setColour (Colours::white.withAlpha (0.14f));
        g.fillRect (middle.withHeight (1.0f));
    }

    /** Scatters small parts over the free board, each tied to a via by a short trace. */
    void scatterParts (Rectangle<float> area, int count, uint32 seed)
    {
        Random random ((int64) seed);
        // Tries are capped at 60 per wanted part, so a crowded board stops with fewer parts
        // instead of looping without end.
        for (int placed = 0, tries = 0; placed < count && tries < count * 60; ++tries)
        {
            const bool wide = random.nextBool();
            // The part's top-left corner is drawn uniformly from area; wide parts are 4.6 by 2.6
            // units and tall ones 2.6 by 4.6.
            const Rectangle<float> r (area.getX() + random.nextFloat() * area.getWidth(), area.getY() + random.nextFloat() * area.getHeight(), wide ? 4.6f : 2.6f, wide ? 2.6f : 4.6f);
            const auto footprint = r.expanded (4.0f);
            // The footprint, 4 units larger all round, is rejected if any of it lies outside area,
            // touches a claimed area or touches text.
            if (!area.contains (footprint) || !isClear (footprint, taken) || !isClear (footprint, textAreas))
                continue;
            // Claimed at once, so later candidates keep clear of this part.
            taken.push_back (footprint);
            const auto from = wide ? Point<float> (r.getRight(), r.getCentreY()) : Point<float> (r.getCentreX(), r.getBottom());
            // The trace leaves the middle of a wide part's right end or a tall part's bottom end
            // and runs 5 units along and 5 units to either side.
            const auto to = from + (wide ? Point<float> (5.0f, random.nextBool() ? 5.0f : -5.0f) : Point<float> (random.nextBool() ? 5.0f : -5.0f, 5.0f));
            // Trace and via go down before the part, so its body covers the start of the trace.
            trace ({from, to}, 0.9f);
            via (to);
            // About 60% become resistors.
            smdPart (r, random.nextFloat() < 0.6f);
            ++placed;
        }
    }

    /** A trace wandering in 45 degree steps from start, ending in a via; it keeps off the text. */
    void wanderingTrace (Point<float> start, Rectangle<float> area, Random& random, float widthUnits)
    {
        std::vector<Point<float>> points{start};
        // Directions 0 to 7 are 45-degree steps from the positive x axis; with y down, direction 2
        // points down the board.
        int direction = random.nextInt (8);
        for (int step = 0; step < 6; ++step)
        {
            // The first leg keeps the starting direction. Later legs turn with probability 0.6, by
            // +45 or -45 degrees, since adding 7 modulo 8 steps back by one.
            if (step > 0 && random.nextFloat() < 0.6f)
                direction = (direction + (random.nextBool() ? 1 : 7)) % 8;
            const float angle = (float) direction * MathConstants<float>::pi * 0.25f;
            // Each leg is 10 to 40 units long.
            const float length = 10.0f + random.nextFloat() * 30.0f;
            const auto next = points.back() + Point<float> (std::cos (angle), std::sin (angle)) * length;
            const auto swept = Rectangle<float> (points.back(), next).expanded (2.0f);
            // The walk ends at the first leg whose end leaves area or whose swept box, grown by 2
            // units, touches a text area.
            if (!area.contains (next) || !isClear (swept, textAreas))
                break;
            points.push_back (next);
        }
        // A walk whose first leg already failed draws nothing.
        if (points.size() < 2)
            return;
        // Only textAreas is checked, not taken, so these traces can run where parts later stand;
        // parts drawn afterwards cover them.
        trace (points, widthUnits);
        via (points.front());
        via (points.back());
    }

    void silkText (const String& text, Point<float> at, float heightUnits = 6.5f, Justification j = Justification::centred)
    {
        const auto font = makeFont (faces.bold, px (heightUnits), 1.0f);
        // Bold face at the given height, in a box 60 units wide and 1.4 heights tall, centred on
        // at.
        const auto box = Rectangle<float> (px (60.0f), px (heightUnits * 1.4f)).withCentre (px (at));
        drawText (g, text, box, font, silk.withAlpha (0.92f), j);
    }

    void silkOutline (const Path& unitsPath, float widthUnits = 0.8f)
    {
        g.setColour (silk.withAlpha (0.85f));
        // The path is in design units and the transform scales it to pixels, while the stroke
        // width is passed already in pixels.
        g.strokePath (unitsPath, PathStrokeType (px (widthUnits)), AffineTransform::scale (unit));
    }

    void silkBlock (Rectangle<float> r)
    {
        // A light filled block with a faint outline, for the editor's dark captions to sit on.
        const auto block = rounded (px (r), px (1.5f));
        g.setColour (Colour (0xFFE4E7DF));
        g.fillPath (block);
        g.setColour (Colours::black.withAlpha (0.1f));
        g.strokePath (block, PathStrokeType (1.0f));
    }

    void pad (Point<float> p, float r = 1.6f)
    {
        const auto c = px (p);
        // Three layers: a darker tin disc, a dome lit from the top left and 1 pixel smaller, and a
        // grey hole at 45% of the radius, nudged slightly down and right.
        g.setColour (tin.darker (0.25f));
        g.fillPath (circle (c, px (r)));
        g.setGradientFill (ColourGradient (Colours::white, c.translated (-px (r), -px (r)), tin.darker (0.4f), c.translated (px (r), px (r)), false));
        g.fillPath (circle (c, px (r) - 1.0f));
        g.setColour (Colour (0xFF8C8E8A));
        g.fillPath (circle (c.translated (0.4f, 0.6f), px (r * 0.45f)));
    }

    void via (Point<float> p)
    {
        const auto c = px (p);
        // A copper ring of 1.3 units around a dark drill hole of 0.6 units.
        g.setColour (copper.brighter (0.2f));
        g.fillPath (circle (c, px (1.3f)));
        g.setColour (Colour (0xFF0E1F14));
        g.fillPath (circle (c, px (0.6f)));
    }

    /** A copper trace under the solder mask: a lighter line with a faint shadow edge. */
    void trace (const std::vector<Point<float>>& points, float widthUnits = 1.3f)
    {
        // points must not be empty; the first point starts the path and each later one adds a
        // straight segment.
        Path p;
        p.startNewSubPath (px (points.front()));
        for (size_t i = 1; i < points.size(); ++i)
            p.lineTo (px (points[i]));
        // One path, three strokes: a faint shadow shifted down and right, the copper line, and a
        // thin highlight shifted up and left, matching the top-left light.
        g.setColour (Colours::black.withAlpha (0.18f));
        g.strokePath (p, PathStrokeType (px (widthUnits), PathStrokeType::mitered, PathStrokeType::rounded), AffineTransform::translation (0.8f, 1.2f));
        g.setColour (copper);
        g.strokePath (p, PathStrokeType (px (widthUnits), PathStrokeType::mitered, PathStrokeType::rounded));
        g.setColour (Colours::white.withAlpha (0.08f));
        g.strokePath (p, PathStrokeType (px (widthUnits) * 0.35f, PathStrokeType::mitered, PathStrokeType::rounded), AffineTransform::translation (-0.6f, -0.8f));
    }

    /** Route from a to b: a diagonal leg, then a straight one (the 45 degree routing of a board). */
    void route (Point<float> a, Point<float> b, float widthUnits = 1.3f, bool diagonalFirst = true)
    {
        const auto d = b - a;
        // The diagonal leg covers the shorter of the two distances on both axes and the straight
        // leg covers the rest. From (0, 0) to (10, 4) the step is (4, 4): diagonal first turns at
        // (4, 4), otherwise the route turns at (6, 0).
        const float diagonal = jmin (std::abs (d.x), std::abs (d.y));
        const Point<float> diagonalStep (d.x < 0 ? -diagonal : diagonal, d.y < 0 ? -diagonal : diagonal);
        const auto corner = diagonalFirst ? a + diagonalStep : b - diagonalStep;
        trace ({a, corner, b}, widthUnits);
    }

    void resistor (Point<float> centre, float angle, uint32 seed, const String& name = {})
    {
        // Claims a 22 by 22 unit square around the centre.
        taken.push_back (Rectangle<float> (centre, centre).expanded (11.0f, 11.0f));
        // Seeded per part, so the body type and band colours stay the same between runs.
        Random random ((int64) seed);
        const float half = 9.5f;
        const auto a = polar (centre, half, angle), b = polar (centre, -half, angle);
        pad (a);
        pad (b);
        // Maps the part's local units, which lie along the x axis, by rotating, moving to centre
        // and then scaling the result to pixels.
        const auto t = AffineTransform::rotation (angle).translated (centre).scaled (unit);
        Path leads;
        leads.startNewSubPath (-half, 0);
        leads.lineTo (half, 0);
        g.setColour (Colour (0xFFB8BBB6));
        g.strokePath (leads, PathStrokeType (0.7f), t);
        Path body;
        body.addRoundedRectangle (-6.0f, -2.3f, 12.0f, 4.6f, 2.0f);
        // The body is transformed to pixels once and reused for the shadow, the fill, the band
        // clipping and the shading.
        Path bodyPx (body);
        bodyPx.applyTransform (t);
        drawSoftShadow (g, bodyPx, Colours::black.withAlpha (0.55f), 3.0f, {1.0f, 2.0f});
        const bool metalFilm = random.nextBool();
        const Colour bodyColour = metalFilm ? Colour (0xFF5C8FC4) : Colour (0xFFD9C29A);
        g.setColour (bodyColour);
        g.fillPath (bodyPx);
        static const Colour bands[] = {Colour (0xFF1A1A1A), Colour (0xFF7A4A22), Colour (0xFFC8312A), Colour (0xFFE07B1F), Colour (0xFFE8D33A), Colour (0xFF3A8F3A), Colour (0xFF3050B0), Colour (0xFF8A4FB0), Colour (0xFF8E8E8E), Colour (0xFFF2F2F2)};
        // The first three bands are 2 units apart and take random colours from the table; the
        // fourth, fixed in colour, stands 3.4 units beyond the third.
        const float bandX[] = {-3.8f, -1.8f, 0.2f, 3.6f};
        for (int i = 0; i < 4; ++i)
        {
            Path band;
            band.addRectangle (bandX[i], -2.3f, 1.1f, 4.6f);
            band.applyTransform (t);
            // Each band is clipped to the rounded body, so bands near the ends follow its curve;
            // the saved state drops the clip after each band.
            Graphics::ScopedSaveState state (g);
            g.reduceClipRegion (bodyPx);
            g.setColour (i == 3 ? Colour (0xFFC9A646) : bands[random.nextInt (10)]);
            g.fillPath (band);
        }
        // Round body: light along its upper side, shade along the lower one.
        const auto up = polar ({}, 2.3f, angle - MathConstants<float>::halfPi);
        // Of the two perpendiculars, picks the one pointing more towards the top left, where x + y
        // is negative. For angle 0, up is (0, -2.3), so the highlight sits on the upper side.
        const auto lit = up.x + up.y < 0 ? up : -up;
        g.setGradientFill (ColourGradient (Colours::white.withAlpha (0.45f), px (centre + lit * 0.8f), Colours::black.withAlpha (0.35f), px (centre - lit), false));
        g.fillPath (bodyPx);
        // The name sits 6 units from the centre, a quarter turn clockwise from angle; for angle 0
        // that is 6 units below.
        if (name.isNotEmpty())
            silkText (name, polar (centre, 6.0f, angle + MathConstants<float>::halfPi), 5.0f);
    }

    void ceramicCap (Point<float> centre, float angle, const String& name = {})
    {
        // Claims 12 by 20 units; the extra height covers the label 6.5 units below.
        taken.push_back (Rectangle<float> (centre, centre).expanded (6.0f, 10.0f));
        const auto a = polar (centre, 3.5f, angle), b = polar (centre, -3.5f, angle);
        pad (a, 1.4f);
        pad (b, 1.4f);
        Path disc;
        disc.addEllipse (-4.5f, -2.6f, 9.0f, 5.2f);
        // The disc is built in local units along the x axis, then rotated, placed and scaled as
        // for the resistor.
        disc.applyTransform (AffineTransform::rotation (angle).translated (centre).scaled (unit));
        drawSoftShadow (g, disc, Colours::black.withAlpha (0.5f), 3.0f, {1.0f, 2.0f});
        const auto c = px (centre);
        // The gradient offsets are fixed pixel amounts, so the shading does not turn with the
        // part.
        g.setGradientFill (ColourGradient (Colour (0xFFF2B35A), c.translated (-6.0f, -5.0f), Colour (0xFFAA5A14), c.translated (6.0f, 5.0f), false));
        g.fillPath (disc);
        g.setColour (Colours::black.withAlpha (0.3f));
        g.strokePath (disc, PathStrokeType (0.8f));
        if (name.isNotEmpty())
            silkText (name, centre.translated (0.0f, 6.5f), 5.0f);
    }

    void filmCap (Rectangle<float> r, Colour colour, const String& name = {})
    {
        // The claim is taller than the part so that it also covers a label below it.
        taken.push_back (r.expanded (3.0f, 7.0f));
        const bool wide = r.getWidth() > r.getHeight();
        // Pads sit 2.5 units in from each end along the longer side.
        pad (wide ? Point<float> (r.getX() + 2.5f, r.getCentreY()) : Point<float> (r.getCentreX(), r.getY() + 2.5f), 1.4f);
        pad (wide ? Point<float> (r.getRight() - 2.5f, r.getCentreY()) : Point<float> (r.getCentreX(), r.getBottom() - 2.5f), 1.4f);
        const auto box = rounded (px (r), px (1.0f));
        drawSoftShadow (g, box, Colours::black.withAlpha (0.55f), 4.0f, {1.5f, 2.5f});
        g.setGradientFill (ColourGradient (colour.brighter (0.35f), px (r.getTopLeft()), colour.darker (0.35f), px (r.getBottomRight()), false));
        g.fillPath (box);
        g.setColour (Colours::white.withAlpha (0.3f));
        // A 1.5-pixel highlight line near the top of the box.
        g.fillRect (px (r).reduced (2.0f).withHeight (1.5f));
        g.setColour (Colours::black.withAlpha (0.45f));
        g.strokePath (box, PathStrokeType (1.0f));
        // Wide caps get their label under the body and tall ones to its right.
        if (name.isNotEmpty())
            silkText (name, wide ? Point<float> (r.getCentreX(), r.getBottom() + 4.5f) : Point<float> (r.getRight() + 6.0f, r.getCentreY()), 5.0f);
    }

    /** Electrolytic capacitor seen from above: sleeve, polarity stripe, scored aluminium top. */
    void electrolytic (Point<float> centre, float r, Colour sleeve, const String& name = {})
    {
        // The claim is taller than the can so that it also covers the label r + 5.5 units below
        // the centre.
        taken.push_back (Rectangle<float> (centre, centre).expanded (r + 3.0f, r + 9.0f));
        silkOutline (circle (centre, r + 1.5f), 0.7f);
        const auto c = px (centre);
        const float rp = px (r);
        const auto can = circle (c, rp);
        // Shadow radius and offset scale with the can's radius, so large and small cans look lit
        // alike.
        drawSoftShadow (g, can, Colours::black.withAlpha (0.6f), rp * 0.35f, {rp * 0.12f, rp * 0.22f});
        g.setGradientFill (ColourGradient (sleeve.brighter (0.45f), c.translated (-rp, -rp), sleeve.darker (0.55f), c.translated (rp, rp), false));
        g.fillPath (can);
        {
            Graphics::ScopedSaveState state (g);
            // The polarity stripe is a pie slice of the can, drawn under a clip to the can's
            // outline.
            g.reduceClipRegion (can);
            Path stripe;
            stripe.addPieSegment (c.x - rp, c.y - rp, 2 * rp, 2 * rp, 1.9f, 2.5f, 0.0f);
            g.setColour (Colour (0xFFD8DCE0).withAlpha (0.75f));
            g.fillPath (stripe);
        }
        // The aluminium top is 80% of the can's radius. Seeding with 5 + r gives cans of the same
        // radius the same top.
        const float tr = rp * 0.8f;
        const auto top = circle (c, tr);
        const auto spun = spunMetal ((int) std::ceil (tr * 2.0f) + 2, Colour (0xFFC2C5C8), 0.3f, 5 + (uint32) r);
        fillWithImage (g, top, spun, c.x - tr - 1.0f, c.y - tr - 1.0f);
        strokeBevel (g, circle (c, tr), {c.x - tr, c.y - tr, 2 * tr, 2 * tr}, 1.5f, Colours::black.withAlpha (0.5f), Colours::white.withAlpha (0.5f));
        for (int i = 0; i < 3; ++i)
        {
            Path score;
            const float a = -0.5f + (float) i * MathConstants<float>::twoPi / 3.0f;
            score.startNewSubPath (c);
            score.lineTo (polar (c, tr * 0.75f, a));
            g.setColour (Colours::white.withAlpha (0.5f));
            g.strokePath (score, PathStrokeType (1.2f), AffineTransform::translation (0.5f, 0.8f));
            g.setColour (Colours::black.withAlpha (0.55f));
            g.strokePath (score, PathStrokeType (1.2f));
        }
        if (name.isNotEmpty())
            silkText (name, centre.translated (0.0f, r + 5.5f), 5.5f);
    }

    /** A dual-in-line chip: pads, legs, moulded body with its pin-one dimple, marking. */
    void chip (Rectangle<float> r, int pinsPerSide, const String& name, const String& marking = {})
    {
        // Claims the body together with the legs and pads at its sides and the label below.
        taken.push_back (r.expanded (6.0f, 9.0f));
        // Pins are spread from 2 units below the top to 2 units above the bottom. For a 22-unit
        // body with 4 pins the pitch is 18 / 3 = 6 units; jmax keeps a single pin from dividing by
        // zero.
        const float pitch = (r.getHeight() - 4.0f) / (float) jmax (1, pinsPerSide - 1);
        for (int i = 0; i < pinsPerSide; ++i)
        {
            const float y = r.getY() + 2.0f + pitch * (float) i;
            // Pads sit 2.5 units outside each long side, and the legs are 3 units long and 1.6
            // wide.
            for (float x : {r.getX() - 2.5f, r.getRight() + 2.5f})
                pad ({x, y}, 1.5f);
            g.setColour (Colour (0xFFB9BCBF));
            g.fillRect (px (Rectangle<float> (r.getX() - 3.0f, y - 0.8f, 3.0f, 1.6f)));
            g.fillRect (px (Rectangle<float> (r.getRight(), y - 0.8f, 3.0f, 1.6f)));
        }
        silkOutline (rounded (r.expanded (4.5f, 1.5f), 0.5f), 0.6f);
        drawRaisedBlock (g, px (r), px (0.8f), Colour (0xFF3A3B3D), Colour (0xFF161718), 5.0f, {1.8f, 3.0f}, 0.6f);
        g.setColour (Colours::white.withAlpha (0.12f));
        g.strokePath (rounded (px (r).reduced (1.5f), px (0.6f)), PathStrokeType (1.0f));
        Path notch;
        // In addCentredArc's clockwise-from-twelve angles, halfPi to 3 * halfPi is the lower half
        // circle, so the notch is a dark half disc cut into the top edge of the body.
        notch.addCentredArc (px (r.getCentreX()), px (r.getY()), px (2.0f), px (2.0f), 0.0f, MathConstants<float>::halfPi, MathConstants<float>::halfPi * 3.0f, true);
        g.setColour (Colour (0xFF0C0C0D));
        g.fillPath (notch);
        g.setColour (Colour (0xFF101011));
        // The pin-one dimple sits 3 units in and 4 units down from the top-left corner.
        g.fillPath (circle (px (r.getTopLeft().translated (3.0f, 4.0f)), px (1.0f)));
        if (marking.isNotEmpty())
        {
            const auto font = makeFont (faces.regular, px (4.2f), 0.9f);
            Graphics::ScopedSaveState state (g);
            // Rotates a quarter turn about the body's centre. The box swaps width and height so
            // the marking runs along the body's long side.
            g.addTransform (AffineTransform::rotation (MathConstants<float>::halfPi, px (r.getCentreX()), px (r.getCentreY())));
            const auto box = px (Rectangle<float> (r.getHeight(), r.getWidth()).withCentre (r.getCentre()));
            drawText (g, marking, box, font, Colour (0xFF9A9C9E));
        }
        silkText (name, {r.getCentreX(), r.getBottom() + 5.5f}, 5.5f);
    }

    void pinHeader (Point<float> topLeft, int columns, int rows, const String& name)
    {
        const float pitch = 5.0f;
        // Pins sit on a 5-unit grid and the base is that grid's outline; 10 by 2 pins give 50 by
        // 10 units.
        const Rectangle<float> base (topLeft.x, topLeft.y, pitch * (float) columns, pitch * (float) rows);
        taken.push_back (base.expanded (3.0f, 8.0f));
        silkOutline (rounded (base.expanded (1.5f), 0.5f), 0.6f);
        const auto body = rounded (px (base), px (0.6f));
        drawSoftShadow (g, body, Colours::black.withAlpha (0.6f), 4.0f, {1.5f, 2.5f});
        g.setColour (Colour (0xFF1B1B1C));
        g.fillPath (body);
        for (int x = 0; x < columns; ++x)
            for (int y = 0; y < rows; ++y)
            {
                // Each pin is a 2-unit gold square inset 1.5 units, which centres it in its 5-unit
                // cell.
                const auto pin = px (Rectangle<float> (base.getX() + pitch * (float) x + 1.5f, base.getY() + pitch * (float) y + 1.5f, 2.0f, 2.0f));
                g.setGradientFill (ColourGradient (Colour (0xFFFFF0B0), pin.getTopLeft(), Colour (0xFF9A7420), pin.getBottomRight(), false));
                g.fillRect (pin);
            }
        silkText (name, {base.getCentreX(), base.getBottom() + 5.0f}, 5.5f);
    }

    /** Regulator on a finned heat sink. */
    void heatSink (Rectangle<float> r, const String& name)
    {
        // The claim reaches 14 units past the right edge to cover the label drawn 7 units to the
        // right.
        taken.push_back (r.expanded (4.0f, 6.0f).withRight (r.getRight() + 14.0f));
        const auto body = rounded (px (r), px (1.0f));
        drawSoftShadow (g, body, Colours::black.withAlpha (0.65f), 8.0f, {3.0f, 5.0f});
        g.setGradientFill (ColourGradient (Colour (0xFF9EA1A4), px (r.getTopLeft()), Colour (0xFF4A4D50), px (r.getBottomRight()), false));
        g.fillPath (body);
        const int fins = 7;
        for (int i = 0; i < fins; ++i)
        {
            // Seven fins spread from 2 units below the top to 2 units above the bottom; on a
            // 48-unit sink they are 44 / 6, about 7.3 units, apart.
            const float y = r.getY() + 2.0f + (r.getHeight() - 4.0f) * (float) i / (float) (fins - 1);
            g.setColour (Colours::white.withAlpha (0.5f));
            // A light line above a dark one makes each fin an edge lit from above.
            g.fillRect (px (Rectangle<float> (r.getX() + 1.5f, y - 0.9f, r.getWidth() - 3.0f, 0.7f)));
            g.setColour (Colours::black.withAlpha (0.45f));
            g.fillRect (px (Rectangle<float> (r.getX() + 1.5f, y - 0.2f, r.getWidth() - 3.0f, 1.0f)));
        }
        // The regulator's tab screwed to the sink.
        const Rectangle<float> tab (r.getCentreX() - 6.0f, r.getBottom() - 13.0f, 12.0f, 10.0f);
        g.setColour (Colour (0xFF1C1D1E));
        g.fillRect (px (tab));
        // drawScrew takes pixel arguments, so the screw's centre and radius are converted here; it
        // sits 17 units above the sink's bottom.
        drawScrew (g, px (Point<float> (r.getCentreX(), r.getBottom() - 17.0f)), px (2.4f), 0.3f);
        // Three pads 3.6 units apart, just below the sink.
        for (int i = -1; i <= 1; ++i)
            pad ({r.getCentreX() + (float) i * 3.6f, r.getBottom() + 3.0f}, 1.4f);
        silkText (name, {r.getRight() + 7.0f, r.getBottom() - 4.0f}, 5.5f);
    }

    /** Ring printed round a potentiometer's footprint, with its three solder pads. */
    void potFootprint (Point<float> centre, float r, const String& name, Point<float> labelAt)
    {
        // Claims the ring plus 4 units around it.
        taken.push_back (Rectangle<float> (centre, centre).expanded (r + 4.0f));
        silkOutline (circle (centre, r), 0.7f);
        for (int i = -1; i <= 1; ++i)
            pad (polar (centre, r + 3.0f, MathConstants<float>::halfPi + (float) i * 0.42f), 1.5f);
        silkText (name, labelAt, 5.5f);
    }

    void mountingHole (Point<float> centre)
    {
        const auto c = px (centre);
        g.setColour (tin.darker (0.1f));
        // A tin ring of 6 units with a 4.2-unit screw inside it.
        g.fillPath (circle (c, px (6.0f)));
        g.setColour (Colours::black.withAlpha (0.35f));
        g.strokePath (circle (c, px (6.0f)), PathStrokeType (1.0f));
        drawScrew (g, c, px (4.2f), 0.6f);
    }
};

Point<float> selectorCentre()
{
    // The centre of the 53 by 53 selector face whose corner is bigBare.
    return L::bigBare + Point<float> (26.5f, 26.5f);
} // face 53 x 53

void paintCircuit (Graphics& g, const Typefaces& faces)
{
    Board b (g, faces);
    // The editor's widgets and texts on this view, kept clear of parts and copper.
    for (auto r : {L::oversamplingCaption, L::bandBypassOnLabel, L::frontLabel, L::circuitLabel, L::viewCaption, viewLegendArea})
        b.textAreas.push_back (r.reduced (4.0f, 3.0f));
    for (auto r : L::plates)
        b.textAreas.push_back (r.expanded (2.0f));
    for (auto r : {L::oversamplingBox, L::noiseSwitch, L::bandBypassSwitch, L::viewSwitch})
        b.taken.push_back (r.expanded (5.0f));
    b.taken.push_back (Rectangle<float> (selectorCentre(), selectorCentre()).expanded (50.0f));
    for (auto corner : L::bandKnobs)
        b.taken.push_back (Rectangle<float> (L::bareKnobCentre (corner), L::bareKnobCentre (corner)).expanded (25.0f));
    // Every text area is also claimed, grown by 2 units, so scattered parts keep clear of text as
    // well as copper does.
    for (auto r : b.textAreas)
        b.taken.push_back (r.expanded (2.0f));
    // Solder-mask green board on the dark chassis, the mask catching a little light.
    const Rectangle<float> boardArea (7.0f, 52.0f, 466.0f, 538.0f);
    const auto board = rounded (px (boardArea), px (5.0f));
    // The shadow is drawn before the board texture, so only the part offset down and right shows
    // on the chassis.
    drawSoftShadow (g, board, Colours::black.withAlpha (0.7f), 14.0f, {4.0f, 7.0f});
    // The brushed routine with tiny strengths gives the solder mask a faint texture; the image has
    // the board's size and is placed at the board's corner.
    auto mask = brushedSurface ((int) px (boardArea.getWidth()), (int) px (boardArea.getHeight()), Colour (0xFF2F6A45), 0.006f, 0.008f, 4242);
    fillWithImage (g, board, mask, px (boardArea.getX()), px (boardArea.getY()));
    strokeBevel (g, rounded (px (boardArea).reduced (1.0f), px (5.0f)), px (boardArea), 2.0f, Colours::white.withAlpha (0.25f), Colours::black.withAlpha (0.5f));
    {
        Graphics::ScopedSaveState state (g);
        // Everything in this block is clipped to the board outline; the saved state removes the
        // clip before the parts are drawn.
        g.reduceClipRegion (board);

        // Ground pour along the edges, fenced with vias.
        Path pour;
        pour.addRoundedRectangle (px (boardArea.reduced (4.0f)), px (3.0f));
        Path inner;
        inner.addRoundedRectangle (px (boardArea.reduced (10.0f)), px (3.0f));
        pour.addPath (inner);
        // Even-odd filling leaves a 6-unit ring between the 4-unit and 10-unit insets.
        pour.setUsingNonZeroWinding (false);
        g.setColour (b.copper.withAlpha (0.45f));
        g.fillPath (pour);
        // Via fences on the pour: 27 each along the top and bottom (x from 30 to 446) and 31 each
        // along the sides (y from 80 to 560).
        for (float x = 30.0f; x < 460.0f; x += 16.0f)
        {
            b.via ({x, 59.0f});
            b.via ({x, 583.0f});
        }
        for (float y = 80.0f; y < 570.0f; y += 16.0f)
        {
            b.via ({14.0f, y});
            b.via ({466.0f, y});
        }

        const auto centre = selectorCentre();
        // Each band pot wired to the selector in the middle.
        for (size_t k = 0; k < L::bandKnobs.size(); ++k)
        {
            const auto pot = L::bareKnobCentre (L::bandKnobs[k]);
            // Unit vector from the pot towards the selector.
            const auto dir = (centre - pot) / centre.getDistanceFrom (pot);
            // Each pair of wires starts 22 units from the pot, on its silk ring, and stops 36
            // units from the selector centre, outside its 31-unit ring. The two wires run 3 units
            // either side of the line between them.
            const auto start = pot + dir * 22.0f;
            const auto end = centre - dir * 36.0f;
            const auto side = Point<float> (-dir.y, dir.x) * 3.0f;
            // Alternating which leg comes first varies the corners around the ring.
            b.route (start + side, end + side, 1.2f, k % 2 == 0);
            b.route (start - side, end - side, 1.2f, k % 2 == 0);
            b.via (end + side);
            b.via (end - side);
        }
        // Buses between the top row of parts and the rest of the board.
        for (int i = 0; i < 5; ++i)
        {
            // Each bus has five traces 3.5 units apart; the offset also moves the bend points, so
            // the diagonal legs stay parallel.
            const float o = (float) i * 3.5f;
            b.trace ({{150.0f + o, 70.0f}, {150.0f + o, 120.0f + o}, {95.0f + o, 175.0f + o}, {95.0f + o, 240.0f}}, 1.1f);
            b.trace ({{300.0f - o, 105.0f}, {300.0f - o, 140.0f}, {378.0f - o, 218.0f - o}, {378.0f - o, 262.0f}}, 1.1f);
            b.trace ({{60.0f + o, 118.0f}, {60.0f + o, 150.0f}}, 1.1f);
            b.trace ({{380.0f, 470.0f + o}, {300.0f, 470.0f + o}}, 1.1f);
        }
        b.trace ({{30.0f, 240.0f}, {30.0f, 450.0f}, {60.0f, 480.0f}, {95.0f, 480.0f}}, 2.4f);
        b.trace ({{450.0f, 120.0f}, {450.0f, 350.0f}, {470.0f, 370.0f}}, 2.4f);
        b.trace ({{360.0f, 500.0f}, {360.0f, 560.0f}, {300.0f, 560.0f}, {280.0f, 540.0f}}, 1.6f);
        b.trace ({{196.0f, 545.0f}, {196.0f, 500.0f}, {160.0f, 500.0f}}, 1.4f);
        b.trace ({{405.0f, 300.0f}, {405.0f, 340.0f}, {425.0f, 360.0f}}, 1.4f);
        b.trace ({{65.0f, 300.0f}, {65.0f, 395.0f}, {95.0f, 425.0f}, {118.0f, 425.0f}}, 1.2f);

        // One generator feeds all 70 walks, so each walk's path depends on how many numbers the
        // walks before it used.
        Random random (777);
        const auto walkArea = boardArea.reduced (14.0f);
        // Start points fall anywhere in the board reduced by 14 units, and the width is 0.9 or 1.3
        // units.
        for (int i = 0; i < 70; ++i)
            b.wanderingTrace ({walkArea.getX() + random.nextFloat() * walkArea.getWidth(), walkArea.getY() + random.nextFloat() * walkArea.getHeight()}, walkArea, random, random.nextBool() ? 0.9f : 1.3f);
    }

    // Silkscreen round the panel controls.
    b.potFootprint (L::bareKnobCentre (L::impedanceKnob), 22.0f, "VR11", L::bareKnobCentre (L::impedanceKnob) + Point<float> (30.0f, -16.0f));
    for (size_t k = 0; k < L::bandKnobs.size(); ++k)
    {
        const auto pot = L::bareKnobCentre (L::bandKnobs[k]);
        const auto dir = (selectorCentre() - pot) / selectorCentre().getDistanceFrom (pot);
        b.silkOutline (circle (pot, 22.0f), 0.7f);
        // Band pots are numbered VR1 to VR10, each labelled 30 units from the pot towards the
        // selector; the label's box is claimed so parts avoid it.
        b.silkText ("VR" + String ((int) k + 1), pot + dir * 30.0f, 5.5f);
        b.taken.push_back (Rectangle<float> (pot + dir * 30.0f, pot + dir * 30.0f).expanded (8.0f, 5.0f));
    }
    b.potFootprint (L::bareKnobCentre (L::noiseVolumeKnob), 22.0f, "VR12", L::bareKnobCentre (L::noiseVolumeKnob) + Point<float> (-24.0f, -20.0f));
    {
        const auto c = selectorCentre();
        // Silk ring at 31 units; the pot wires end at 36 units, just outside it.
        b.silkOutline (circle (c, 31.0f), 0.8f);
        // The rotary switch under the knob: its metal body and the nut that holds it.
        const auto cp = px (c);
        const float bodyRadius = px (25.0f);
        drawSoftShadow (g, circle (cp, bodyRadius), Colours::black.withAlpha (0.6f), px (4.0f), {px (1.5f), px (2.5f)});
        // Same sizing as the dial well: 2 pixels larger than the diameter and placed 1 pixel
        // outside the bounds.
        fillWithImage (g, circle (cp, bodyRadius), spunMetal ((int) (bodyRadius * 2.0f) + 2, Colour (0xFFA9ACAF), 0.3f, 321), cp.x - bodyRadius - 1.0f, cp.y - bodyRadius - 1.0f);
        strokeBevel (g, circle (cp, bodyRadius - 1.0f), {cp.x - bodyRadius, cp.y - bodyRadius, 2 * bodyRadius, 2 * bodyRadius}, 2.0f, Colours::white.withAlpha (0.6f), Colours::black.withAlpha (0.6f));
        Path nut;
        // A hexagon of radius 17 units, turned by 0.3 radians.
        nut.addPolygon (cp, 6, px (17.0f), 0.3f);
        drawSoftShadow (g, nut, Colours::black.withAlpha (0.5f), px (1.5f), {px (0.6f), px (1.0f)});
        g.setGradientFill (ColourGradient (Colour (0xFFE2E4E6), cp.translated (-px (14.0f), -px (14.0f)), Colour (0xFF6E7174), cp.translated (px (14.0f), px (14.0f)), false));
        g.fillPath (nut);
        g.setColour (Colours::black.withAlpha (0.45f));
        g.strokePath (nut, PathStrokeType (1.0f));
        // Eleven positions numbered 1 to 11, each with a silk tick from 32.5 to 36.5 units and a
        // number at 42 units.
        for (int k = 0; k < 11; ++k)
        {
            const float angle = selectorAngle (k, 11);
            Path tick;
            tick.startNewSubPath (polar (c, 32.5f, angle));
            tick.lineTo (polar (c, 36.5f, angle));
            b.silkOutline (tick, 1.1f);
            b.silkText (String (k + 1), polar (c, 42.0f, angle), 5.2f);
        }
        b.silkText ("SW1", c + Point<float> (0.0f, 52.0f), 6.0f);
    }
    // Silk outlines 3 units outside each board-view widget.
    b.silkOutline (rounded (L::oversamplingBox.expanded (3.0f), 2.0f));
    b.silkOutline (rounded (L::noiseSwitch.expanded (3.0f), 2.0f));
    b.silkOutline (rounded (L::bandBypassSwitch.expanded (3.0f), 2.0f));
    b.silkOutline (rounded (L::viewSwitch.expanded (3.0f), 2.0f));
    // Light fields under the dark captions that the editor prints on the board.
    b.silkBlock (L::oversamplingCaption.reduced (0.0f, 5.0f));
    // Trimmed 18 units at each side, so the field is narrower than the caption box.
    b.silkBlock (L::viewCaption.reduced (18.0f, 5.0f));

    // Top row: power supply, connector, chips.
    b.heatSink ({20.0f, 60.0f, 34.0f, 48.0f}, "U1");
    b.electrolytic ({86.0f, 80.0f}, 14.0f, Colour (0xFF1D2D5C), "C1");
    b.electrolytic ({120.0f, 80.0f}, 14.0f, Colour (0xFF1D2D5C), "C2");
    b.pinHeader ({146.0f, 62.0f}, 10, 2, "J1");
    b.chip ({216.0f, 84.0f, 14.0f, 22.0f}, 4, "U2", "4580");
    b.chip ({246.0f, 84.0f, 14.0f, 22.0f}, 4, "U3", "4580");
    b.filmCap ({272.0f, 88.0f, 16.0f, 8.0f}, Colour (0xFFC03A2E), "C5");
    b.filmCap ({272.0f, 64.0f, 16.0f, 8.0f}, Colour (0xFFC03A2E), "C6");
    b.resistor ({215.0f, 68.0f}, 0.0f, 11, "R1");
    b.resistor ({250.0f, 68.0f}, 0.0f, 12, "R2");
    // Relay of the oversampler and its driver.
    {
        const Rectangle<float> relay (322.0f, 62.0f, 42.0f, 34.0f);
        // Claims the relay and room for its label below.
        b.taken.push_back (relay.expanded (4.0f, 10.0f));
        drawRaisedBlock (g, px (relay), px (1.5f), Colour (0xFF3C6FB0), Colour (0xFF1E3C66), 8.0f, {3.0f, 5.0f}, 0.6f);
        g.setColour (Colours::white.withAlpha (0.2f));
        g.strokePath (rounded (px (relay).reduced (2.0f), px (1.0f)), PathStrokeType (1.2f));
        // The relay's own marking, printed in pale paint on the body rather than in silk.
        drawText (g, "K1  12V", px (relay.reduced (3.0f)), makeFont (faces.bold, px (6.0f)), Colour (0xFFDDE6F2));
        b.silkText ("K1", {relay.getCentreX(), relay.getBottom() + 5.0f}, 5.5f);
    }
    b.electrolytic ({392.0f, 80.0f}, 10.0f, Colour (0xFF262626), "C7");
    b.ceramicCap ({418.0f, 72.0f}, 0.0f, "C8");
    b.ceramicCap ({440.0f, 72.0f}, 0.0f, "C9");
    b.chip ({422.0f, 90.0f, 14.0f, 22.0f}, 4, "U4", "TL072");

    // Left column.
    b.electrolytic ({35.0f, 262.0f}, 11.0f, Colour (0xFF1D2D5C), "C10");
    b.electrolytic ({70.0f, 262.0f}, 11.0f, Colour (0xFF1D2D5C), "C11");
    b.chip ({40.0f, 300.0f, 14.0f, 22.0f}, 4, "U5", "4580");
    // Four resistors 9 units apart share one label below them.
    for (int i = 0; i < 4; ++i)
        b.resistor ({80.0f, 300.0f + (float) i * 9.0f}, 0.0f, 20 + (uint32) i);
    b.silkText ("R3-R6", {80.0f, 339.0f}, 5.0f);
    b.filmCap ({24.0f, 355.0f, 8.0f, 16.0f}, Colour (0xFFD9B13A), "C12");
    b.filmCap ({50.0f, 355.0f, 8.0f, 16.0f}, Colour (0xFFD9B13A), "C13");
    b.resistor ({40.0f, 395.0f}, 0.0f, 30, "R7");
    b.resistor ({40.0f, 420.0f}, 0.0f, 31, "R8");
    b.ceramicCap ({78.0f, 395.0f}, MathConstants<float>::halfPi, "C14");

    // Around the selector: one series resistor per band, on its wires.
    for (size_t k = 0; k < L::bandKnobs.size(); ++k)
    {
        const auto pot = L::bareKnobCentre (L::bandKnobs[k]);
        const auto c = selectorCentre();
        const auto dir = (pot - c) / c.getDistanceFrom (pot);
        // One resistor per band, 62 units from the selector along the line to its pot and turned
        // to lie along that line.
        b.resistor (c + dir * 62.0f, std::atan2 (dir.y, dir.x), 40 + (uint32) k);
    }

    // Right column.
    b.chip ({395.0f, 172.0f, 14.0f, 22.0f}, 4, "U6", "TL072");
    b.chip ({432.0f, 172.0f, 14.0f, 22.0f}, 4, "U7", "TL072");
    b.electrolytic ({415.0f, 238.0f}, 12.0f, Colour (0xFF262626), "C15");
    b.electrolytic ({447.0f, 238.0f}, 9.0f, Colour (0xFF1D2D5C), "C16");
    for (int i = 0; i < 3; ++i)
        b.resistor ({420.0f, 280.0f + (float) i * 10.0f}, 0.0f, 50 + (uint32) i);
    b.silkText ("R20-R22", {420.0f, 313.0f}, 5.0f);
    b.filmCap ({440.0f, 325.0f, 16.0f, 8.0f}, Colour (0xFFC03A2E), "C17");

    // Bottom right: the noise section and the output stage.
    b.electrolytic ({372.0f, 468.0f}, 15.0f, Colour (0xFF1D2D5C), "C20");
    b.electrolytic ({410.0f, 468.0f}, 15.0f, Colour (0xFF1D2D5C), "C21");
    b.electrolytic ({448.0f, 468.0f}, 11.0f, Colour (0xFF262626), "C22");
    b.chip ({330.0f, 512.0f, 14.0f, 32.0f}, 7, "U8", "NOISE");
    b.chip ({372.0f, 512.0f, 14.0f, 22.0f}, 4, "U9", "4580");
    b.filmCap ({400.0f, 514.0f, 16.0f, 8.0f}, Colour (0xFFD9B13A), "C23");
    b.filmCap ({424.0f, 514.0f, 16.0f, 8.0f}, Colour (0xFFD9B13A), "C24");
    b.resistor ({410.0f, 540.0f}, 0.0f, 60, "R30");
    b.resistor ({440.0f, 540.0f}, 0.0f, 61, "R31");
    b.pinHeader ({392.0f, 556.0f}, 6, 1, "J2");
    b.silkText ("QV-1 MAIN  REV.B", {318.0f, 574.0f}, 6.0f);
    // The board legend's area is claimed here because silkText claims nothing itself.
    b.taken.push_back ({288.0f, 568.0f, 60.0f, 12.0f});

    // Bottom left.
    b.electrolytic ({40.0f, 478.0f}, 12.0f, Colour (0xFF262626), "C30");
    b.ceramicCap ({72.0f, 470.0f}, MathConstants<float>::halfPi, "C31");
    b.chip ({120.0f, 544.0f, 14.0f, 22.0f}, 4, "U10", "TL072");
    b.resistor ({160.0f, 548.0f}, MathConstants<float>::halfPi, 70, "R40");
    b.resistor ({178.0f, 548.0f}, MathConstants<float>::halfPi, 71, "R41");
    b.pinHeader ({20.0f, 552.0f}, 4, 1, "J3");
    b.filmCap ({64.0f, 548.0f, 8.0f, 16.0f}, Colour (0xFFC03A2E), "C32");

    for (auto p : {Point<float> (20.0f, 64.0f), Point<float> (460.0f, 64.0f), Point<float> (20.0f, 578.0f), Point<float> (460.0f, 578.0f)})
    {
        b.mountingHole (p);
        // Each hole claims a square reaching 9 units from its centre.
        b.taken.push_back (Rectangle<float> (p, p).expanded (9.0f));
    }
    // Scattered last, once every claim above is in taken: up to 90 parts inside the board reduced
    // by 12 units.
    b.scatterParts (boardArea.reduced (12.0f), 90, 4343);
    // Drawn last, so no part or trace covers the legend window shared with the FRONT view.
    paintLegendWindow (g, viewLegendArea, legendPaint);
}
} // namespace

Image frontPanel (const Typefaces&)
{
    // Starts cleared, then the brushed surface covers all of it.
    Image image (Image::ARGB, panelPixelsWide, panelPixelsHigh, true);
    Graphics g (image);
    // The panel surface below the top bar, in pixels.
    const auto panel = px (Rectangle<float> (0, L::topBarHeight, L::panelWidth, L::panelHeight - L::topBarHeight));
    // The surface fills the whole image, including the strip the top bar later covers.
    auto surface = brushedSurface (panelPixelsWide, panelPixelsHigh, Colour (0xFFC9C7C0), 0.028f, 0.005f, 1001);
    g.drawImageAt (surface, 0, 0);
    paintPanelEdge (g, panel);

    for (auto corner : L::smallKnobs)
        printSmallKnobScale (g, L::smallKnobCentre (corner));
    paintFrontDial (g);

    // Legend windows behind the lit or unlit switch labels.
    // Printed frames that group each switch with its legends and caption.
    for (auto group : {Rectangle<float> (388.0f, 63.5f, 80.0f, 70.0f), Rectangle<float> (188.0f, 498.5f, 106.0f, 70.0f)})
    {
        g.setColour (Colours::white.withAlpha (0.5f));
        // Each frame is a light line shifted down and right under a dark one, so the print reads
        // as lightly embossed.
        g.drawRoundedRectangle (px (group).translated (0.8f, 1.2f), px (6.0f), px (0.7f));
        g.setColour (Colour (0xFF26282A).withAlpha (0.6f));
        g.drawRoundedRectangle (px (group), px (6.0f), px (0.7f));
    }
    paintLegendWindow (g, {395.0f, 69.0f, 66.0f, 13.5f}, legendPaint);
    paintLegendWindow (g, viewLegendArea, legendPaint);

    paintGrille (g, {24.0f, 298.0f, 44.0f, 164.0f});
    paintGrille (g, {412.0f, 298.0f, 44.0f, 164.0f});
    // Corner screws, each turned by 0.5 + 0.01 * x radians: 0.61 at x = 11 and 5.19 at x = 469, so
    // the left and right screws differ.
    for (auto p : {Point<float> (11.0f, 57.0f), Point<float> (469.0f, 57.0f), Point<float> (11.0f, 584.0f), Point<float> (469.0f, 584.0f)})
        drawScrew (g, px (p), px (4.5f), 0.5f + p.x * 0.01f);

    // Painted last, so the bar and its shadow lie over the panel.
    paintTopBar (g);
    return image;
}

Image circuitBoard (const Typefaces& faces)
{
    Image image (Image::ARGB, panelPixelsWide, panelPixelsHigh, true);
    Graphics g (image);
    auto chassis = brushedSurface (panelPixelsWide, panelPixelsHigh, Colour (0xFF3B3D40), 0.035f, 0.008f, 2002);
    g.drawImageAt (chassis, 0, 0);
    // The board, its copper and its parts go over the chassis texture, and the top bar goes over
    // them.
    paintCircuit (g, faces);
    paintTopBar (g);
    return image;
}
} // namespace assets
