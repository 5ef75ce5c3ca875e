/*
 * Drives the widgets of a WidgetBench with synthetic mouse, wheel and text events and checks what
 * reaches the host: a GestureRecorder attached to the bench's processor collects begin, value and
 * end lines, and beginOf, valueOf and endOf build the expected ones. Most tests make a fresh bench
 * per case, so every parameter starts at its default and no recording carries over between cases.
 * Parameters are moved with setValue followed by refreshFromParameter, which updates the knob or
 * button without the recorder hearing it. Slider listeners declared inside a test are removed
 * before it returns, since they are destroyed before the bench.
 */
#include "WidgetBench.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace
{
using namespace widgettest;
using Events = std::vector<std::string>;
using M = juce::ModifierKeys;

/** JUCE 7.0.5's velocity ("fine") drag step for a mouse movement of the given pixels (rotary slider, default settings). */
double fineStep (double pixels)
{
    const double maxSpeed = 200.0;
    const double speed = juce::jlimit (0.0, maxSpeed, std::abs (pixels));
    // The step grows with speed along a rising stretch of the sine. A movement of 1 pixel or less
    // gives sin(1.5π) = −1 and a step of 0, and 101 pixels or more reach sin(2π) = 0 and the full
    // 0.2. For 25 pixels, (25 − 1) / 200 = 0.12, sin(1.62π) ≈ −0.930 and the step ≈ 0.014. For 10
    // pixels the ratio is 0.045 and the step ≈ 0.002.
    const double step = 0.2 * (1.0 + std::sin (juce::MathConstants<double>::pi * (1.5 + juce::jmin (0.5, juce::jmax (0.0, speed - 1.0) / maxSpeed))));
    // A negative movement gives the same step with the sign flipped, so a drag down or left steps
    // down by the same amount.
    return pixels < 0 ? -step : step;
}

// Presses at a fixed start of (10, 10), drags through each point of path with that start as the
// down position, and releases at the last point. The path must not be empty, since the release
// reads its last element. The same modifiers, plus the left button, are held throughout, so a Ctrl
// drag stays a fine drag from press to release.
void drag (juce::Component& c, int modifiers, std::initializer_list<juce::Point<float>> path)
{
    const juce::Point<float> start{10.0f, 10.0f};
    c.mouseDown (mouseEvent (c, start.x, start.y, M (left | modifiers)));

    for (auto p : path)
        c.mouseDrag (mouseEvent (c, p.x, p.y, M (left | modifiers), 1, start));

    auto last = *(path.end() - 1);
    c.mouseUp (mouseEvent (c, last.x, last.y, M (left | modifiers), 1, start));
}

// Uses the value-entry bubble as a user would: opens it, puts the text in without a change
// notification, then calls the Return handler directly, so the knob parses and applies the text
// exactly once.
void typeValue (tavrin::TavrinKnob& knob, const juce::String& text)
{
    knob.showEditPopup();
    auto& entry = knob.getEditPopup();
    entry.editor.setText (text, false);
    entry.textEditorReturnKeyPressed (entry.editor);
}

TEST (WidgetGestures, EveryInteractionReachesTheHostAsTheWindowWouldSendIt)
{
    // One scenario. act drives a fresh bench and expected builds the host lines from that same
    // bench, because the parameter pointers and indices belong to its processor.
    struct Case
    {
        const char* name;
        std::function<void (WidgetBench&)> act;
        std::function<Events (WidgetBench&)> expected;
    };

    // Mix starts at 0.5. In the plain drag, (10, −15) is dx 0 and dy −25 from the start, so 0.5 +
    // 25 / 250 = 0.6; (20, −15) adds dx 10, giving 0.5 + 35 / 250 = 0.64. Mode starts at its first
    // step, 0, and moves in steps of 0.25, so one step down wraps to 1.0. A wheel of 0.1 on mix
    // expects 0.5 + 0.015, printed as 0.515.
    const Case cases[] = {
        {"drag: one gesture, values from start + (dx - dy) / 250",
         [] (WidgetBench& b)
         { drag (b.mixKnob, 0, {{10.0f, -15.0f}, {20.0f, -15.0f}}); },
         [] (WidgetBench& b)
         { return Events{beginOf (b.processor.mix), valueOf (b.processor.mix, 0.6), valueOf (b.processor.mix, 0.64), endOf (b.processor.mix)}; }},
        {"fine drag (Ctrl): velocity steps from the last position",
         [] (WidgetBench& b)
         { drag (b.mixKnob, M::ctrlModifier, {{10.0f, -15.0f}, {20.0f, -15.0f}}); },
         [] (WidgetBench& b)
         {
             // The first fine step covers the 25 pixels from the press to (10, −15), giving 0.5
             // plus about 0.014.
             const double first = 0.5 + fineStep (25.0);
             // The second step measures only the 10 pixels since the previous position, not the 35
             // since the press, so it adds only about 0.002.
             return Events{beginOf (b.processor.mix), valueOf (b.processor.mix, first), valueOf (b.processor.mix, first + fineStep (10.0)), endOf (b.processor.mix)};
         }},
        {"wheel up on a discrete knob: one step, no gesture",
         [] (WidgetBench& b)
         { wheel (b.modeKnob, 0.2f); },
         [] (WidgetBench& b)
         { return Events{valueOf (b.processor.mode, 0.25)}; }},
        {"wheel down at the first step wraps to the last",
         [] (WidgetBench& b)
         { wheel (b.modeKnob, -0.2f); },
         [] (WidgetBench& b)
         { return Events{valueOf (b.processor.mode, 1.0)}; }},
        {"reversed wheel up steps down",
         [] (WidgetBench& b)
         { wheel (b.modeKnob, 0.2f, 0.0f, true); },
         [] (WidgetBench& b)
         { return Events{valueOf (b.processor.mode, 1.0)}; }},
        {"zero-delta wheel (sideways scroll) changes nothing",
         [] (WidgetBench& b)
         {
             // A purely sideways wheel on the discrete knob and an all-zero wheel on the
             // continuous one must both be dropped.
             wheel (b.modeKnob, 0.0f, 0.3f);
             wheel (b.mixKnob, 0.0f, 0.0f);
         },
         [] (WidgetBench& b)
         { return Events{}; }},
        {"wheel on a continuous knob: JUCE's step of 0.15 x delta, inside JUCE's own drag bracket",
         [] (WidgetBench& b)
         { wheel (b.mixKnob, 0.1f); },
         [] (WidgetBench& b)
         { return Events{beginOf (b.processor.mix), valueOf (b.processor.mix, 0.5 + 0.15 * 0.1f), endOf (b.processor.mix)}; }},
        {"double-click resets to the default inside a gesture",
         [] (WidgetBench& b)
         {
             // setValue reaches no host listener, so the recorder hears only the reset.
             // refreshFromParameter then moves the knob to 0.2, so the double-click starts from a
             // known value.
             b.processor.gain->setValue (0.2f);
             b.gainKnob.refreshFromParameter();
             // The double-click alone, with a click count of 2, wraps the reset in its own begin
             // and end.
             b.gainKnob.mouseDoubleClick (mouseEvent (b.gainKnob, 10.0f, 10.0f, M (left), 2));
         },
         [] (WidgetBench& b)
         { return Events{beginOf (b.processor.gain), valueOf (b.processor.gain, b.processor.gain->getDefaultValue()), endOf (b.processor.gain)}; }},
        {"Alt-click resets too",
         [] (WidgetBench& b)
         {
             b.processor.gain->setValue (0.9f);
             b.gainKnob.refreshFromParameter();
             // With Alt held on both the press and the release, the pair yields the same single
             // gesture around the default as the double-click.
             b.gainKnob.mouseDown (mouseEvent (b.gainKnob, 10.0f, 10.0f, M (left | M::altModifier)));
             b.gainKnob.mouseUp (mouseEvent (b.gainKnob, 10.0f, 10.0f, M (left | M::altModifier)));
         },
         [] (WidgetBench& b)
         { return Events{beginOf (b.processor.gain), valueOf (b.processor.gain, b.processor.gain->getDefaultValue()), endOf (b.processor.gain)}; }},
        {"typed valid value: sent once, no gesture",
         [] (WidgetBench& b)
         { typeValue (b.mixKnob, "25"); },
         [] (WidgetBench& b)
         { return Events{valueOf (b.processor.mix, 0.25)}; }},
        {"typed decibels follow the parameter's law",
         [] (WidgetBench& b)
         { typeValue (b.gainKnob, "-6 dB"); },
         [] (WidgetBench& b)
         { return Events{valueOf (b.processor.gain, b.processor.gain->getValueForText ("-6"))}; }},
        {"typed value out of range is clamped to the end",
         [] (WidgetBench& b)
         { typeValue (b.mixKnob, "150"); },
         [] (WidgetBench& b)
         { return Events{valueOf (b.processor.mix, 1.0)}; }},
        {"typed unreadable text sends nothing",
         [] (WidgetBench& b)
         {
             // Text the mix knob cannot read, a letter mode cannot read, and empty text on gain
             // all leave their parameters untouched.
             typeValue (b.mixKnob, "loud");
             typeValue (b.modeKnob, "Z");
             typeValue (b.gainKnob, "");
         },
         [] (WidgetBench& b)
         { return Events{}; }},
        {"toggle click: a whole gesture of 1",
         [] (WidgetBench& b)
         {
             // Power starts off, so the press and release together send one gesture to 1.
             b.powerToggle.mouseDown (mouseEvent (b.powerToggle, 5.0f, 5.0f, M (left)));
             b.powerToggle.mouseUp (mouseEvent (b.powerToggle, 5.0f, 5.0f, M (left)));
         },
         [] (WidgetBench& b)
         { return Events{beginOf (b.processor.power), valueOf (b.processor.power, 1.0), endOf (b.processor.power)}; }},
        {"wheel over a toggle sets it with a click",
         [] (WidgetBench& b)
         {
             // Three wheel events, one of them sideways only, produce two whole gestures: on, then
             // back off. A wheel on a toggle clicks it instead of sending a bare value.
             wheel (b.powerToggle, 0.2f);
             wheel (b.powerToggle, 0.005f);
             wheel (b.powerToggle, 0.0f, 0.2f);
         },
         [] (WidgetBench& b)
         {
             return Events{beginOf (b.processor.power), valueOf (b.processor.power, 1.0), endOf (b.processor.power),
                           beginOf (b.processor.power), valueOf (b.processor.power, 0.0), endOf (b.processor.power)};
         }},
        {"push-button click and wheel over it reach no parameter",
         [] (WidgetBench& b)
         {
             // The push button has no parameter. Its click reaches only the bridge's click
             // handler, and the recorder hears nothing from either the click or the wheel.
             b.pushButton.mouseDown (mouseEvent (b.pushButton, 5.0f, 5.0f, M (left)));
             b.pushButton.mouseUp (mouseEvent (b.pushButton, 5.0f, 5.0f, M (left)));
             wheel (b.pushButton, 0.2f);
             wheel (b.pushButton, -0.2f);
         },
         [] (WidgetBench& b)
         { return Events{}; }},
    };

    // Each case gets its own bench and recorder, and the recorder is built after the bench, so
    // nothing from set-up is counted. SCOPED_TRACE tags any failure with the case name.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        WidgetBench bench;
        GestureRecorder recorder (bench.processor);
        c.act (bench);
        EXPECT_EQ (recorder.events, c.expected (bench));
    }
}

