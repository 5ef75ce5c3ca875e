/*
 * Checks how TavrinKnob draws its face and shows its value. A bitmap knob picks a filmstrip frame
 * from its own or another parameter's value and sizes itself from one frame and the image scale. A
 * vector knob paints a body, ticks and a pointer through the static drawVectorFace, so those tests
 * paint straight into a 70 x 70 image and sample pixels along angles from its centre. The value
 * bubble and the value entry are placed relative to the knob inside its parent. Each bubble test
 * pumps the message loop, because showing, fading and hiding run on timers.
 */
#include "ParameterUnit.h"
#include "WidgetBench.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using namespace widgettest;
using M = juce::ModifierKeys;
using tavrin::TavrinKnob;

// Samples the centre of the knob area rather than of the whole bounds, so the pixel lies on the
// painted frame.
juce::uint32 centreColour (TavrinKnob& knob)
{
    const auto image = guitest::snapshot (knob);
    const auto area = knob.getKnobArea().toNearestInt();
    return guitest::argbAt (image, area.getCentreX(), area.getCentreY());
}

TEST (KnobFace, FilmstripFrameFollowsTheValue)
{
    struct Case
    {
        const char* name;
        bool onChoice;
        float value;
        int frame;
    };
    // The mix knob has 11 frames (0 to 10); in double arithmetic 10 x 0.3 is 2.9999999999999996,
    // which plain truncation would turn into frame 2.
    const Case cases[] = {
        {"continuous at the start", false, 0.0f, 0},
        {"continuous 0.3: the guard absorbs 10 x 0.3 = 2.9999999999999996", false, 0.3f, 3},
        {"continuous at the end", false, 1.0f, 10},
        {"11 choices at 0.4", true, 0.4f, 4},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        WidgetBench bench;
        auto& knob = c.onChoice ? bench.frequencyKnob : bench.mixKnob;
        (c.onChoice ? static_cast<juce::RangedAudioParameter*> (bench.processor.frequency) : bench.processor.mix)->setValue (c.value);
        // Reads the frame only after the knob has taken the parameter's new value.
        knob.refreshFromParameter();
        EXPECT_EQ (knob.getCurrentFrame(), c.frame);
        EXPECT_TRUE (guitest::colourNear (centreColour (knob), frameColour (c.frame).getARGB()));
    }

    SCOPED_TRACE ("the interval of 11 choices is 0.1");
    WidgetBench bench;
    // 11 choices over 0..1 make 10 steps, so the interval is 1 / 10.
    EXPECT_DOUBLE_EQ (bench.frequencyKnob.getInterval(), 0.1);
}

TEST (KnobFace, FrameCanFollowAnotherParametersPlainValue)
{
    WidgetBench bench;
    // Plain value 3.6 on a linear 0..10 range: frame 4, whatever the knob's own value.
    tavrin::TavrinParameterFloat frameSource (juce::ParameterID{"Frame", 1}, nullptr, tavrin::signedDecimal, false, 0.36f, {0.0f, 10.0f});
    bench.mixKnob.setFrameFromParameter (true, &frameSource);
    EXPECT_TRUE (guitest::colourNear (centreColour (bench.mixKnob), frameColour (4).getARGB()));
}

TEST (KnobFace, SetUpSizesTheKnobFromOneFrameAndTheImageScale)
{
    ToolkitDemoProcessor processor;
    juce::Component parent;
    TavrinKnob knob;
    parent.addAndMakeVisible (knob);
    // 17802 / 129 = 138, so each frame is 152 x 138; scale 2 halves that to 76 x 69, and the
    // height grows by 16.
    knob.setUp (processor.mix, juce::Image (juce::Image::ARGB, 152, 17802, true), 129, 30, 40, juce::Slider::RotaryHorizontalVerticalDrag);
    knob.setImageScale (2);
    EXPECT_EQ (knob.getBounds(), juce::Rectangle<int> (30, 40, 76, 69 + 16));
    // lastFrame is 129 - 1, so the value 0.5 maps to 0.5 x 128 = 64 and 1.0 to 128.
    EXPECT_EQ (knob.lastFrame, 128);
    knob.setValue (0.5, juce::dontSendNotification);
    EXPECT_EQ (knob.getCurrentFrame(), 64);
    knob.setValue (1.0, juce::dontSendNotification);
    EXPECT_EQ (knob.getCurrentFrame(), 128);
}

/** The vector face painted at a proportion into a 70 x 70 image. */
juce::Image paintFace (float proportion, bool enabled = true)
{
    // The style is built from one accent colour, and the face is painted without any knob
    // component.
    const auto style = TavrinKnob::makeKnobStyle (juce::Colour (0xFF156694));
    return guitest::paintInto (70, 70, [&] (juce::Graphics& g)
                               { TavrinKnob::drawVectorFace (g, {0.0f, 0.0f, 70.0f, 70.0f}, proportion, enabled, style); });
}

