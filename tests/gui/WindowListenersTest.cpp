/*
 * Tests the plug-in window end to end through EditorFixture. Each test opens the editor and either
 * clicks, drags or scrolls at points taken from PanelLayout or sets parameters as a host would,
 * then checks the lines the fixture's recorder collected. heard() returns what arrived since its
 * previous call, so tests call it once to start from a clean record, and gesture() builds the
 * begin, value and end lines of one full gesture. Host-side changes use setValue and must appear
 * on the widgets through the window's refresh without echoing back.
 */
#include "EditorFixture.h"
#include "GuiTestSupport.h"

namespace layout = PanelLayout;

namespace
{
// Centre of a layout rectangle, in the window's coordinates, as the click and drag helpers take
// it.
juce::Point<int> centreOf (const layout::Rect& r)
{
    return r.bounds().getCentre();
}
} // namespace

class WindowGestures : public EditorFixture
{
protected:
    // Waits for the editor's posted messages before discarding what opening it sent, so each
    // test's first heard() holds only its own events.
    void SetUp() override
    {
        EditorFixture::SetUp();
        openEditor();
        EXPECT_TRUE (guitest::waitForPostedMessages());
        heard();
    }

    /** Shows one view and lets the refresh settle, with a clean record. */
    void showView (bool circuit)
    {
        window().setCircuitView (circuit);
        EXPECT_TRUE (guitest::waitForPostedMessages());
        heard();
    }
};

TEST_F (WindowGestures, ClicksOnLabelsAndSwitchesSendOneFullGestureEach)
{
    auto* frequency = processor->frequencyParam;
    auto* softClip = processor->softClipParam;

    struct Case
    {
        const char* what;
        juce::Point<int> where;
        const juce::AudioProcessorParameter* parameter;
        float value;
    };
    // Cases run in order on one window, and the Soft Clip cases depend on that order. OFF while
    // off still sends a gesture to 0, ON turns it on, and the two overlap cases move it off and
    // then on, so the last case clicks the switch from on to off. Band label 0 gives 0, label 10
    // gives 1, and click area 4 gives 4 / 10 = 0.4.
    const Case cases[] = {
        {"Linear label", centreOf (layout::bandLabels[0]), frequency, 0.0f},
        {"16000 label", centreOf (layout::bandLabels[10]), frequency, 1.0f},
        {"corner of the 250 click area", layout::bandClickAreas[4].bounds().getTopLeft() + juce::Point<int> (2, 2), frequency, 0.4f},
        {"OFF label while off", {395, 77}, softClip, 0.0f},
        {"ON label", {460, 77}, softClip, 1.0f},
        // Where the two labels overlap, the side of the switch's centre line decides.
        {"OFF letters inside the ON label's bounds", {415, 77}, softClip, 0.0f},
        {"ON letters inside the OFF label's bounds", {440, 77}, softClip, 1.0f},
        {"Soft Clip switch, on to off", centreOf (layout::frontWidgets[5]), softClip, 0.0f},
    };

    showView (false);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // The refresh ticks: the switch shows the previous case's value.
        EXPECT_TRUE (guitest::waitUntil ("the Soft Clip switch to show its value", [&]
                                         { return window().softClipSwitch.getToggleState() == (softClip->getValue() >= 0.5f); }));
        // Drops whatever the wait let through, so the comparison holds only this click.
        heard();
        clickAt (c.where);
        EXPECT_EQ (heard(), gesture (c.parameter, c.value));
    }
}

TEST_F (WindowGestures, ViewLabelsTakeClicksOnlyOnTheirOwnSideOfTheSwitch)
{
    struct Case
    {
        juce::Point<int> where;
        bool circuit;
    };
    // FRONT spans 183..259 and CIRCUIT 223..299; the view switch's centre line is at 241.
    const Case cases[] = {{{200, 512}, false}, {{250, 512}, true}, {{230, 512}, false}, {{290, 512}, true}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.where.toString());
        // Each case starts in the opposite view, so the click must change it.
        processor->circuitView = !c.circuit;
        clickAt (c.where);
        EXPECT_EQ (processor->circuitView.load(), c.circuit);
        EXPECT_EQ (window().viewSwitch.getToggleState(), c.circuit);
    }
    EXPECT_TRUE (heard().empty()) << "the view is no parameter";
}

