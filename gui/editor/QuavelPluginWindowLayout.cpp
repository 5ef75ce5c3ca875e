/*
 * Builds the panel's widgets from the PanelLayout tables and keeps their visibility and label
 * colours in step with the processor. initUI runs the builders in a fixed order: front knobs with
 * the soft-clip switch, band labels, the view switch, the circuit widgets, shared knob settings,
 * then text labels and plates. It ends by applying label colours, view visibility and the
 * processor's locks. Widgets of each view join frontComponents or circuitComponents as they are
 * placed, and refreshViewVisibility shows one list and hides the other. The refresh functions
 * remember what they last showed in the shown* fields and selectedBandIndex, so an unforced call
 * touches only what changed.
 */
#include "QuavelPluginWindow.h"

#include "Quavel.h"
#include "SharedData.h"

namespace layout = PanelLayout;

namespace
{
// Knobs turn with both horizontal and vertical drags.
constexpr auto rotaryStyle = juce::Slider::RotaryHorizontalVerticalDrag;

/** Adds the component to the window and to its view's list; the table's name becomes its ID. */
void place (juce::Component& window, juce::Array<juce::Component*>& view, juce::Component& component, const layout::Rect& rect)
{
    // Listing the component in its view's array lets refreshViewVisibility decide when it is
    // shown.
    view.add (&component);
    window.addAndMakeVisible (component);
    component.setComponentID (rect.name);
}

const layout::Rect& circuitRect (int index)
{
    // Entries of layout::circuitWidgets are picked by position, using the CircuitEntry numbers
    // below.
    return layout::circuitWidgets[(size_t) index];
}

namespace CircuitEntry
{
// These are positions of the named entries in layout::circuitWidgets; the band knobs' entries are
// counted from layout::firstBandKnobEntry instead.
constexpr int frequency = 0, impedance = 1, box = 12, oversamplingSwitch = 13, noise = 14, noiseVolume = 15, bandBypass = 16,
              impedancePlate = 17, bandOnePlate = 18, bandBypassPlate = 19, noiseVolumePlate = 20;
} // namespace CircuitEntry

bool isOn (const juce::RangedAudioParameter* parameter)
{
    // On means a normalised value of at least 0.5, so a two-state parameter at 1 is on and at 0 is
    // off; a null parameter counts as off.
    return parameter != nullptr && parameter->getValue() >= 0.5f;
}
} // namespace

// This runs from the constructor and again from each rebuild. panelImages must already point to an
// image set, because every builder dereferences it.
void QuavelPluginWindow::initUI()
{
    initFrontKnobs();
    initBandLabels();
    // The call is forced so that every band label gets a colour now, whatever selectedBandIndex
    // held before.
    refreshBandLabelColours (true);

    const auto& images = *panelImages;
    // The view switch is not in buttons, so it gets no widget listeners and is given half-scale
    // images by hand below. Its click only runs onClick.
    addAndMakeVisible (viewSwitch);
    viewSwitch.setComponentID (layout::viewSwitch.name);
    viewSwitch.setUpPushButton (images.switchOff, images.switchOn, layout::viewSwitch.x, layout::viewSwitch.y, nullptr);
    viewSwitch.setClickingTogglesState (true);
    setUpButtonAtHalfScale (viewSwitch);
    // The toggle state is set without notification, so building the switch runs no click.
    viewSwitch.setToggleState (processor->circuitView, juce::dontSendNotification);
    // onClick switches the view from the processor's own flag, not from the switch's toggle state.
    viewSwitch.onClick = [this]
    { setCircuitView (!processor->circuitView); };

    initCircuitWidgets();
    // This runs after both builders have added every knob to knobs, so each knob gets the shared
    // settings.
    initKnobSettings();

    // The list holds the soft-clip, noise and band-bypass switches added by the builders above.
    // Each gets this window as its listener and half-scale images.
    for (auto* button : buttons)
    {
        button->addListeners (this, this);
        setUpButtonAtHalfScale (*button);
    }

    // The processor's left-handed setting is copied into every listed knob and button on each
    // build.
    for (auto* knob : knobs)
        knob->setLeftHandedMouse (processor->leftHandedMouse);

    for (auto* button : buttons)
        button->leftHandedMouse = processor->leftHandedMouse;

    // Text labels come last: initTextLabels rebuilds them and sets the label pointers that the two
    // refresh calls below use.
    initTextLabels();
    refreshLabelColours (true);
    refreshViewVisibility();

    // The widgets were built unlocked: they take the processor's list now, not a moment later,
    // so that no lock action can meet stale flags.
    applyLockedParameters();
}

