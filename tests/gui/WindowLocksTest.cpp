/*
 * Drives the editor's lock menus the way a user would and checks two views of the same state after
 * each step: each widget's locked flag, and the processor's locked-parameter list read both as
 * joined text and as names. Every menu choice goes through choose, which hands the item id to the
 * widget and then drains posted messages, because the lock change only lands once those messages
 * run. Further tests cover a host restore, a preset load, a graphics rebuild and closing the
 * editor mid-rebuild, and each checks that locks and view state survive.
 */
#include "EditorFixture.h"

#include "StateKeys.h"
#include "WidgetMessages.h"

namespace
{
// Splits the processor's joined lock text on the shared separator, with no quote characters, so
// the tests can count and search names instead of matching the whole string.
juce::StringArray listOf (const juce::String& text)
{
    return juce::StringArray::fromTokens (text, StateKeys::lockSeparator, "");
}
} // namespace

class WindowLocks : public EditorFixture
{
protected:
    void SetUp() override
    {
        EditorFixture::SetUp();
        openEditor (false);
        // Opening posts messages of its own, so they are drained first; each test then starts from
        // the settled lock list, which already holds DSPBypass.
        EXPECT_TRUE (guitest::waitForPostedMessages());
    }

    /** A menu choice on a widget, delivered as the menu would (the message arrives later). */
    template <typename Widget>
    void choose (Widget& widget, int itemId)
    {
        Widget::contextMenuResult (itemId, &widget);
        EXPECT_TRUE (guitest::waitForPostedMessages());
    }

    void choose (tavrin::TavrinBox& box, int itemId)
    {
        // The box needs its own overload because it takes menu results through a member call, not
        // a static callback. Its item ids also differ: in these tests 5 is Lock and 7 is Lock All.
        box.handleMenuResult (itemId);
        EXPECT_TRUE (guitest::waitForPostedMessages());
    }
};

TEST_F (WindowLocks, ALockOnOneFrequencyKnobLocksBothAndListsItOnce)
{
    auto& w = window();
    // On knobs and buttons the item ids are 1 Lock, 2 Unlock, 3 Lock All and 4 Unlock All. Both
    // frequency knobs drive one parameter, so locking either one flips both and adds Frequency to
    // the list only once.
    choose (w.frontFrequencyKnob, 1); // "Lock"
    EXPECT_TRUE (w.frontFrequencyKnob.locked);
    EXPECT_TRUE (w.circuitFrequencyKnob.locked);
    EXPECT_EQ (processor->getLockedParameterText(), "Frequency|DSPBypass");

    choose (w.circuitFrequencyKnob, 2); // "Unlock" on the other one
    EXPECT_FALSE (w.frontFrequencyKnob.locked);
    EXPECT_FALSE (w.circuitFrequencyKnob.locked);
    EXPECT_EQ (processor->getLockedParameterText(), "DSPBypass");

    choose (w.inputKnob, 3);          // "Lock All"
    choose (w.frontFrequencyKnob, 2); // then "Unlock" the visible Frequency knob
    // After Lock All, a single Unlock must also clear the other frequency knob. The text and the
    // name list must then agree in size, so no stale or duplicated entry remains.
    EXPECT_FALSE (w.circuitFrequencyKnob.locked) << "the menu would say Lock while the parameter stayed locked";
    EXPECT_FALSE (listOf (processor->getLockedParameterText()).contains ("Frequency"));
    EXPECT_EQ (listOf (processor->getLockedParameterText()).size(), processor->getLockedParameterNames().size());
}