/** The pixel at radius r along the angle (clockwise from 3 o'clock) of a 70 x 70 face. */
juce::Colour pixelAt (const juce::Image& face, float angle, float r)
{
    // The angle is in radians; image y grows downward, so a positive sine moves down and angles
    // run clockwise. Coordinates are truncated, not rounded.
    return face.getPixelAt ((int) (35.0f + r * std::cos (angle)), (int) (35.0f + r * std::sin (angle)));
}

/** Whether the accent blue shows within 2 pixels of that point (the pointer's sides; its core is dark). */
bool accentNear (const juce::Image& face, float angle, float r)
{
    // Searches a 5 x 5 window because the pointer's core is dark and only its edges carry the
    // accent. A pixel counts as accent when its blue exceeds 120 and beats its red by more than
    // 60.
    const int cx = (int) (35.0f + r * std::cos (angle)), cy = (int) (35.0f + r * std::sin (angle));

    for (int y = cy - 2; y <= cy + 2; ++y)
        for (int x = cx - 2; x <= cx + 2; ++x)
            if (const auto c = face.getPixelAt (x, y); c.getBlue() > 120 && c.getBlue() > c.getRed() + 60)
                return true;

    return false;
}

TEST (KnobFace, VectorPointerSitsAtTheEndStops)
{
    // With y downward, 0.75 pi points to the lower left, 2.25 pi to the lower right and 1.5 pi
    // straight up. Proportion 0.5 gives 0.75 pi + 0.5 x 1.5 pi = 1.5 pi.
    const float start = 0.75f * juce::MathConstants<float>::pi, end = 2.25f * juce::MathConstants<float>::pi;
    const float up = 1.5f * juce::MathConstants<float>::pi;
    // D = 68: the pointer runs from 0.12 D to 0.40 D; 20 units out is on it, the cap's colour elsewhere.
    struct Case
    {
        float proportion;
        float pointerAngle;
        std::vector<float> otherAngles;
    };
    // Each case names the angle that must show the pointer and the angles that must not.
    const Case cases[] = {
        {0.0f, start, {end, up}},
        {0.5f, up, {start, end}},
        {1.0f, end, {start, up}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.proportion);
        const auto face = paintFace (c.proportion);
        EXPECT_TRUE (accentNear (face, c.pointerAngle, 20.0f));

        for (float other : c.otherAngles)
            EXPECT_FALSE (accentNear (face, other, 20.0f));
    }
}

TEST (KnobFace, VectorBodyIsSizedFromTheDiameterAndFadesWhenDisabled)
{
    // 70 x 70 gives D = 68 and a body of 0.78 x 68 = 53.04 units: opaque at radius 25, clear at 28
    // (between the body and the ticks, which start at 0.442 D = 30).
    const auto face = paintFace (0.0f);
    // Angle 0 samples straight to the right of the centre.
    const float right = 0.0f;
    EXPECT_EQ (pixelAt (face, right, 25.0f).getAlpha(), 255);
    // 28.2 lies past the body's radius of 53.04 / 2 = 26.52 but short of the ticks at 30.
    EXPECT_EQ (pixelAt (face, right, 28.2f).getAlpha(), 0);

    const auto disabled = paintFace (0.0f, false);
    const auto a = pixelAt (disabled, right, 25.0f).getAlpha();
    EXPECT_GT (a, 100);
    EXPECT_LT (a, 200) << "every layer at half alpha";
}

TEST (KnobFace, VectorKnobSizesItselfFromTheStyleDiameter)
{
    ToolkitDemoProcessor processor;
    juce::Component parent;
    TavrinKnob knob;
    parent.addAndMakeVisible (knob);
    // The diameter of 10 asked for here is raised to the minimum of 16.
    knob.setUpVector (processor.mix, 10, 10, juce::Slider::RotaryHorizontalVerticalDrag, 10, TavrinKnob::makeKnobStyle (juce::Colours::red));
    EXPECT_TRUE (knob.isProcedural());
    EXPECT_EQ (knob.style.diameter, 16) << "at least 16";
    knob.setImageScale (2);
    // At image scale 2, a vector diameter of 70 still gives 70 x 70 bounds.
    knob.setVectorDiameter (70, true);
    EXPECT_EQ (knob.getBounds(), juce::Rectangle<int> (10, 10, 70, 70));
    // Pins the ring highlight colour that makeKnobStyle derives from the accent colour.
    EXPECT_EQ (TavrinKnob::makeKnobStyle (juce::Colour (0xFF156694)).ringHighlightColour.getARGB(), 0x667DAAC3u);
}

