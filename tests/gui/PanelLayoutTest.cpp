/*
 * Checks the editor window's panel against a hand-typed table of each component's bounds in design
 * units, its view and its label text. The first test walks the FRONT and CIRCUIT views with the
 * noise parameter off and on, and checks bounds, text and visibility for every entry. The second
 * shows that, in the FRONT view, nothing visible below the top bar lies outside the table. The
 * rest check the order of the window's knob, button and box lists, the oversampling box's items,
 * and label colours that follow the soft-clip, view, band-bypass and frequency settings.
 */
#include "EditorFixture.h"

namespace layout = PanelLayout;

namespace
{
// The view an entry belongs to. The visibility check tests only for circuit, so a front entry is
// shown exactly when the circuit view is off, and a both entry in either view.
enum class Shown
{
    front,
    circuit,
    both
};

/** Where a component of the panel belongs, in design units, typed in here by hand rather than
    read from PanelLayout: a wrong number in the window's own tables shows as a mismatch. */
struct Expected
{
    // Looked up as a component ID through the fixture's child(), so it must match the ID the
    // window gives the component.
    const char* id;
    int x, y, w, h;
    Shown view;
    const char* text = nullptr; // a label's text, when it is a label

    // Compared with getBounds, which is the position inside the parent window, in the same units
    // as the table.
    juce::Rectangle<int> bounds() const { return {x, y, w, h}; }
};

// Captions sit at fixed offsets from their knobs. A small knob's caption starts 10 units to its
// left, is 20 units wider and lies 82 units lower: inputKnob at (20, 63) gives inCaption at (10,
// 145), 96 wide. Click areas follow the same idea: bandLabel0 at (217, 439) gives bandClickArea0
// at (203, 424).
const Expected panelEntries[] = {
    // Knobs and switches of the FRONT view: a small knob is 76 x 85, the big one 261 x 274.
    {"inputKnob", 20, 63, 76, 85, Shown::front},
    {"outputKnob", 20, 163, 76, 85, Shown::front},
    {"mixKnob", 20, 485, 76, 85, Shown::front},
    {"artefactsKnob", 386, 485, 76, 85, Shown::front},
    {"frontFrequencyKnob", 110, 188, 261, 274, Shown::front},
    {"softClipSwitch", 400, 83, 56, 30, Shown::front},
    {"viewSwitch", 213, 518, 56, 30, Shown::both},

    // The band labels and, (-14, -15) from each, its 76 x 60 click area.
    {"bandLabel0", 217, 439, 45, 20, Shown::front, "Linear"},
    {"bandLabel1", 118, 400, 45, 20, Shown::front, "31.5"},
    {"bandLabel2", 85, 330, 45, 20, Shown::front, "63"},
    {"bandLabel3", 83, 270, 45, 20, Shown::front, "125"},
    {"bandLabel4", 116, 213, 45, 20, Shown::front, "250"},
    {"bandLabel5", 184, 174, 45, 20, Shown::front, "500"},
    {"bandLabel6", 249, 174, 45, 20, Shown::front, "1000"},
    {"bandLabel7", 326, 213, 45, 20, Shown::front, "2000"},
    {"bandLabel8", 357, 270, 45, 20, Shown::front, "4000"},
    {"bandLabel9", 358, 330, 45, 20, Shown::front, "8000"},
    {"bandLabel10", 324, 400, 45, 20, Shown::front, "16000"},
    {"bandClickArea0", 203, 424, 76, 60, Shown::front},
    {"bandClickArea1", 104, 385, 76, 60, Shown::front},
    {"bandClickArea2", 71, 315, 76, 60, Shown::front},
    {"bandClickArea3", 69, 255, 76, 60, Shown::front},
    {"bandClickArea4", 102, 198, 76, 60, Shown::front},
    {"bandClickArea5", 170, 159, 76, 60, Shown::front},
    {"bandClickArea6", 235, 159, 76, 60, Shown::front},
    {"bandClickArea7", 312, 198, 76, 60, Shown::front},
    {"bandClickArea8", 343, 255, 76, 60, Shown::front},
    {"bandClickArea9", 344, 315, 76, 60, Shown::front},
    {"bandClickArea10", 310, 385, 76, 60, Shown::front},

    // The CIRCUIT view: the bare knobs are 53 x 69 and 38 x 52.
    {"circuitFrequencyKnob", 213, 290, 53, 69, Shown::circuit},
    {"impedanceKnob", 46, 165, 38, 52, Shown::circuit},
    {"bandKnob1", 135, 377, 38, 52, Shown::circuit},
    {"bandKnob2", 107, 324, 38, 52, Shown::circuit},
    {"bandKnob3", 109, 265, 38, 52, Shown::circuit},
    {"bandKnob4", 140, 215, 38, 52, Shown::circuit},
    {"bandKnob5", 192, 186, 38, 52, Shown::circuit},
    {"bandKnob6", 251, 186, 38, 52, Shown::circuit},
    {"bandKnob7", 303, 215, 38, 52, Shown::circuit},
    {"bandKnob8", 333, 266, 38, 52, Shown::circuit},
    {"bandKnob9", 335, 325, 38, 52, Shown::circuit},
    {"bandKnob10", 308, 377, 38, 52, Shown::circuit},
    {"oversamplingBox", 317, 125, 79, 25, Shown::circuit},
    {"oversamplingSwitch", 373, 125, 18, 21, Shown::circuit},
    {"noiseSwitch", 140, 466, 200, 21, Shown::circuit},
    {"noiseVolumeKnob", 100, 459, 38, 52, Shown::circuit},
    {"bandBypassSwitch", 412, 373, 34, 47, Shown::circuit},
    {"impedancePlate", 44, 216, 40, 18, Shown::circuit},
    {"bandOnePlate", 133, 427, 40, 18, Shown::circuit},
    {"bandBypassPlate", 377, 413, 94, 18, Shown::circuit},
    {"noiseVolumePlate", 98, 510, 40, 18, Shown::circuit},

    // The text labels, each placed from its anchor.
    {"inCaption", 10, 145, 96, 24, Shown::front, "In"},
    {"outCaption", 10, 245, 96, 24, Shown::front, "Out"},
    {"mixCaption", 10, 567, 96, 24, Shown::front, "Mix"},
    {"artefactsCaption", 376, 567, 96, 24, Shown::front, "Artefacts"},
    {"frequencyCaption", 100, 468, 281, 24, Shown::front, "Frequency Hz"},
    {"softClipCaption", 390, 111, 76, 24, Shown::front, "Soft Clip"},
    {"softClipOffLabel", 373, 71, 76, 12, Shown::front, " OFF"},
    {"softClipOnLabel", 407, 71, 76, 12, Shown::front, "ON "},
    {"viewCaption", 203, 546, 76, 24, Shown::both, "View"},
    {"frontLabel", 183, 506, 76, 12, Shown::both, "FRONT"},
    {"circuitLabel", 223, 506, 76, 12, Shown::both, "CIRCUIT"},
    {"impedanceLabel", 36, 212, 58, 24, Shown::circuit, "IMP"},
    {"bandOneLabel", 125, 423, 58, 24, Shown::circuit, "VOL"},
    {"oversamplingCaption", 307, 144, 99, 24, Shown::circuit, "Oversampling"},
    {"bandBypassLabel", 382, 409, 84, 24, Shown::circuit, "Band Bypass"},
    {"bandBypassOnLabel", 407, 356, 44, 24, Shown::circuit, "On"},
    {"noiseVolumeLabel", 90, 506, 58, 24, Shown::circuit, "VOL"},
};

// The noise volume knob, plate and label are marked circuit in the table, but they are visible
// only while the circuit view is on and the noise parameter is set. The visibility check overrides
// their table view with this rule.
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
    // Each case changes one setting from the case before: FRONT, then CIRCUIT, then noise on, then
    // back to FRONT with noise still on. So every visibility rule is checked after a real change.
    const Case cases[] = {{false, false}, {true, false}, {true, true}, {false, true}};