// Checks a double-click from the slider listeners' side. The first click is an empty start/end
// pair. The second press opens a drag in which the double-click resets mix to its default, and the
// small drag before release leaves that value unchanged.
TEST (WidgetGestures, ADoubleClickResetsInsideTheSecondPressWhichThenTurnsNothing)
{
    WidgetBench bench;
    auto& knob = bench.mixKnob;
    bench.processor.mix->setValue (0.2f);
    knob.refreshFromParameter();

    /** What the knob's slider listeners hear, in order. */
    struct DragLog : juce::Slider::Listener
    {
        // Values are printed to three decimals so they compare with the reset value, which is
        // formatted the same way below.
        void sliderValueChanged (juce::Slider* s) override { events.push_back ("value " + juce::String (s->getValue(), 3).toStdString()); }
        void sliderDragStarted (juce::Slider*) override { events.push_back ("start"); }
        void sliderDragEnded (juce::Slider*) override { events.push_back ("end"); }
        Events events;
    } log;
    knob.addListener (&log);

    // The events of a real double-click, then a hand's jitter before the release.
    const juce::Point<float> at{10.0f, 10.0f};
    // First click: press and release at one spot, so it turns nothing and yields only start and
    // end.
    knob.mouseDown (mouseEvent (knob, at.x, at.y, M (left)));
    knob.mouseUp (mouseEvent (knob, at.x, at.y, M (left)));
    // The second press carries a click count of 2 and opens the drag; mouseDoubleClick follows
    // inside it, in the order JUCE delivers them.
    knob.mouseDown (mouseEvent (knob, at.x, at.y, M (left), 2));
    knob.mouseDoubleClick (mouseEvent (knob, at.x, at.y, M (left), 2));
    // A jitter of 2 px right and 1 px up that must not turn the knob after the reset.
    knob.mouseDrag (mouseEvent (knob, at.x + 2.0f, at.y - 1.0f, M (left), 2, at));
    knob.mouseUp (mouseEvent (knob, at.x + 2.0f, at.y - 1.0f, M (left), 2, at));

    const auto reset = juce::String (bench.processor.mix->getDefaultValue(), 3).toStdString();
    EXPECT_EQ (log.events, (Events{"start", "end", "start", "value " + reset, "end"}));
    EXPECT_FLOAT_EQ (bench.processor.mix->getValue(), bench.processor.mix->getDefaultValue());
    // The log is declared after the bench and destroyed before it, so it must leave the knob's
    // listener list first.
    knob.removeListener (&log);
}