TEST_F (WindowLocks, LockAllAndUnlockAllLeaveTheBoxAndTheBypassAsTheyAre)
{
    auto& w = window();

    struct Case
    {
        const char* menu;
        std::function<void()> lockAll;
    };
    // The same Lock All is reached from a knob, a button and the box's own menu. Each case ends
    // with Unlock All, so the next one starts with only DSPBypass locked.
    const Case cases[] = {
        {"knob menu", [&]
         { choose (w.inputKnob, 3); }},
        {"button menu", [&]
         { choose (w.softClipSwitch, 3); }},
        {"box menu", [&]
         { choose (w.oversamplingBox, 7); }},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.menu);
        c.lockAll();
        for (auto* knob : w.knobs)
            EXPECT_TRUE (knob->locked);
        for (auto* button : w.buttons)
            EXPECT_TRUE (button->locked);
        EXPECT_FALSE (w.oversamplingBox.locked) << "Lock All leaves the box unlocked, even from its own menu";
        EXPECT_FALSE (processor->getLockedParameterNames().contains ("Oversampling"));
        auto unique = processor->getLockedParameterNames();
        unique.removeDuplicates (false);
        EXPECT_EQ (unique, processor->getLockedParameterNames()) << "each name once";

        // Unlock All keeps DSPBypass in the list and the bypass button locked, and clears the rest
        // that Lock All added.
        choose (w.inputKnob, 4); // "Unlock All"
        EXPECT_EQ (processor->getLockedParameterText(), "DSPBypass");
        EXPECT_TRUE (w.bypassButton.locked);
    }

    // Locking the box on its own appends Oversampling after DSPBypass. A later Unlock All from
    // another widget leaves it there.
    choose (w.oversamplingBox, 5); // the box's own "Lock"
    EXPECT_TRUE (w.oversamplingBox.locked);
    EXPECT_EQ (processor->getLockedParameterText(), "DSPBypass|Oversampling");
    choose (w.mixKnob, 4);
    EXPECT_EQ (processor->getLockedParameterText(), "DSPBypass|Oversampling") << "Unlock All leaves the box as it is";
}

TEST_F (WindowLocks, TheProcessorsListReachesTheWidgetsAtOnceAndAfterAHostRestore)
{
    closeEditor();
    // Setting the list while the editor is closed checks that a freshly built window reads it
    // during construction.
    processor->setLockedParameterNames ({"Input", "DSPBypass"});
    openEditor (false);
    EXPECT_TRUE (window().inputKnob.locked) << "locked at the end of the build, not a second later";

    // A lock action in the first second keeps what the list said.
    choose (window().mixKnob, 1);
    pumpMessages (1100); // waits out the first second after the build, which must not undo it
    // The expected text fixes the processor's own ordering of names, which is not click order: Mix
    // sits before DSPBypass although it was added after it.
    EXPECT_EQ (processor->getLockedParameterText(), "Input|Mix|DSPBypass");
    EXPECT_TRUE (window().inputKnob.locked);

    // A host restore with the editor open: the widgets take exactly the restored list.
    Quavel other;
    other.setLockedParameterNames ({"Output", "Noise", "DSPBypass"});
    juce::MemoryBlock chunk;
    // A second, separate processor makes the state chunk, so the list reaches this editor only
    // through setStateInformation. waitUntil is needed because the widgets catch up
    // asynchronously.
    other.getStateInformation (chunk);
    processor->setStateInformation (chunk.getData(), (int) chunk.getSize());
    EXPECT_TRUE (guitest::waitUntil ("the widgets to take the restored list", [this]
                                     { return window().outputKnob.locked && window().noiseSwitch.locked && !window().inputKnob.locked; }));

    auto& w = window();
    EXPECT_TRUE (w.outputKnob.locked);
    EXPECT_TRUE (w.noiseSwitch.locked);
    EXPECT_FALSE (w.inputKnob.locked);
    EXPECT_FALSE (w.mixKnob.locked);
    EXPECT_TRUE (w.bypassButton.locked);

    choose (w.artefactsKnob, 1);
    // Artefacts lands second and Noise lands after DSPBypass, again by the processor's order, not
    // by when each was locked.
    EXPECT_EQ (processor->getLockedParameterText(), "Output|Artefacts|DSPBypass|Noise");
}