    // The editor is opened once and reused for all four cases, so each case starts from the state
    // the previous one left.
    openEditor (false);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.circuit ? "CIRCUIT" : "FRONT") + (c.noise ? " noise on" : " noise off"));
        // The parameter and the view are both changed just before assertions that run with no
        // waiting. Their effect on visibility must therefore be in place as soon as these calls
        // return.
        processor->noiseParam->setValueNotifyingHost (c.noise ? 1.0f : 0.0f);
        window().setCircuitView (c.circuit);

        for (const auto& entry : panelEntries)
        {
            SCOPED_TRACE (entry.id);
            auto* component = child (entry.id);
            // An ASSERT here ends the whole test at the first missing ID, because the lines below
            // would dereference a null pointer.
            ASSERT_NE (component, nullptr);
            EXPECT_EQ (component->getBounds(), entry.bounds());

            if (entry.text != nullptr)
            {
                // An entry that carries text must be a juce::Label, so the test fails if the ID
                // names some other kind of component.
                auto* label = dynamic_cast<juce::Label*> (component);
                ASSERT_NE (label, nullptr);
                EXPECT_EQ (label->getText(), entry.text);
            }

            // Example: a circuit entry in the FRONT view gives (true == false), which is false, so
            // it must be hidden. A front entry in the CIRCUIT view gives (false == true), also
            // hidden.
            bool shown = entry.view == Shown::both || (entry.view == Shown::circuit) == c.circuit;
            if (isNoiseVolumeGroup (entry.id))
                shown = c.circuit && c.noise;
            EXPECT_EQ (component->isVisible(), shown);
        }
    }
}