TEST (WidgetGestures, PushButtonClicksOnPressWheelNeverClicksIt)
{
    WidgetBench bench;
    auto& push = bench.pushButton;
    // The click fires on the press, not on the release, and the toggle state stands for the down
    // image.
    push.mouseDown (mouseEvent (push, 5.0f, 5.0f, M (left)));
    EXPECT_EQ (bench.clickCount (push), 1) << "clicks on mouse-down";
    EXPECT_TRUE (push.getToggleState()) << "down image while pressed";
    push.mouseUp (mouseEvent (push, 5.0f, 5.0f, M (left)));
    EXPECT_TRUE (push.getToggleState()) << "flash lasts 80 ms after release";
    // Passes only once the flash timer has cleared the toggle state.
    EXPECT_TRUE (guitest::waitUntil ("the flash to end", [&]
                                     { return !push.getToggleState(); }));
    EXPECT_FALSE (push.getToggleState());

    // Wheel events in both directions must neither click the button nor light it.
    wheel (push, 0.5f);
    wheel (push, -0.5f);
    EXPECT_EQ (bench.clickCount (push), 1);
    EXPECT_FALSE (push.getToggleState());
}

TEST (WidgetGestures, RefreshFromTheParameterShowsTheValueAndSendsNothing)
{
    WidgetBench bench;
    GestureRecorder recorder (bench.processor);
    struct SliderCount : juce::Slider::Listener
    {
        void sliderValueChanged (juce::Slider*) override { ++changes; }
        int changes = 0;
    } sliderCount;
    bench.mixKnob.addListener (&sliderCount);

    // A host automates the parameters: setValue, as a host's set-parameter call does.
    bench.processor.mix->setValue (0.3f);
    bench.processor.power->setValue (1.0f);
    bench.mixKnob.refreshFromParameter();
    bench.powerToggle.refreshFromParameter();

    EXPECT_FLOAT_EQ ((float) bench.mixKnob.getValue(), 0.3f);
    EXPECT_TRUE (bench.powerToggle.getToggleState());
    // With 11 frames, 0.3 of the range lands on frame 3 of 0..10.
    EXPECT_EQ (bench.mixKnob.getCurrentFrame(), 3);

    // Lets any asynchronous notification arrive before checking that neither the host nor the
    // slider listeners heard anything.
    pumpMessages();
    EXPECT_TRUE (recorder.events.empty());
    EXPECT_EQ (sliderCount.changes, 0);

    // While the user holds the knob a refresh changes nothing (the press itself opens a gesture).
    bench.mixKnob.mouseDown (mouseEvent (bench.mixKnob, 10.0f, 10.0f, M (left)));
    // While the knob is held, a refresh must not overwrite what the user is turning, so the knob
    // keeps 0.3.
    bench.processor.mix->setValue (0.9f);
    bench.mixKnob.refreshFromParameter();
    EXPECT_FLOAT_EQ ((float) bench.mixKnob.getValue(), 0.3f);
    // After the release, the next refresh takes the host's 0.9.
    bench.mixKnob.mouseUp (mouseEvent (bench.mixKnob, 10.0f, 10.0f, M (left)));
    bench.mixKnob.refreshFromParameter();
    EXPECT_FLOAT_EQ ((float) bench.mixKnob.getValue(), 0.9f);

    pumpMessages();
    // A press and release without movement give only begin and end, with no value line.
    EXPECT_EQ (recorder.events, (Events{beginOf (bench.processor.mix), endOf (bench.processor.mix)}));
    // The refreshes moved the slider twice without telling its listeners.
    EXPECT_EQ (sliderCount.changes, 0);
    bench.mixKnob.removeListener (&sliderCount);
}