// The table's order must match layout::frontWidgets, because entry i is placed at frontWidgets[i].
// The soft-clip switch takes the next slot, 5.
void QuavelPluginWindow::initFrontKnobs()
{
    const auto& images = *panelImages;
    struct FrontKnob
    {
        tavrin::TavrinKnob& knob;
        juce::RangedAudioParameter* parameter;
        const juce::Image& filmstrip;
        int frames;
    };
    // Of the five knobs, only the frequency knob uses the big filmstrip; the other four share the
    // small one.
    const std::array<FrontKnob, 5> frontKnobs{{
        {inputKnob, processor->inputParam, images.smallKnob, layout::Knob::smallKnobFrames},
        {outputKnob, processor->outputParam, images.smallKnob, layout::Knob::smallKnobFrames},
        {mixKnob, processor->mixParam, images.smallKnob, layout::Knob::smallKnobFrames},
        {artefactsKnob, processor->artefactsParam, images.smallKnob, layout::Knob::smallKnobFrames},
        {frontFrequencyKnob, processor->frequencyParam, images.bigKnob, layout::Knob::bigKnobFrames},
    }};

    for (size_t i = 0; i < frontKnobs.size(); ++i)
    {
        const auto& entry = frontKnobs[i];
        const auto& rect = layout::frontWidgets[i];
        knobs.add (&entry.knob);
        place (*this, frontComponents, entry.knob, rect);
        entry.knob.imageScale = layout::Knob::imageScale;
        entry.knob.setUp (entry.parameter, entry.filmstrip, entry.frames, rect.x, rect.y, rotaryStyle);
    }

    frontFrequencyKnob.setFrameFromParameter (true, processor->frequencyParam);
    frontFrequencyKnob.setMouseDragSensitivity ((int) layout::Knob::frontFrequencyDragSensitivity);
    // The frequency knob turns through a full circle (0 to 2π) with stopAtEnd false, so a drag can
    // carry it past the end round to the start.
    frontFrequencyKnob.setRotaryParameters (0.0f, juce::MathConstants<float>::twoPi, false);

    // clickSide in initTextLabels takes the soft-clip centre line from this same entry.
    const auto& softClipRect = layout::frontWidgets[5];
    buttons.add (&softClipSwitch);
    place (*this, frontComponents, softClipSwitch, softClipRect);
    softClipSwitch.imageScale = layout::Knob::imageScale;
    softClipSwitch.setUpToggle (processor->softClipParam, images.switchOff, images.switchOn, softClipRect.x, softClipRect.y);
}

// Clicking band label i sets the frequency parameter to choice index i inside one host gesture. A
// click area laid over each label passes its mouse events on to it.
void QuavelPluginWindow::initBandLabels()
{
    for (int i = 0; i < layout::numBandLabels; ++i)
    {
        auto& label = bandLabels[(size_t) i];
        const auto& labelRect = layout::bandLabels[(size_t) i];
        place (*this, frontComponents, label, labelRect);
        label.setBounds (labelRect.bounds());
        label.setText (layout::bandLabelTexts[(size_t) i], juce::dontSendNotification);
        label.setJustificationType (juce::Justification::centred);
        label.setFont (juce::Font (layout::bandLabelFontHeight, juce::Font::plain).withHorizontalScale (layout::narrowFontScale));
        // i is captured by value, so each label keeps its own band index.
        label.onClick = [this, i]
        { setIndexWithGesture (processor->frequencyParam, i); };

        auto& area = bandClickAreas[(size_t) i];
        const auto& areaRect = layout::bandClickAreas[(size_t) i];
        place (*this, frontComponents, area, areaRect);
        area.setBounds (areaRect.bounds());
        // Removing before adding leaves the label registered once on the area however often initUI
        // runs. The true flag also forwards events from the area's children.
        area.removeMouseListener (&label);
        area.addMouseListener (&label, true);
    }
}