TEST_F (WindowGestures, AKnobDragIsOneGestureAroundItsValues)
{
    showView (false);
    // A 60 px upward drag on the first front widget, the input knob.
    dragFrom (centreOf (layout::frontWidgets[0]), centreOf (layout::frontWidgets[0]) + juce::Point<int> (0, -60));

    const auto index = std::to_string (processor->inputParam->getParameterIndex());
    const auto events = heard();
    ASSERT_GE (events.size(), 3u);
    EXPECT_EQ (events.front(), "begin " + index);
    EXPECT_EQ (events.back(), "end " + index);
    // Every line between begin and end must start with the input's value prefix; rfind at position
    // 0 acts as a starts-with test.
    for (size_t i = 1; i + 1 < events.size(); ++i)
        EXPECT_EQ (events[i].rfind ("value " + index + " ", 0), 0u) << events[i];
    EXPECT_GT (processor->inputParam->getValue(), 0.5f);
}

TEST_F (WindowGestures, TypedValuesAndBoxChoicesReachTheHost)
{
    auto& w = window();
    const auto mix = std::to_string (processor->mixParam->getParameterIndex());

    // setValueAndText with a synchronous notification stands in for a typed value, which gives one
    // value line formatted to three decimals.
    w.mixKnob.setValueAndText (0.25, juce::sendNotificationSync);
    EXPECT_EQ (heard(), (std::vector<std::string>{"value " + mix + " 0.250"})) << "a typed value sends no gesture";

    // A box choice, unlike a typed value, is sent as a whole gesture; id 4 maps to 0.75.
    w.oversamplingBox.setSelectedId (4, juce::sendNotificationSync);
    EXPECT_EQ (heard(), gesture (processor->oversamplingParam, 0.75f));

    w.noiseSwitch.setToggleState (true, juce::sendNotificationSync);
    EXPECT_EQ (heard(), gesture (processor->noiseParam, 1.0f));
}

TEST_F (WindowGestures, AWheelStepReachesTheHostAsAValueWithoutAGesture)
{
    showView (false);
    // Goes through the real mouse path. Mix begins at its top, so only a downward step can change
    // it.
    guitest::mouseWheel (window().mixKnob, guitest::centreOf (window().mixKnob), 0.0f, -0.5f); // down: "Mix" starts at its top
    EXPECT_TRUE (guitest::waitUntil ("the wheel step to reach the host", [this]
                                     { return !recorder->events.empty(); }));

    const auto events = heard();
    const auto mix = std::to_string (processor->mixParam->getParameterIndex());
    ASSERT_FALSE (events.empty());
    // No begin or end line appears; every line is a value line for mix.
    for (const auto& e : events)
        EXPECT_EQ (e.rfind ("value " + mix + " ", 0), 0u) << e;
    EXPECT_LT (processor->mixParam->getValue(), 1.0f);
    EXPECT_FLOAT_EQ (processor->mixParam->getValue(), (float) window().mixKnob.getValue());
}

TEST_F (WindowGestures, TheOversamplingSwitchTogglesWithTheTransportStopped)
{
    showView (true);
    processor->oversamplingParam->setValueNotifyingHost (0.75f); // "8X", never prepared
    // The window remembers the last non-off choice, and waiting for it to read 3 makes sure the
    // switch will return to 8X.
    EXPECT_TRUE (guitest::waitUntil ("the window's refresh to take 8X as the choice to switch back to", [this]
                                     { return window().lastOversamplingChoice == 3; }));
    heard();

    const auto where = centreOf (layout::circuitWidgets[13]);
    // The switch alternates between off and the remembered 8X (0.75), and each click is a full
    // gesture.
    const float expected[] = {0.0f, 0.75f, 0.0f};
    for (float value : expected)
    {
        SCOPED_TRACE (value);
        clickAt (where);
        EXPECT_EQ (heard(), gesture (processor->oversamplingParam, value));
    }
}

TEST_F (WindowGestures, AHostValueShowsWithinTwoTicksWithoutEcho)
{
    auto& w = window();
    processor->inputParam->setValue (0.8f);
    processor->softClipParam->setValue (1.0f);
    processor->oversamplingParam->setValue (0.5f);
    processor->frequencyParam->setValue (0.7f);
    // Frequency 0.7 selects band 7, as 7 / 10. The box is checked separately because it updates
    // only after a hold-off.
    EXPECT_TRUE (guitest::waitUntil ("the knob, the switch and the band to show the host's values", [&]
                                     { return w.inputKnob.getValue() == (double) processor->inputParam->getValue() && w.softClipSwitch.getToggleState() && w.selectedBandIndex == 7; }));

    EXPECT_DOUBLE_EQ (w.inputKnob.getValue(), (double) processor->inputParam->getValue());
    EXPECT_TRUE (w.softClipSwitch.getToggleState());
    EXPECT_EQ (w.selectedBandIndex, 7);
    EXPECT_TRUE (guitest::waitUntil ("the box to show the host's value after its hold-off", [&]
                                     { return w.oversamplingBox.getSelectedId() == 3; }));
    EXPECT_EQ (w.oversamplingBox.getSelectedId(), 3);
    EXPECT_TRUE (heard().empty()) << "no echo back to the host";
}