TEST (WidgetGestures, UnreadableTypedTextRestoresTheShownText)
{
    WidgetBench bench;
    bench.processor.mix->setValue (0.4f);
    bench.mixKnob.refreshFromParameter();
    // Unreadable text leaves the parameter at 0.4 and puts the parameter's own text for 0.4 back
    // in the editor.
    typeValue (bench.mixKnob, "loud");
    EXPECT_EQ (bench.mixKnob.getEditPopup().editor.getText(), bench.processor.mix->getText (0.4f, 12));
    EXPECT_FLOAT_EQ (bench.processor.mix->getValue(), 0.4f);

    SCOPED_TRACE ("the value label of display mode 0 follows the same rule");
    GestureRecorder recorder (bench.processor);
    // Display mode 0 edits through valueLabel rather than the bubble.
    bench.modeKnob.setValueDisplayMode (0, nullptr);
    // A synchronous notification makes the label's listener parse the text at once. "Z" is
    // rejected and the label returns to "A", mode's text at 0. "C" is accepted and sends 0.5 once,
    // with no gesture.
    bench.modeKnob.valueLabel.setText ("Z", juce::sendNotificationSync);
    EXPECT_EQ (bench.modeKnob.valueLabel.getText(), "A") << "unreadable: the label shows the value again";
    bench.modeKnob.valueLabel.setText ("C", juce::sendNotificationSync);
    EXPECT_EQ (bench.modeKnob.valueLabel.getText(), "C");
    EXPECT_EQ (recorder.events, (Events{valueOf (bench.processor.mode, 0.5)}));

    // Out-of-range text is clamped, so the editor shows the text for 1.0, and the bubble stays
    // visible.
    typeValue (bench.mixKnob, "150 %");
    EXPECT_EQ (bench.mixKnob.getEditPopup().editor.getText(), bench.processor.mix->getText (1.0f, 12));
    EXPECT_TRUE (bench.mixKnob.getEditPopup().isVisible()) << "the bubble stays open for the next try";
}