// Builds the circuit view's knobs, the oversampling box and switch, and the noise and band-bypass
// switches; each of them goes into circuitComponents.
void QuavelPluginWindow::initCircuitWidgets()
{
    const auto& images = *panelImages;

    // Each circuit knob goes into knobs, so initKnobSettings and the left-handed loop reach it. It
    // is then placed in the circuit view and bound to its parameter and filmstrip.
    const auto setUpCircuitKnob = [this] (tavrin::TavrinKnob& knob, juce::RangedAudioParameter* parameter, const juce::Image& filmstrip, int frames, const layout::Rect& rect)
    {
        knobs.add (&knob);
        place (*this, circuitComponents, knob, rect);
        knob.imageScale = layout::Knob::imageScale;
        knob.setUp (parameter, filmstrip, frames, rect.x, rect.y, rotaryStyle);
    };

    // The circuit frequency knob shares frequencyParam with the front knob and, like it, turns
    // through a full circle without stopping at the ends.
    setUpCircuitKnob (circuitFrequencyKnob, processor->frequencyParam, images.bigBare, layout::Knob::bigBareFrames, circuitRect (CircuitEntry::frequency));
    circuitFrequencyKnob.setFrameFromParameter (true, processor->frequencyParam);
    circuitFrequencyKnob.setRotaryParameters (0.0f, juce::MathConstants<float>::twoPi, false);

    setUpCircuitKnob (impedanceKnob, processor->impedanceParam, images.smallBare, layout::Knob::smallBareFrames, circuitRect (CircuitEntry::impedance));

    for (int band = 0; band < layout::numBands; ++band)
    {
        auto& knob = bandKnobs[(size_t) band];
        // Band knob b takes circuit entry firstBandKnobEntry + b. Its hover bubble carries the
        // knob's name with the value.
        setUpCircuitKnob (knob, processor->bandParams[(size_t) band], images.smallBare, layout::Knob::smallBareFrames, circuitRect (layout::firstBandKnobEntry + band));
        knob.setShowNameInValueText (true);
        knob.setShowValueOnHover (true);
    }

    const auto& boxRect = circuitRect (CircuitEntry::box);
    boxes.add (&oversamplingBox);
    place (*this, circuitComponents, oversamplingBox, boxRect);
    // Clearing first keeps a rebuild from adding the items a second time.
    oversamplingBox.clearItems (juce::dontSendNotification);

    for (size_t i = 0; i < layout::oversamplingItems.size(); ++i)
    {
        // Item i takes the image oversample[i]. A separator follows only the first item, setting
        // it apart from the rest.
        oversamplingBox.addItem (layout::oversamplingItems[i].text, layout::oversamplingItems[i].id, images.oversample[i], false);

        if (i == 0)
            oversamplingBox.addSeparator();
    }

    oversamplingBox.setUp (processor->oversamplingParam, boxRect.x, boxRect.y, boxRect.w, boxRect.h);
    oversamplingBox.addListeners (this, this);
    oversamplingBox.setLockIconPosition (0, 0);
    oversamplingBox.setArrows (false, true, layout::oversamplingArrowHeight);
    oversamplingBox.setLookAndFeel (processor->lookAndFeel.get());
    oversamplingBox.refreshLookAndFeel();

    const auto& switchRect = circuitRect (CircuitEntry::oversamplingSwitch);
    place (*this, circuitComponents, oversamplingSwitch, switchRect);
    oversamplingSwitch.imageScale = layout::Knob::imageScale;
    // The switch is bound to no parameter and does not flip its own state on click, so
    // onOversamplingSwitch alone decides the change. It is kept out of buttons, is marked
    // unlockable but locked, and its lock icon stays hidden.
    oversamplingSwitch.setUpToggle (nullptr, images.oversampleOff, images.oversampleOn, switchRect.x, switchRect.y);
    oversamplingSwitch.setClickingTogglesState (false);
    setUpButtonAtHalfScale (oversamplingSwitch);
    oversamplingSwitch.lockable = false;
    oversamplingSwitch.locked = true;
    oversamplingSwitch.lockIcon.setVisible (false);
    oversamplingSwitch.onClick = [this]
    { onOversamplingSwitch(); };

    // This works like setUpCircuitKnob, but for parameter-bound switches. Listing them in buttons
    // lets initUI give them listeners, half-scale images and the left-handed flag.
    const auto setUpToggle = [this] (tavrin::TavrinButton& button, juce::RangedAudioParameter* parameter, const juce::Image& off, const juce::Image& on, const layout::Rect& rect)
    {
        buttons.add (&button);
        place (*this, circuitComponents, button, rect);
        button.imageScale = layout::Knob::imageScale;
        button.setUpToggle (parameter, off, on, rect.x, rect.y);
    };
    setUpToggle (noiseSwitch, processor->noiseParam, images.velkinOff, images.velkinOn, circuitRect (CircuitEntry::noise));
    // The noise volume knob is placed with the circuit view, but refreshViewVisibility shows it
    // only while the noise parameter is on.
    setUpCircuitKnob (noiseVolumeKnob, processor->noiseVolumeParam, images.smallBare, layout::Knob::smallBareFrames, circuitRect (CircuitEntry::noiseVolume));
    setUpToggle (bandBypassSwitch, processor->bandBypassParam, images.switchDown, images.switchUp, circuitRect (CircuitEntry::bandBypass));
}