//==============================================================================
TEST (KnobBubbles, PaintedBubbleAndValueEntrySitUnderTheKnob)
{
    WidgetBench bench;
    auto& knob = bench.mixKnob;
    // The bubble sits 5 below the knob's bottom plus the offset, so y = knob.y + h + 5 - 35 - h =
    // knob.y - 30.
    knob.setPopupOffset (0, -35 - knob.getHeight());
    knob.showValueBubble (false);
    auto& bubble = knob.getValueBubble();
    const int textWidth = bubble.font.getStringWidth (bubble.text);
    EXPECT_EQ (bubble.getParentComponent(), &bench.parent);
    EXPECT_EQ (bubble.getY(), knob.getY() - 30);
    EXPECT_EQ (bubble.getX(), knob.getX() + (knob.getWidth() - (textWidth + 20)) / 2);
    EXPECT_EQ (bubble.getWidth(), textWidth + 21);
    EXPECT_TRUE (bubble.isVisible());

    struct Case
    {
        int knobWidth;
        int entryWidth;
    };

    // The entry is never narrower than 50: a 76-wide knob gets 76, and a 40-wide knob gets 50 at x
    // = 100 - (50 - 40) / 2 = 95.
    for (auto c : {Case{76, 76}, Case{40, 50}})
    {
        SCOPED_TRACE (c.knobWidth);
        knob.setPopupOffset (0, 0);
        knob.setBounds (100, 10, c.knobWidth, 50);
        knob.showEditPopup();
        const auto& entry = knob.getEditPopup();
        EXPECT_EQ (entry.getBounds(), juce::Rectangle<int> (100 - (c.entryWidth - c.knobWidth) / 2, 10 + 50 + 5, c.entryWidth, 28));
        // The entry starts with the parameter's own text at a maximum length of 12.
        EXPECT_EQ (entry.editor.getText(), bench.processor.mix->getText (bench.processor.mix->getValue(), 12));
    }
}

TEST (KnobBubbles, BubbleShowsOnPressOrHoverAndGoesAsThePartSays)
{
    {
        SCOPED_TRACE ("without hover: shown on press, hidden 500 ms after release");
        WidgetBench bench;
        auto& knob = bench.mixKnob;
        knob.mouseDown (mouseEvent (knob, 10.0f, 10.0f, M (left)));
        ASSERT_TRUE (knob.hasValueBubble());
        EXPECT_TRUE (knob.getValueBubble().isVisible());
        // The release time lets the mid-hold check be skipped when the pump ran past 450 ms.
        const auto released = juce::Time::getMillisecondCounter();
        knob.mouseUp (mouseEvent (knob, 10.0f, 10.0f, M (left)));
        pumpMessages (150);                                       // waits out part of the bubble's hold after the release: it must still show
        if (juce::Time::getMillisecondCounter() - released < 450) // a loaded machine may have slept past the timer
        {
            EXPECT_TRUE (knob.getValueBubble().isVisible());
        }
        EXPECT_TRUE (guitest::pumpUntil ([&]
                                         { return !knob.getValueBubble().isVisible(); }));
    }
    {
        SCOPED_TRACE ("with hover: shown on enter within 10 ms, gone at once on exit");
        WidgetBench bench;
        auto& knob = bench.mixKnob;
        knob.setShowValueOnHover (true);
        knob.mouseEnter (mouseEvent (knob, 10.0f, 10.0f, {}));
        EXPECT_TRUE (knob.getValueBubble().isVisible());
        // On enter the bubble fades up to the knob's popupOpacity, not to full alpha.
        EXPECT_TRUE (guitest::pumpUntil ([&]
                                         { return std::abs (knob.getValueBubble().getAlpha() - knob.popupOpacity) < 0.01f; }))
            << "faded in";
        knob.mouseExit (mouseEvent (knob, 10.0f, 10.0f, {}));
        EXPECT_FALSE (knob.getValueBubble().isVisible());
        knob.mouseEnter (mouseEvent (knob, 10.0f, 10.0f, {}));
        EXPECT_TRUE (knob.getValueBubble().isVisible()) << "and comes back on the next visit";
    }
    {
        SCOPED_TRACE ("mode 4: no bubble, Shift-click does nothing");
        WidgetBench bench;
        auto& knob = bench.mixKnob;
        // Mode 4 is set with the bench's parent, yet neither a press nor a Shift-click creates a
        // bubble or a value entry.
        knob.setValueDisplayMode (4, &bench.parent);
        knob.mouseDown (mouseEvent (knob, 10.0f, 10.0f, M (left | M::shiftModifier)));
        knob.mouseUp (mouseEvent (knob, 10.0f, 10.0f, M (left | M::shiftModifier)));
        EXPECT_FALSE (knob.hasValueBubble());
        EXPECT_FALSE (knob.hasEditPopup());
    }
}
} // namespace