TEST (WidgetGestures, LeftHandedModeSwapsTheButtonsOfKnobsAndButtons)
{
    {
        SCOPED_TRACE ("button: a left click opens the menu and does not press");
        WidgetBench bench;
        GestureRecorder recorder (bench.processor);
        // The button takes the flag as a plain field, while the knob takes it through
        // setLeftHandedMouse.
        bench.powerToggle.leftHandedMouse = true;
        bench.powerToggle.mouseDown (mouseEvent (bench.powerToggle, 5.0f, 5.0f, M (left)));
        bench.powerToggle.mouseUp (mouseEvent (bench.powerToggle, 5.0f, 5.0f, M (left)));
        // openedMenu clears the built menu, so the check after the right click reports only that
        // click.
        EXPECT_TRUE (openedMenu (bench.powerToggle));
        EXPECT_TRUE (recorder.events.empty());

        SCOPED_TRACE ("button: a right click presses");
        bench.powerToggle.mouseDown (mouseEvent (bench.powerToggle, 5.0f, 5.0f, M (right)));
        bench.powerToggle.mouseUp (mouseEvent (bench.powerToggle, 5.0f, 5.0f, M (right)));
        EXPECT_FALSE (openedMenu (bench.powerToggle));
        EXPECT_EQ (recorder.events, (Events{beginOf (bench.processor.power), valueOf (bench.processor.power, 1.0), endOf (bench.processor.power)}));
    }
    {
        SCOPED_TRACE ("push button: a right press is released like a left one");
        WidgetBench bench;
        bench.pushButton.leftHandedMouse = true;
        // Under left-handed mode a right press clicks once and, once released, ends its flash as a
        // left press would.
        bench.pushButton.mouseDown (mouseEvent (bench.pushButton, 5.0f, 5.0f, M (right)));
        bench.pushButton.mouseUp (mouseEvent (bench.pushButton, 5.0f, 5.0f, M (right)));
        EXPECT_EQ (bench.clickCount (bench.pushButton), 1);
        EXPECT_TRUE (guitest::waitUntil ("the flash to end", [&]
                                         { return !bench.pushButton.getToggleState(); }));
        EXPECT_FALSE (bench.pushButton.getToggleState());
    }
    {
        SCOPED_TRACE ("knob: left click opens the menu, right drag turns, Shift opens value entry");
        WidgetBench bench;
        GestureRecorder recorder (bench.processor);
        bench.mixKnob.setLeftHandedMouse (true);
        bench.mixKnob.mouseDown (mouseEvent (bench.mixKnob, 10.0f, 10.0f, M (left)));
        bench.mixKnob.mouseUp (mouseEvent (bench.mixKnob, 10.0f, 10.0f, M (left)));
        EXPECT_TRUE (openedMenu (bench.mixKnob));
        EXPECT_TRUE (recorder.events.empty());

        bench.mixKnob.mouseDown (mouseEvent (bench.mixKnob, 10.0f, 10.0f, M (right)));
        // A right drag 25 px up turns mix from 0.5 to 0.6, just as a plain left drag does.
        bench.mixKnob.mouseDrag (mouseEvent (bench.mixKnob, 10.0f, -15.0f, M (right), 1, {10.0f, 10.0f}));
        bench.mixKnob.mouseUp (mouseEvent (bench.mixKnob, 10.0f, -15.0f, M (right), 1, {10.0f, 10.0f}));
        EXPECT_FALSE (openedMenu (bench.mixKnob));
        EXPECT_EQ (recorder.events, (Events{beginOf (bench.processor.mix), valueOf (bench.processor.mix, 0.6), endOf (bench.processor.mix)}));

        // Shift with either button opens value entry. hideEditPopup closes it before the next try,
        // so each visibility check starts fresh.
        for (auto button : {left, right})
        {
            bench.mixKnob.mouseDown (mouseEvent (bench.mixKnob, 10.0f, 10.0f, M (button | M::shiftModifier)));
            EXPECT_TRUE (bench.mixKnob.hasEditPopup() && bench.mixKnob.getEditPopup().isVisible());
            bench.mixKnob.hideEditPopup (0, true);
        }
    }
}