void QuavelPluginWindow::initKnobSettings()
{
    for (auto* knob : knobs)
    {
        const bool isFrontFrequency = knob == &frontFrequencyKnob;
        // The front frequency knob shows no value display. Every other knob shows a painted
        // bubble, placed below it.
        knob->setValueDisplayMode (isFrontFrequency ? layout::Knob::displayModeNone : layout::Knob::displayModePaintedBubble, this);
        knob->addListeners (this, this);
        knob->setPopupPlacement (layout::Knob::popupPlacementBelow);
        knob->setPopupOpacity (layout::Knob::popupOpacity);
        knob->setImageScale (layout::Knob::imageScale);
        // The bubble's vertical offset is popupOffsetBase less the knob's current height; for
        // example, a base of 50 and a knob 40 high give 10.
        knob->setPopupOffset (0, layout::Knob::popupOffsetBase - knob->getHeight());
    }
}

// Each build deletes the previous labels, because clear(true) on an OwnedArray deletes its items.
// It then makes new ones from layout::textLabels, placing each plate image in the pass of the
// label it precedes.
void QuavelPluginWindow::initTextLabels()
{
    for (auto* labels : {&captionLabels, &smallCaptionLabels, &plateLabels, &switchLabels})
        labels->clear (true);

    const auto& images = *panelImages;
    // beforeLabel is the textLabels index whose pass places the plate, and entry is the plate's
    // rect in circuitWidgets.
    struct Plate
    {
        int beforeLabel;
        juce::ImageComponent& plate;
        const juce::Image& image;
        int entry;
    };
    const std::array<Plate, 4> plates{{
        {layout::LabelIndex::impedance, impedancePlate, images.label, CircuitEntry::impedancePlate},
        {layout::LabelIndex::bandOne, bandOnePlate, images.label, CircuitEntry::bandOnePlate},
        {layout::LabelIndex::bandBypass, bandBypassPlate, images.label2, CircuitEntry::bandBypassPlate},
        {layout::LabelIndex::noiseVolume, noiseVolumePlate, images.label, CircuitEntry::noiseVolumePlate},
    }};

    // A label kind maps to its owning array; switchLabel, and any value the switch does not list,
    // map to switchLabels.
    const auto arrayFor = [this] (layout::LabelKind kind) -> juce::OwnedArray<TavrinLabel>&
    {
        switch (kind)
        {
            case layout::LabelKind::caption:
                return captionLabels;
            case layout::LabelKind::smallCaption:
                return smallCaptionLabels;
            case layout::LabelKind::plate:
                return plateLabels;
            case layout::LabelKind::switchLabel:
                break;
        }
        return switchLabels;
    };

    // Each switch label takes clicks only on its own side of its switch's centre line.
    const auto clickSide = [] (int index)
    {
        using Side = SwitchSideLabel::Side;
        // The centre lines are in window coordinates: x plus half the width, taken for the
        // soft-clip switch and for the view switch.
        const int softClipCentre = layout::frontWidgets[5].x + layout::frontWidgets[5].w / 2;
        const int viewCentre = layout::viewSwitch.x + layout::viewSwitch.w / 2;

        switch (index)
        {
            case layout::LabelIndex::softClipOff:
                return std::make_pair (Side::left, softClipCentre);
            case layout::LabelIndex::softClipOn:
                return std::make_pair (Side::right, softClipCentre);
            case layout::LabelIndex::front:
                return std::make_pair (Side::left, viewCentre);
            case layout::LabelIndex::circuit:
                return std::make_pair (Side::right, viewCentre);
            default:
                break;
        }
        return std::make_pair (Side::any, 0);
    };

    for (int i = 0; i < (int) layout::textLabels.size(); ++i)
    {
        for (const auto& plate : plates)
        {
            // A plate is placed only in the pass whose index equals its beforeLabel.
            if (plate.beforeLabel != i)
                continue;

            const auto& rect = circuitRect (plate.entry);
            place (*this, circuitComponents, plate.plate, rect);
            plate.plate.setImage (plate.image, juce::RectanglePlacement::stretchToFit);
            // Plates take no clicks, so clicks pass to whatever lies under them.
            plate.plate.setInterceptsMouseClicks (false, false);
            plate.plate.setBounds (rect.bounds());
        }

        const auto& entry = layout::textLabels[(size_t) i];
        const auto [side, centreX] = clickSide (i);
        // The centre line is passed relative to the label's own left edge; for example, a switch
        // centred at x 120 with its label at x 60 gives 60.
        auto* label = arrayFor (entry.kind).add (new SwitchSideLabel (side, centreX - entry.rect.x));
        label->setComponentID (entry.rect.name);
        label->setText (juce::translate (entry.text), juce::dontSendNotification);
        label->setBounds (entry.rect.bounds());

        // Labels whose view is neither front nor circuit join no list, so refreshViewVisibility
        // never hides them.
        if (entry.view == layout::View::front)
            frontComponents.add (label);
        else if (entry.view == layout::View::circuit)
            circuitComponents.add (label);
    }

    // Each pointer relies on the position of its label among the entries of its kind in
    // layout::textLabels. They are reset on every build because the labels they pointed at were
    // just deleted.
    softClipOffLabel = switchLabels[0];
    softClipOnLabel = switchLabels[1];
    frontLabel = switchLabels[2];
    circuitLabel = switchLabels[3];
    bandBypassOnLabel = smallCaptionLabels[1];
    noiseVolumeLabel = plateLabels[3];

    // The soft-clip labels set the parameter directly, 0 for off and 1 for on, in one gesture. The
    // view labels change the view, not a parameter.
    softClipOffLabel->onClick = [this]
    { setWithGesture (processor->softClipParam, 0.0f); };
    softClipOnLabel->onClick = [this]
    { setWithGesture (processor->softClipParam, 1.0f); };
    frontLabel->onClick = [this]
    { setCircuitView (false); };
    circuitLabel->onClick = [this]
    { setCircuitView (true); };

    // receivesMouse sets whether the label and its children take clicks: captions and plate labels
    // don't, while small captions and switch labels do.
    const auto format = [this] (juce::OwnedArray<TavrinLabel>& labels, bool receivesMouse, auto&& setFont)
    {
        for (auto* label : labels)
        {
            addAndMakeVisible (label);
            label->setJustificationType (juce::Justification::centred);
            label->setColour (juce::Label::textColourId, juce::Colour (layout::Colours::labelText));
            label->setInterceptsMouseClicks (receivesMouse, receivesMouse);
            setFont (*label);
        }
    };
    format (captionLabels, false, [] (TavrinLabel& label)
            { label.setFont (juce::Font (layout::captionFontHeight, juce::Font::bold)); });
    // A small caption whose text is exactly "On" is plain; the other small captions are bold.
    format (smallCaptionLabels, true, [] (TavrinLabel& label)
            { label.setFont (juce::Font (layout::smallCaptionFontHeight, label.getText() == "On" ? juce::Font::plain : juce::Font::bold).withHorizontalScale (layout::narrowFontScale)); });
    // Plate labels use the typewriter look-and-feel, which the window's destructor clears from
    // them again. Each is turned by plateLabelRotationRadians about its own centre, taken from the
    // bounds set in the loop above.
    format (plateLabels, false, [this] (TavrinLabel& label)
            {
                label.setFont (juce::Font (layout::plateFontHeight, juce::Font::bold).withHorizontalScale (layout::plateFontScale));
                label.setLookAndFeel (&labelLookAndFeel);
                label.setTransform (juce::AffineTransform::rotation (layout::plateLabelRotationRadians, label.getBounds().toFloat().getCentreX(), label.getBounds().toFloat().getCentreY())); });
    format (switchLabels, true, [] (TavrinLabel& label)
            { label.setFont (juce::Font (layout::switchLabelFontHeight, juce::Font::plain)); });
}