// This test checks only that no unexpected component is visible. That each expected component is
// visible is covered by the first test.
TEST_F (PanelLayoutTest, TheFrontViewShowsOnlyItsOwnControlsBelowTheTopBar)
{
    openEditor (false);
    ASSERT_FALSE (processor->circuitView);

    // Entries marked both are added along with the front ones. The background is listed here
    // because the table does not hold it.
    juce::StringArray expected{"frontBackground"};
    for (const auto& entry : panelEntries)
        if (entry.view != Shown::circuit)
            expected.add (entry.id);

    // A child is judged only if it is visible, has a component ID and reaches below the 46-unit
    // top bar. Unnamed children are never checked.
    for (auto* c : window().getChildren())
    {
        // The top bar's own controls (and its lock icons) lie in the top 46 units.
        if (!c->isVisible() || c->getBottom() <= 46 || c->getComponentID().isEmpty())
            continue;
        // The streamed ID names the stray component in the failure message.
        EXPECT_TRUE (expected.contains (c->getComponentID())) << c->getComponentID();
    }

    // Both backgrounds are window children. The view decides which one is visible.
    EXPECT_TRUE (child ("frontBackground")->isVisible());
    EXPECT_FALSE (child ("circuitBackground")->isVisible());
}

TEST_F (PanelLayoutTest, KnobsButtonsAndBoxesAreListedInTheirOrder)
{
    openEditor (false);
    auto& w = window();
    // There are 18 knobs in the expected order: five FRONT knobs, then the CIRCUIT frequency and
    // impedance knobs, the ten band knobs and the noise volume knob. They are compared by address,
    // so a different order or a copied knob fails.
    const std::vector<juce::Component*> knobs{&w.inputKnob, &w.outputKnob, &w.mixKnob, &w.artefactsKnob, &w.frontFrequencyKnob,
                                              &w.circuitFrequencyKnob, &w.impedanceKnob, &w.bandKnobs[0], &w.bandKnobs[1], &w.bandKnobs[2],
                                              &w.bandKnobs[3], &w.bandKnobs[4], &w.bandKnobs[5], &w.bandKnobs[6], &w.bandKnobs[7],
                                              &w.bandKnobs[8], &w.bandKnobs[9], &w.noiseVolumeKnob};
    // ASSERT so that the indexed comparisons below never read past the end of either list.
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
    // getItemId and getItemText index items only, so the separator takes no index. Index i is
    // expected to carry ID i + 1 and the text from PanelLayout's own oversamplingItems table.
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_EQ (w.oversamplingBox.getItemId (i), i + 1);
        EXPECT_EQ (w.oversamplingBox.getItemText (i), layout::oversamplingItems[(size_t) i].text);
    }
}

TEST_F (PanelLayoutTest, LabelColoursFollowTheirSwitches)
{
    // Both colours come from the layout's constants, and the darker and brighter variants below
    // are derived from them.
    const juce::Colour lit (layout::Colours::litLabel), unlit (layout::Colours::unlitLabel);
    const auto colourOf = [this] (const char* id)
    { return child (id)->findColour (juce::Label::textColourId); };

    // The parameters are set before the editor opens, so the colours checked first are the ones
    // the labels get when they are built.
    processor->softClipParam->setValueNotifyingHost (1.0f);
    processor->bandBypassParam->setValueNotifyingHost (0.0f);
    processor->frequencyParam->setValueNotifyingHost (0.3f);
    openEditor (false);

    EXPECT_EQ (colourOf ("softClipOnLabel"), lit);
    EXPECT_EQ (colourOf ("softClipOffLabel"), unlit);
    EXPECT_EQ (colourOf ("frontLabel"), lit);
    EXPECT_EQ (colourOf ("circuitLabel"), unlit);
    // With band bypass off, the On label is expected to be the unlit colour brightened by 0.6, not
    // plain unlit.
    EXPECT_EQ (colourOf ("bandBypassOnLabel"), unlit.brighter (0.6f));
    // With frequency at the normalised value 0.3, only band label 3 is expected lit. After the
    // switch below, 0.0 lights label 0.
    for (int i = 0; i < layout::numBandLabels; ++i)
        EXPECT_EQ (colourOf (layout::bandLabels[(size_t) i].name), i == 3 ? lit : unlit) << i;

    window().setCircuitView (true);
    processor->bandBypassParam->setValueNotifyingHost (1.0f);
    processor->frequencyParam->setValueNotifyingHost (0.0f);
    // This check polls instead of reading once, so label updates that land after the parameter
    // calls return are still accepted.
    EXPECT_TRUE (guitest::waitUntil ("the labels to follow the view and the switches", [&]
                                     { return colourOf ("bandBypassOnLabel") == lit.darker (0.15f) && colourOf ("bandLabel0") == lit; }));
    // In the CIRCUIT view, lit labels there are expected at lit darkened by 0.15, while the band
    // labels keep the plain lit colour.
    EXPECT_EQ (colourOf ("circuitLabel"), lit.darker (0.15f));
    EXPECT_EQ (colourOf ("frontLabel"), unlit);
    EXPECT_EQ (colourOf ("bandBypassOnLabel"), lit.darker (0.15f));
    EXPECT_EQ (colourOf ("bandLabel0"), lit);
    EXPECT_EQ (colourOf ("bandLabel3"), unlit);
}