TEST (WidgetGestures, PopupMenuClickIsRightOrCtrlOnButtonsAndRightOnlyOnKnobs)
{
    struct Case
    {
        const char* name;
        bool onKnob;
        int mods;
        bool opensMenu;
    };
    const Case cases[] = {
        {"right click on a button", false, right, true},
        {"Ctrl click on a button", false, left | M::ctrlModifier, true},
        {"left click on a button", false, left, false},
        {"right click on a knob", true, right, true},
        {"Ctrl click on a knob turns it instead", true, left | M::ctrlModifier, false},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        WidgetBench bench;
        // A ternary needs one type on both sides, so the knob is cast to a base the button also
        // has. target and widget are the same object, seen as a component and as a lockable
        // widget.
        juce::Component& target = c.onKnob ? static_cast<juce::Component&> (bench.mixKnob) : bench.powerToggle;
        tavrin::LockableWidget& widget = c.onKnob ? static_cast<tavrin::LockableWidget&> (bench.mixKnob) : bench.powerToggle;
        // On the knob, Ctrl starts a fine drag rather than opening a menu, which is why that case
        // expects no menu.
        target.mouseDown (mouseEvent (target, 5.0f, 5.0f, M (c.mods)));
        target.mouseUp (mouseEvent (target, 5.0f, 5.0f, M (c.mods)));
        EXPECT_EQ (openedMenu (widget), c.opensMenu);
    }

    SCOPED_TRACE ("a push button without parameter ignores the menu click entirely");
    WidgetBench bench;
    // A right click on a push button without a parameter gives no menu, no click and no lit image.
    bench.pushButton.mouseDown (mouseEvent (bench.pushButton, 5.0f, 5.0f, M (right)));
    bench.pushButton.mouseUp (mouseEvent (bench.pushButton, 5.0f, 5.0f, M (right)));
    EXPECT_FALSE (openedMenu (bench.pushButton));
    EXPECT_EQ (bench.clickCount (bench.pushButton), 0);
    EXPECT_FALSE (bench.pushButton.getToggleState());
}
} // namespace