TEST_F (WindowLocks, APresetLoadLeavesLockedWidgetsAlone)
{
    auto& w = window();
    const auto preset = dataFolder.get() / "test.zbp";
    processor->inputParam->setValueNotifyingHost (0.9f);
    processor->frequencyParam->setValueNotifyingHost (0.5f);
    processor->mixParam->setValueNotifyingHost (0.9f);
    ASSERT_TRUE (processor->savePresetFile (juce::File (preset.string())).wasOk());

    // The live values are moved away from the saved 0.9, 0.5 and 0.9, which makes the load
    // visible: locked Input and Frequency must stay at 0.2, while unlocked Mix takes the preset's
    // 0.9.
    processor->inputParam->setValueNotifyingHost (0.2f);
    processor->frequencyParam->setValueNotifyingHost (0.2f);
    processor->mixParam->setValueNotifyingHost (0.3f);
    // Waits until the knobs mirror the host-side values, so the later check on the input knob's
    // position does not race an update.
    EXPECT_TRUE (guitest::waitUntil ("the knobs to show the host's values", [&]
                                     { return w.inputKnob.getValue() == (double) processor->inputParam->getValue() && w.mixKnob.getValue() == (double) processor->mixParam->getValue(); }));
    choose (w.inputKnob, 1);
    choose (w.frontFrequencyKnob, 1);

    w.loadPresetAndRefresh (preset.string());
    EXPECT_FLOAT_EQ (processor->inputParam->getValue(), 0.2f);
    EXPECT_FLOAT_EQ ((float) w.inputKnob.getValue(), 0.2f);
    EXPECT_FLOAT_EQ (processor->frequencyParam->getValue(), 0.2f);
    EXPECT_EQ (w.selectedBandIndex, 2);
    EXPECT_FLOAT_EQ ((float) w.mixKnob.getValue(), 0.9f);
}

TEST_F (WindowLocks, ARebuildKeepsTheViewColoursAndLocks)
{
    auto& w = window();
    processor->frequencyParam->setValueNotifyingHost (0.4f);
    // Circuit view, a lock and a frequency are set before the rebuild so each can be checked after
    // it. Changing brightness and calling updateGraphics starts the rebuild, and the loading
    // overlay shows at once.
    w.setCircuitView (true);
    choose (w.impedanceKnob, 1);
    processor->brightness = 0.1f;
    w.updateGraphics();
    EXPECT_TRUE (w.loadingOverlay.isVisible());

    EXPECT_TRUE (guitest::waitUntil ("the loading overlay to go", [&]
                                     { return !w.loadingOverlay.isVisible(); }));
    EXPECT_FALSE (w.loadingOverlay.isVisible());
    EXPECT_TRUE (w.impedanceKnob.isVisible());
    EXPECT_FALSE (w.inputKnob.isVisible());
    EXPECT_TRUE (w.impedanceKnob.locked);
    EXPECT_EQ (w.bandLabels[4].findColour (juce::Label::textColourId), w.litLabelColour);
    // The circuit label is expected in the lit colour darkened by 0.15, which keeps it distinct
    // from the band label's plain lit colour.
    EXPECT_EQ (w.circuitLabel->findColour (juce::Label::textColourId), w.litLabelColour.darker (0.15f));
}

TEST_F (WindowLocks, ClosingDuringARebuildPassNeitherCrashesNorHangs)
{
    processor->contrast = 0.2f;
    window().updateGraphics();
    closeEditor();
    // The pass ends and its rebuild, delivered after it, finds no window.
    ASSERT_TRUE (guitest::waitUntil ("the pass to end", []
                                     { return SharedData::getSharedData()->getContrast() == 0.2f; }));
    ASSERT_TRUE (guitest::waitForPostedMessages());
    openEditor (false);
    EXPECT_FALSE (window().loadingOverlay.isVisible());
}
