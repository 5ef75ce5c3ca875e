/*
 * Paints a TavrinKnob face as layered vector shapes and provides the setters that switch the knob
 * into that drawing mode. setKnobStyle, setUpVector and setVectorDiameter store a KnobStyle or
 * diameter, set drawMode to 1 and recompute the frame size, then place the knob either at once or
 * on a later updateBounds. drawVectorFace paints end dots, ticks, body, ring, cap, pointer and
 * centre dot in that order, so each layer covers the ones before it. Most sizes in KnobStyle are
 * fractions of the face diameter D, so one style scales to any knob size. A disabled face is drawn
 * at half alpha.
 */
#include "TavrinKnob.h"

#include <cmath>

namespace tavrin
{
namespace
{
// Smallest face diameter in pixels that the setters accept. Smaller positive requests are raised
// to this value.
constexpr int minimumVectorDiameter = 16;

// The angle is in radians. 0 points right, and because screen y grows downward, larger angles turn
// clockwise.
juce::Point<float> polar (juce::Point<float> centre, float angle, float radius)
{
    return {centre.x + radius * std::cos (angle), centre.y + radius * std::sin (angle)};
}

juce::Rectangle<float> square (juce::Point<float> centre, float side)
{
    return juce::Rectangle<float> (side, side).withCentre (centre);
}

void strokeLine (juce::Graphics& g, juce::Point<float> a, juce::Point<float> b, float width, juce::Colour colour)
{
    juce::Path p;
    p.startNewSubPath (a);
    p.lineTo (b);
    g.setColour (colour);
    // Round caps and joins keep tick and pointer ends rounded at any width.
    g.strokePath (p, juce::PathStrokeType (width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

void fillGradientEllipse (juce::Graphics& g, juce::Rectangle<float> r, juce::Colour from, juce::Point<float> fromPoint,
                          juce::Colour to, juce::Point<float> toPoint, juce::Colour middle, double middleAt)
{
    // This is a linear gradient from fromPoint to toPoint, not a radial one, with a third colour
    // stop at the fraction middleAt.
    juce::ColourGradient gradient (from, fromPoint, to, toPoint, false);
    gradient.addColour (middleAt, middle);
    g.setGradientFill (gradient);
    g.fillEllipse (r);
}
} // namespace

TavrinKnob::KnobStyle TavrinKnob::makeKnobStyle (juce::Colour accent)
{
    // Starts from KnobStyle's defaults and derives only the accent-driven fields. The ring
    // highlight is the accent brightened and set to 40% alpha.
    KnobStyle s;
    s.accentColour = accent;
    s.pointerColour = accent;
    s.centreDotColour = accent;
    s.ringHighlightColour = accent.brighter (0.8f).withAlpha (0.4f);
    return s;
}

void TavrinKnob::setKnobStyle (const KnobStyle& newStyle, bool applyNow)
{
    style = newStyle;
    drawMode = 1;
    updateFrameSize();

    // Display mode 0 shows the value label. Every other mode hides it.
    if (displayMode == 0)
        setUpValueLabel();
    else
        valueLabel.setVisible (false);

    // Without applyNow the frame size is updated but the bounds stay as they are until
    // updateBounds is called.
    if (applyNow)
        updateBounds();

    repaint();
}

void TavrinKnob::setUpVector (juce::RangedAudioParameter* parameterToShow, int x, int y, juce::Slider::SliderStyle sliderStyle, int faceDiameter, const KnobStyle& newStyle)
{
    // The shared setup runs first without an image, and then the vector style replaces whatever
    // style it left.
    setUp (parameterToShow, {}, 0, x, y, sliderStyle);
    style = newStyle;

    // A non-positive faceDiameter keeps the style's own diameter. A positive one is raised to at
    // least 16.
    if (faceDiameter > 0)
        style.diameter = juce::jmax (minimumVectorDiameter, faceDiameter);

    drawMode = 1;
    updateFrameSize();
    // The frame size is divided by imageScale and rounded. For example, a 120 px frame with
    // imageScale 2 gives 60 px bounds.
    setBounds (x, y, juce::roundToInt ((float) frameWidth / (float) imageScale), juce::roundToInt ((float) frameHeight / (float) imageScale));
    placeValueLabel();
    applyDragSensitivity();
}

void TavrinKnob::setVectorDiameter (int faceDiameter, bool applyNow)
{
    // A non-positive diameter is ignored completely, and drawMode is not changed either.
    if (faceDiameter <= 0)
        return;

    style.diameter = juce::jmax (minimumVectorDiameter, faceDiameter);
    drawMode = 1;
    updateFrameSize();

    if (applyNow)
        updateBounds();

    repaint();
}

void TavrinKnob::drawVectorFace (juce::Graphics& g, juce::Rectangle<float> area, float proportion, bool isEnabledFace, const KnobStyle& s)
{
    // An empty or negative area draws nothing.
    if (area.getWidth() <= 0.0f || area.getHeight() <= 0.0f)
        return;

    // Every colour goes through col, which halves its alpha when the face is disabled.
    const float a = isEnabledFace ? 1.0f : 0.5f;
    const auto col = [a] (juce::Colour c)
    { return c.withMultipliedAlpha (a); };
    // D is the smaller side minus a 2 px margin, clamped at 0. For example, a 60 by 50 area gives
    // D = 48, centred in the area.
    const float D = juce::jmax (0.0f, juce::jmin (area.getWidth() - 2.0f, area.getHeight() - 2.0f));
    const juce::Point<float> c{area.getX() + 1.0f + (area.getWidth() - 2.0f) / 2.0f, area.getY() + 1.0f + (area.getHeight() - 2.0f) / 2.0f};
    // The proportion is clamped so the pointer never passes the start or end angle.
    const float p = juce::jlimit (0.0f, 1.0f, proportion);
    const float sweep = s.endAngle - s.startAngle;

    const float bd = s.bodyDiameter * D;
    const auto body = square (c, bd);
    const auto ring = body.reduced (s.ringInset * D);
    const auto cap = body.reduced (s.capInset * D);
    const float cw = cap.getWidth();

    // 1. End dots.
    if (s.showEndDots)
    {
        const float dotSide = 2.0f * s.endDotRadius * D;

        // There is one dot at each end of the sweep. Its shadow is drawn 0.8 px lower first.
        for (float angle : {s.startAngle, s.endAngle})
        {
            const auto dot = square (polar (c, angle, s.endDotDistance * D), dotSide);
            g.setColour (col (s.endDotShadowColour));
            g.fillEllipse (dot.translated (0.0f, 0.8f));
            g.setColour (col (s.endDotColour));
            g.fillEllipse (dot);
        }
    }

    // 2. Ticks, kept clear of the end dots.
    if (s.showTicks && s.tickCount > 0)
    {
        const int n = s.tickCount;
        float u0 = 0.0f, u1 = 1.0f;

        // With end dots shown and ticksBetweenDots set, one tick slot plus tickEndGap is trimmed
        // from each end. For example, n = 4 with no gap gives u from 0.2 to 0.8, so the ticks fall
        // at 0.2, 0.4, 0.6 and 0.8.
        if (s.showEndDots && s.ticksBetweenDots)
        {
            const float g0 = juce::jmax (0.0f, s.tickEndGap);
            u0 = 1.0f / (float) (n + 1) + g0;
            u1 = 1.0f - 1.0f / (float) (n + 1) - g0;
        }

        const float width = juce::jmax (1.0f, s.tickThickness * D);

        for (int i = 0; i < n; ++i)
        {
            // A single tick sits mid-sweep, which also avoids dividing by n - 1 = 0.
            const float t = n == 1 ? 0.5f : (float) i / (float) (n - 1);
            const float u = u0 + t * (u1 - u0);
            const float angle = s.startAngle + sweep * u;
            const auto inner = polar (c, angle, (s.tickOuterRadius - s.tickLength) * D);
            const auto outer = polar (c, angle, s.tickOuterRadius * D);
            auto tick = s.tickColour;

            // Ticks at or before the current proportion are blended toward the accent by
            // activeTickMix.
            if (s.activeTickMix > 0.0f && u <= p)
                tick = tick.interpolatedWith (s.accentColour, s.activeTickMix);

            strokeLine (g, inner.translated (0.0f, 0.7f), outer.translated (0.0f, 0.7f), width, col (s.tickShadowColour));
            strokeLine (g, inner, outer, width, col (tick));
        }
    }

    // 3-7. Body: shadow, gradient, rim, highlight, outline.
    g.setColour (col (s.bodyShadowColour));
    // The body shadow is offset downward by 2.2% of D.
    g.fillEllipse (body.translated (0.0f, 0.022f * D));
    fillGradientEllipse (g, body, col (s.bodyTopColour), {body.getX() + 0.24f * bd, body.getY() + 0.14f * bd},
                         col (s.bodyBottomColour), {body.getX() + bd, body.getY() + bd}, col (s.bodyMidColour), 0.5);
    const auto rim = body.reduced (s.rimInset * D);
    g.setColour (col (s.rimDarkColour));
    g.drawEllipse (rim, s.rimThickness * D);
    g.setColour (col (s.rimLightColour));
    // The light rim line is thinner than the dark one and sits 0.4 px higher.
    g.drawEllipse (rim.translated (0.0f, -0.4f), 0.38f * s.rimThickness * D);
    g.setColour (col (s.bodyHighlightColour));
    g.fillEllipse (body.getX() + 0.18f * bd, body.getY() + 0.09f * bd, 0.64f * bd, 0.14f * bd);
    g.setColour (col (s.bodyOutlineColour));
    g.drawEllipse (body, 1.0f);

    // 8. Ring.
    if (s.showRing)
    {
        const float rt = juce::jmax (1.0f, s.ringThickness * D);
        g.setColour (col (s.ringBaseColour));
        g.drawEllipse (ring, 1.8f * rt);
        g.setColour (col (s.ringShadowColour));
        g.drawEllipse (ring.translated (0.0f, 0.7f), rt);
        g.setColour (col (s.accentColour));
        g.drawEllipse (ring, rt);
        g.setColour (col (s.ringHighlightColour));
        g.drawEllipse (ring.reduced (0.45f * rt), 0.28f * rt);
    }

    // 9-13. Cap: shadow, edge, gradient, highlight, outline.
    g.setColour (col (s.capShadowColour));
    g.fillEllipse (cap.translated (0.0f, 0.012f * D));
    g.setColour (col (s.capEdgeColour));
    g.drawEllipse (cap.expanded (0.01f * D), 0.02f * D);
    fillGradientEllipse (g, cap, col (s.capTopColour), {cap.getX() + 0.32f * cw, cap.getY() + 0.18f * cw},
                         col (s.capBottomColour), {cap.getX() + 0.88f * cw, cap.getY() + cw}, col (s.capMidColour), 0.55);
    g.setColour (col (s.capHighlightColour));
    g.fillEllipse (cap.getX() + 0.18f * cw, cap.getY() + 0.13f * cw, 0.64f * cw, 0.18f * cw);
    g.setColour (col (s.capOutlineColour));
    g.drawEllipse (cap, 1.0f);

    // 14. Pointer.
    const float pw = juce::jmax (2.0f, s.pointerWidth * D);
    const float ri = s.pointerStart * D;
    float ro = (s.pointerStart + s.pointerLength) * D;

    // When ticks are shown, the pointer is shortened so it stops pointerTickGap inside the tick
    // inner radius.
    if (s.showTicks)
        ro = juce::jmin (ro, (s.tickOuterRadius - s.tickLength - s.pointerTickGap) * D);

    // The pointer length never falls below its own width, so it remains a visible stroke even when
    // the tick limit pushes ro inward.
    ro = juce::jmax (ro, pw + ri);
    // p = 0 points at startAngle and p = 1 at endAngle.
    const float angle = s.startAngle + sweep * p;
    const auto from = polar (c, angle, ri), to = polar (c, angle, ro);
    // The pointer is drawn in three passes: an offset shadow 1 px wider, the main stroke, and a
    // thin core line on top.
    strokeLine (g, from.translated (0.8f, 1.0f), to.translated (0.8f, 1.0f), pw + 1.0f, col (s.pointerShadowColour));
    strokeLine (g, from, to, pw, col (s.pointerColour));
    strokeLine (g, from, to, 0.32f * pw, col (s.pointerCoreColour));

    // 15. Centre dot.
    if (s.showCentreDot)
    {
        const float r = s.centreDotRadius * D;
        const auto dot = square (c, 2.0f * r);
        g.setColour (col (s.centreDotShadowColour));
        g.fillEllipse (dot.translated (0.0f, 0.8f));
        g.setColour (col (s.centreDotColour));
        g.fillEllipse (dot);
        // A gradient disc inset by 32% of the radius sits inside the solid dot.
        const auto inner = dot.reduced (0.32f * r);
        juce::ColourGradient gradient (col (s.centreDotTopColour), inner.getX() + 0.3f * inner.getWidth(), inner.getY() + 0.2f * inner.getHeight(),
                                       col (s.centreDotBottomColour), inner.getRight(), inner.getBottom(), false);
        g.setGradientFill (gradient);
        g.fillEllipse (inner);
        g.setColour (col (s.centreDotOutlineColour));
        g.drawEllipse (dot, 1.0f);
    }
}
} // namespace tavrin