namespace
{
TEST (WidgetGestures, MomentaryButtonDrivesItsParameterToOneAndBackAndSurvivesDeletion)
{
    WidgetBench bench;
    GestureRecorder recorder (bench.processor);
    // Held by unique_ptr so the test can delete the button while its release is still pending.
    auto momentary = std::make_unique<tavrin::TavrinButton>();
    bench.parent.addAndMakeVisible (*momentary);
    momentary->setUpToggle (bench.processor.clip, makeSolidImage (20, 20, juce::Colours::grey), makeSolidImage (20, 20, juce::Colours::red), 0, 0);
    // Clicking no longer flips the state. The momentary flag makes a press drive clip to 1 and a
    // later, scheduled release drive it back to 0.
    momentary->setClickingTogglesState (false);
    momentary->momentary = true;

    momentary->mouseDown (mouseEvent (*momentary, 5.0f, 5.0f, M (left)));
    momentary->mouseUp (mouseEvent (*momentary, 5.0f, 5.0f, M (left)));
    // clip belongs to the processor, so the pointer stays valid after the button is gone.
    const auto* clip = bench.processor.clip;
    // The release arrives asynchronously, so the test pumps until all six lines are in: a gesture
    // to 1, then one to 0.
    EXPECT_TRUE (guitest::pumpUntil ([&]
                                     { return recorder.events.size() == 6; }));
    EXPECT_EQ (recorder.events, (Events{beginOf (clip), valueOf (clip, 1.0), endOf (clip), beginOf (clip), valueOf (clip, 0.0), endOf (clip)}));

    // The release scheduled by a press must not touch a button deleted in the meantime.
    recorder.events.clear();
    momentary->mouseDown (mouseEvent (*momentary, 5.0f, 5.0f, M (left)));
    momentary->mouseUp (mouseEvent (*momentary, 5.0f, 5.0f, M (left)));
    momentary.reset();
    pumpMessages (200); // waits out the release the press scheduled, which must find no button
    EXPECT_EQ (recorder.events, (Events{beginOf (clip), valueOf (clip, 1.0), endOf (clip)}));
}

TEST (WidgetGestures, KnobFollowsTheParameterAgainAfterItsMenuWasOpened)
{
    WidgetBench bench;
    // A right press opens the modal context menu, so the knob sees the press but never its
    // release.
    bench.mixKnob.mouseDown (mouseEvent (bench.mixKnob, 10.0f, 10.0f, M (right)));
    ASSERT_TRUE (guitest::waitForModalComponent());
    dismissMenus(); // the release went to the menu, never to the knob
    bench.processor.mix->setValue (0.8f);
    // The knob must not still count itself held, since a held knob ignores refreshes; the host's
    // 0.8 must show.
    bench.mixKnob.refreshFromParameter();
    EXPECT_FLOAT_EQ ((float) bench.mixKnob.getValue(), 0.8f);
}
} // namespace