TEST_F (WindowGestures, EveryHostValueReachesItsKnobOrSwitchThroughTheRefresh)
{
    auto& w = window();
    auto* input = processor->inputParam;
    const float inputAtStart = input->getValue();

    struct Case
    {
        const char* what;
        juce::RangedAudioParameter* parameter;
        float value;
        std::function<bool()> isShown;
    };

    // The comparison is exact: the knob must carry the parameter's float value unchanged, so even
    // a 0.001 nudge has to show.
    const auto knobShows = [input, &w]
    { return w.inputKnob.getValue() == (double) input->getValue(); };
    // Returns a check bound to one button by reference and to the wanted state by value.
    const auto switchShows = [] (tavrin::TavrinButton& button, bool on)
    { return [&button, on]
      { return button.getToggleState() == on; }; };

    const Case cases[] = {
        {"Input 0.001 up", input, inputAtStart + 0.001f, knobShows},
        {"Input 0.001 down", input, inputAtStart, knobShows},
        {"Soft Clip on", processor->softClipParam, 1.0f, switchShows (w.softClipSwitch, true)},
        {"Soft Clip off", processor->softClipParam, 0.0f, switchShows (w.softClipSwitch, false)},
        {"Noise on", processor->noiseParam, 1.0f, switchShows (w.noiseSwitch, true)},
        {"Noise off", processor->noiseParam, 0.0f, switchShows (w.noiseSwitch, false)},
        {"Band Bypass on", processor->bandBypassParam, 1.0f, switchShows (w.bandBypassSwitch, true)},
        {"Band Bypass off", processor->bandBypassParam, 0.0f, switchShows (w.bandBypassSwitch, false)},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        c.parameter->setValue (c.value); // as a host's set-parameter call does
        // pumpUntil runs the message loop so the refresh can update the widget.
        EXPECT_TRUE (guitest::pumpUntil (c.isShown));
    }

    EXPECT_TRUE (heard().empty()) << "no echo back to the host";
}

TEST_F (WindowGestures, AKnobPressTellsTheHostOnlyWhenItChangesTheValueOrIsHeld)
{
    showView (false);
    // Mouse events go through the editor's peer so that the real press, double-click and drag
    // handling runs. The point is converted from window to editor coordinates.
    auto* peer = editor->getPeer();
    ASSERT_NE (peer, nullptr);
    const auto where = editor->getLocalPoint (&window(), centreOf (layout::frontWidgets[0])).toFloat();
    const auto send = [peer, where] (bool isDown)
    {
        // A release carries no button flag.
        const auto mods = isDown ? juce::ModifierKeys().withFlags (juce::ModifierKeys::leftButtonModifier) : juce::ModifierKeys();
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, where, mods, 0.0f, 0.0f, juce::Time::currentTimeMillis());
    };
    const auto index = std::to_string (processor->inputParam->getParameterIndex());

    {
        SCOPED_TRACE ("a click that turns nothing is no gesture, also after the double-click time");
        send (true);
        send (false);
        pumpMessages (2 * juce::MouseEvent::getDoubleClickTimeout()); // waits out the double-click time: no gesture may begin
        EXPECT_TRUE (heard().empty());
    }
    {
        SCOPED_TRACE ("a press held past the double-click time holds the parameter, as a host's touch mode wants");
        send (true);
        // Held past the double-click time, the press alone begins a gesture, before any movement.
        EXPECT_TRUE (guitest::pumpUntil ([this]
                                         { return !recorder->events.empty(); }));
        send (false);
        EXPECT_TRUE (guitest::waitUntil ("the gesture to end", [this]
                                         { return recorder->events.size() >= 2; }));
        // Only begin and end are sent, because holding the knob changes no value.
        EXPECT_EQ (heard(), (std::vector<std::string>{"begin " + index, "end " + index}));
    }
}
