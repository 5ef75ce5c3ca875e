#include "EditorFixture.h"

namespace layout = PanelLayout;

namespace
{
struct Expected
{
    layout::Rect rect;
    layout::View view;
};

/** Every table entry of the panel with the view that shows it. */
std::vector<Expected> everyPanelEntry()
{
    std::vector<Expected> all;
    for (const auto& r : layout::frontWidgets)
        all.push_back ({r, layout::View::front});
    for (const auto& r : layout::circuitWidgets)
        all.push_back ({r, layout::View::circuit});
    for (const auto& r : layout::bandLabels)
        all.push_back ({r, layout::View::front});
    for (const auto& r : layout::bandClickAreas)
        all.push_back ({r, layout::View::front});
    for (const auto& l : layout::textLabels)
        all.push_back ({l.rect, l.view});
    all.push_back ({layout::viewSwitch, layout::View::both});
    return all;
}

bool isNoiseVolumeGroup (const juce::String& id)
{
    return id == "noiseVolumeKnob" || id == "noiseVolumePlate" || id == "noiseVolumeLabel";
}
} // namespace

using PanelLayoutTest = EditorFixture;

TEST_F (PanelLayoutTest, EveryChildSitsAtItsTableBoundsInItsOwnView)
{
    struct Case
    {
        bool circuit;
        bool noise;
    };
    const Case cases[] = {{false, false}, {true, false}, {true, true}, {false, true}};

    openEditor (false);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.circuit ? "CIRCUIT" : "FRONT") + (c.noise ? " noise on" : " noise off"));
        processor->noiseParam->setValueNotifyingHost (c.noise ? 1.0f : 0.0f);
        window().setCircuitView (c.circuit);

        for (const auto& entry : everyPanelEntry())
        {
            SCOPED_TRACE (entry.rect.name);
            auto* component = child (entry.rect.name);
            ASSERT_NE (component, nullptr);
            EXPECT_EQ (component->getBounds(), entry.rect.bounds());

            bool shown = entry.view == layout::View::both || (entry.view == layout::View::circuit) == c.circuit;
            if (isNoiseVolumeGroup (entry.rect.name))
                shown = c.circuit && c.noise;
            EXPECT_EQ (component->isVisible(), shown);
        }
    }
}

TEST_F (PanelLayoutTest, TheFrontViewShowsOnlyItsOwnControlsBelowTheTopBar)
{
    openEditor (false);
    ASSERT_FALSE (processor->circuitView);

    juce::StringArray expected{"frontBackground", layout::viewSwitch.name};
    for (const auto& r : layout::frontWidgets)
        expected.add (r.name);
    for (const auto& r : layout::bandLabels)
        expected.add (r.name);
    for (const auto& r : layout::bandClickAreas)
        expected.add (r.name);
    for (const auto& l : layout::textLabels)
        if (l.view != layout::View::circuit)
            expected.add (l.rect.name);

    for (auto* c : window().getChildren())
    {
        // The top bar's own controls (and its lock icons) lie in the top 46 units.
        if (!c->isVisible() || c->getBottom() <= 46 || c->getComponentID().isEmpty())
            continue;
        EXPECT_TRUE (expected.contains (c->getComponentID())) << c->getComponentID();
    }

    EXPECT_TRUE (child ("frontBackground")->isVisible());
    EXPECT_FALSE (child ("circuitBackground")->isVisible());
}

TEST_F (PanelLayoutTest, KnobsButtonsAndBoxesAreListedInTheirOrder)
{
    openEditor (false);
    auto& w = window();
    const std::vector<juce::Component*> knobs{&w.inputKnob, &w.outputKnob, &w.mixKnob, &w.artefactsKnob, &w.frontFrequencyKnob,
                                              &w.circuitFrequencyKnob, &w.impedanceKnob, &w.bandKnobs[0], &w.bandKnobs[1], &w.bandKnobs[2],
                                              &w.bandKnobs[3], &w.bandKnobs[4], &w.bandKnobs[5], &w.bandKnobs[6], &w.bandKnobs[7],
                                              &w.bandKnobs[8], &w.bandKnobs[9], &w.noiseVolumeKnob};
    ASSERT_EQ (w.knobs.size(), (int) knobs.size());
    for (size_t i = 0; i < knobs.size(); ++i)
        EXPECT_EQ (w.knobs[(int) i], knobs[i]) << i;

    ASSERT_EQ (w.buttons.size(), 4);
    EXPECT_EQ (w.buttons[0], &w.bypassButton);
    EXPECT_EQ (w.buttons[1], &w.softClipSwitch);
    EXPECT_EQ (w.buttons[2], &w.noiseSwitch);
    EXPECT_EQ (w.buttons[3], &w.bandBypassSwitch);
    ASSERT_EQ (w.boxes.size(), 1);
    EXPECT_EQ (w.boxes[0], &w.oversamplingBox);

    // "OFF", a separator, then "2X" to "16X" with ids 1 to 5.
    EXPECT_EQ (w.oversamplingBox.getNumItems(), 5);
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_EQ (w.oversamplingBox.getItemId (i), i + 1);
        EXPECT_EQ (w.oversamplingBox.getItemText (i), layout::oversamplingItems[(size_t) i].text);
    }
}

TEST_F (PanelLayoutTest, LabelColoursFollowTheirSwitches)
{
    const juce::Colour lit (layout::Colours::litLabel), unlit (layout::Colours::unlitLabel);
    const auto colourOf = [this] (const char* id)
    { return child (id)->findColour (juce::Label::textColourId); };

    processor->softClipParam->setValueNotifyingHost (1.0f);
    processor->bandBypassParam->setValueNotifyingHost (0.0f);
    processor->frequencyParam->setValueNotifyingHost (0.3f);
    openEditor (false);

    EXPECT_EQ (colourOf ("softClipOnLabel"), lit);
    EXPECT_EQ (colourOf ("softClipOffLabel"), unlit);
    EXPECT_EQ (colourOf ("frontLabel"), lit);
    EXPECT_EQ (colourOf ("circuitLabel"), unlit);
    EXPECT_EQ (colourOf ("bandBypassOnLabel"), unlit.brighter (0.6f));
    for (int i = 0; i < layout::numBandLabels; ++i)
        EXPECT_EQ (colourOf (layout::bandLabels[(size_t) i].name), i == 3 ? lit : unlit) << i;

    window().setCircuitView (true);
    processor->bandBypassParam->setValueNotifyingHost (1.0f);
    processor->frequencyParam->setValueNotifyingHost (0.0f);
    pumpMessages (130);
    EXPECT_EQ (colourOf ("circuitLabel"), lit.darker (0.15f));
    EXPECT_EQ (colourOf ("frontLabel"), unlit);
    EXPECT_EQ (colourOf ("bandBypassOnLabel"), lit.darker (0.15f));
    EXPECT_EQ (colourOf ("bandLabel0"), lit);
    EXPECT_EQ (colourOf ("bandLabel3"), unlit);
}