bool QuavelPluginWindow::isNoiseVolumeWanted() const
{
    // Noise volume is wanted only in the circuit view with the noise parameter on.
    return processor->circuitView && isOn (processor->noiseParam);
}

// One view's list is shown and the other hidden. Then the noise-volume knob, plate and label are
// set from isNoiseVolumeWanted, overriding what the circuit list gave them.
void QuavelPluginWindow::refreshViewVisibility()
{
    const bool circuit = processor->circuitView;
    viewSwitch.setToggleState (circuit, juce::dontSendNotification);

    for (auto* component : frontComponents)
        component->setVisible (!circuit);

    for (auto* component : circuitComponents)
        component->setVisible (circuit);

    const bool showNoiseVolume = isNoiseVolumeWanted();
    // The field starts at -1, before any call has recorded what is shown.
    noiseVolumeShown = showNoiseVolume ? 1 : 0;
    noiseVolumeKnob.setVisible (showNoiseVolume);
    noiseVolumePlate.setVisible (showNoiseVolume);

    if (noiseVolumeLabel != nullptr)
        noiseVolumeLabel->setVisible (showNoiseVolume);
}

// Each group of labels is recoloured only when force is set or its source differs from the last
// shown value. The shown* fields start at -1, so the first call paints them all. Nothing happens
// until initTextLabels has set the soft-clip labels.
void QuavelPluginWindow::refreshLabelColours (bool force)
{
    if (softClipOffLabel == nullptr || softClipOnLabel == nullptr)
        return;

    const auto setColour = [] (TavrinLabel* label, juce::Colour colour)
    {
        if (label != nullptr)
            label->setColour (juce::Label::textColourId, colour);
    };

    // For example, a soft-clip value of 0.7 gives 1, which lights the On label and dims the Off
    // label.
    const int softClip = isOn (processor->softClipParam) ? 1 : 0;
    if (force || softClip != shownSoftClip)
    {
        shownSoftClip = softClip;
        setColour (softClipOffLabel, softClip != 0 ? unlitLabelColour : litLabelColour);
        setColour (softClipOnLabel, softClip != 0 ? litLabelColour : unlitLabelColour);
    }

    const int circuit = processor->circuitView ? 1 : 0;
    if (force || circuit != shownCircuitView)
    {
        shownCircuitView = circuit;
        setColour (frontLabel, circuit != 0 ? unlitLabelColour : litLabelColour);
        // The lit circuit label is the lit colour darkened by litDarkening, unlike the lit front
        // label.
        setColour (circuitLabel, circuit != 0 ? litLabelColour.darker (layout::Colours::litDarkening) : unlitLabelColour);
    }

    const int bandBypass = isOn (processor->bandBypassParam) ? 1 : 0;
    if (force || bandBypass != shownBandBypass)
    {
        shownBandBypass = bandBypass;
        // Band bypass has a single label: the darkened lit colour when on, the brightened unlit
        // colour when off.
        setColour (bandBypassOnLabel, bandBypass != 0 ? litLabelColour.darker (layout::Colours::litDarkening)
                                                      : unlitLabelColour.brighter (layout::Colours::unlitBrightening));
    }
}

// Lights the band label at the frequency parameter's choice index, found by mapping its normalised
// value back to the range and rounding. For example, with a 0 to 4 range, 0.5 maps to 2.0 and
// lights label 2. An index outside the labels lights none. An unchanged index returns early unless
// forced.
void QuavelPluginWindow::refreshBandLabelColours (bool force)
{
    const int index = juce::roundToInt (processor->frequencyParam->convertFrom0to1 (processor->frequencyParam->getValue()));

    if (!force && index == selectedBandIndex)
        return;

    selectedBandIndex = index;

    for (int i = 0; i < layout::numBandLabels; ++i)
        bandLabels[(size_t) i].setColour (juce::Label::textColourId, i == index ? litLabelColour : unlitLabelColour);
}
