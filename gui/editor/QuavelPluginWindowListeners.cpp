#include "QuavelPluginWindow.h"

#include "Quavel.h"
#include "TopBarTexts.h"

namespace
{
juce::String nameOf (const juce::RangedAudioParameter& parameter)
{
    return parameter.getName (50);
}

/** The lock icon of a button that the window (not the button's menu) locks or unlocks. */
void setButtonLocked (tavrin::TavrinButton& button, bool shouldBeLocked)
{
    button.locked = shouldBeLocked;

    if (button.lockable)
        button.showLockIcon (shouldBeLocked);
    else
        button.lockIcon.setVisible (false);
}
} // namespace

void QuavelPluginWindow::setWithGesture (juce::RangedAudioParameter* parameter, float normalisedValue)
{
    if (parameter == nullptr)
        return;

    parameter->beginChangeGesture();
    parameter->setValueNotifyingHost (normalisedValue);
    parameter->endChangeGesture();
}

void QuavelPluginWindow::setIndexWithGesture (juce::RangedAudioParameter* parameter, int index)
{
    if (parameter == nullptr)
        return;

    const auto& range = parameter->getNormalisableRange();
    setWithGesture (parameter, range.convertTo0to1 (range.snapToLegalValue ((float) index)));
}

juce::RangedAudioParameter* QuavelPluginWindow::gestureParameterOf (juce::Slider* slider)
{
    // A wheel step reaches the host as a value alone, like a typed value.
    auto* knob = dynamic_cast<tavrin::TavrinKnob*> (slider);
    return knob != nullptr && !knob->wheelStepInProgress ? knob->parameter : nullptr;
}

void QuavelPluginWindow::sliderDragStarted (juce::Slider* slider)
{
    if (auto* parameter = gestureParameterOf (slider))
    {
        closePressGesture();
        pressedParameter = parameter;
        // A press held without turning still holds the parameter, as a host's touch mode expects.
        startTimer (pressHoldTimerId, juce::MouseEvent::getDoubleClickTimeout());
    }
}

void QuavelPluginWindow::sliderDragEnded (juce::Slider* slider)
{
    if (auto* parameter = gestureParameterOf (slider); parameter != nullptr && parameter == pressedParameter)
        closePressGesture();
}

void QuavelPluginWindow::openPressGesture()
{
    stopTimer (pressHoldTimerId);

    if (pressedParameter != nullptr && !isPressGestureOpen)
    {
        isPressGestureOpen = true;
        pressedParameter->beginChangeGesture();
    }
}

void QuavelPluginWindow::closePressGesture()
{
    stopTimer (pressHoldTimerId);

    if (pressedParameter != nullptr && isPressGestureOpen)
        pressedParameter->endChangeGesture();

    pressedParameter = nullptr;
    isPressGestureOpen = false;
}

void QuavelPluginWindow::sliderValueChanged (juce::Slider* slider)
{
    if (auto* knob = dynamic_cast<tavrin::TavrinKnob*> (slider); knob != nullptr && knob->parameter != nullptr)
    {
        if (knob->parameter == pressedParameter)
            openPressGesture();

        knob->parameter->setValueNotifyingHost ((float) knob->getValue());
    }

    if (slider == &frontFrequencyKnob)
        refreshBandLabelColours (false);
}

void QuavelPluginWindow::buttonClicked (juce::Button* b)
{
    if (auto* button = dynamic_cast<tavrin::TavrinButton*> (b); button != nullptr && button->parameter != nullptr)
        setWithGesture (button->parameter, button->getToggleState() ? 1.0f : 0.0f);
}

void QuavelPluginWindow::comboBoxChanged (juce::ComboBox* box)
{
    if (box == &oversamplingBox)
        oversamplingBox.sendSelectionToParameter();
}

void QuavelPluginWindow::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source != &presetBrowser)
        return;

    const auto path = presetBrowser.getSelectedFilePath();
    const bool loaded = loadPresetAndRefresh (path);

    // A preset that did not load is not shown as the current one: the browser goes back to
    // the one that is, and the user learns why nothing changed.
    presetBrowser.settleChoice (loaded);

    if (!loaded && path.isNotEmpty())
        showErrorBox (TopBarTexts::loadErrorTitle, TopBarTexts::loadErrorText + path, {});
}

bool QuavelPluginWindow::loadPresetAndRefresh (const juce::String& fullPath)
{
    const bool loaded = processor->loadPresetFile (fullPath);
    refreshFromParameters();
    refreshViewVisibility();
    refreshLabelColours (true);
    refreshBandLabelColours (true);
    return loaded;
}

void QuavelPluginWindow::mouseDown (const juce::MouseEvent&)
{
    for (auto* knob : knobs)
        knob->closeEditPopup();
}

void QuavelPluginWindow::mouseEnter (const juce::MouseEvent&)
{
    hideBandValuePopups();
}

void QuavelPluginWindow::hideBandValuePopups()
{
    for (auto& knob : bandKnobs)
        if (!knob.isMouseOverOrDragging())
            knob.hideValuePopup();
}

void QuavelPluginWindow::setCircuitView (bool shouldShowCircuit)
{
    processor->circuitView = shouldShowCircuit;
    refreshViewVisibility();
    refreshLabelColours (true);
}

void QuavelPluginWindow::onOversamplingSwitch()
{
    // The active index follows the parameter only while audio runs, so the switch reads the
    // parameter itself: with the transport stopped two presses still toggle.
    const int current = processor->oversamplingParam->getIndex();

    if (current != 0)
    {
        lastOversamplingChoice = current;
        setIndexWithGesture (processor->oversamplingParam, 0);
    }
    else
    {
        setIndexWithGesture (processor->oversamplingParam, lastOversamplingChoice);
    }
}

void QuavelPluginWindow::refreshFromParameters()
{
    for (auto* knob : knobs)
        knob->refreshFromParameter();

    for (auto* button : buttons)
        button->refreshFromParameter();

    for (auto* box : boxes)
        box->refreshFromParameter (false);
}

void QuavelPluginWindow::timerCallback (int timerID)
{
    if (timerID == pressHoldTimerId)
        openPressGesture();

    if (timerID != refreshTimerId)
        return;

    refreshFromParameters();

    if (const int index = processor->oversamplingParam->getIndex(); index > 0)
        lastOversamplingChoice = index;

    if (processor->circuitView && (isMouseOver (true)))
        hideBandValuePopups();

    const int wantedNoiseVolume = isNoiseVolumeWanted() ? 1 : 0;
    if (shownCircuitView != (processor->circuitView ? 1 : 0) || noiseVolumeShown != wantedNoiseVolume)
        refreshViewVisibility();

    refreshLabelColours (false);
    refreshBandLabelColours (false);

    // A host restore (or anything else) that changed the processor's locks reaches the widgets.
    if (processor->getLockedParameterText() != appliedLockText)
        applyLockedParameters();

    refreshTopBarState();
}

// ---- Parameter locks ----

std::vector<QuavelPluginWindow::LockEntry> QuavelPluginWindow::lockEntries()
{
    std::vector<LockEntry> entries;

    for (auto* knob : knobs)
        if (knob->parameter != nullptr)
            entries.push_back ({nameOf (*knob->parameter), knob->lockable, knob->lockable && knob->locked, [knob] (bool locked)
                                { knob->setLocked (locked); }});

    for (auto* button : buttons)
        if (button->parameter != nullptr)
            entries.push_back ({nameOf (*button->parameter), button->lockable, button->locked, [button] (bool locked)
                                { setButtonLocked (*button, locked); }});

    for (auto* box : boxes)
        if (box->getParameter() != nullptr)
            entries.push_back ({nameOf (*box->getParameter()), box->lockable, box->lockable && box->locked, [box] (bool locked)
                                { box->setLocked (locked); }});

    return entries;
}

void QuavelPluginWindow::collectLockedParameters()
{
    juce::StringArray names;

    for (const auto& entry : lockEntries())
        if (entry.isLocked)
            names.addIfNotAlreadyThere (entry.name);

    processor->setLockedParameterNames (names);
    appliedLockText = processor->getLockedParameterText();
}

void QuavelPluginWindow::applyLockedParameters()
{
    const auto names = processor->getLockedParameterNames();

    // A widget that cannot be locked by the user (the bypass button) keeps its fixed flag.
    for (auto& entry : lockEntries())
        if (entry.isLockable && entry.isLocked != names.contains (entry.name))
            entry.setLocked (names.contains (entry.name));

    appliedLockText = processor->getLockedParameterText();
}

void QuavelPluginWindow::actionListenerCallback (const juce::String& message)
{
    if (message == tavrin::WidgetMessages::lockParameterUpdate)
    {
        // The sender changed its own flag. Every other widget bound to the same parameter
        // (the two Frequency knobs) takes the same flag, so the list and the menus agree.
        const auto listed = processor->getLockedParameterNames();
        auto entries = lockEntries();
        std::map<juce::String, bool> changed;

        for (const auto& entry : entries)
            if (entry.isLockable && entry.isLocked != listed.contains (entry.name))
                changed[entry.name] = entry.isLocked;

        for (auto& entry : entries)
            if (auto found = changed.find (entry.name); found != changed.end() && entry.isLockable && entry.isLocked != found->second)
                entry.setLocked (found->second);

        collectLockedParameters();
    }
    else if (message == tavrin::WidgetMessages::lockParameterAll)
    {
        for (auto* knob : knobs)
            knob->setLocked (true);

        for (auto* button : buttons)
            setButtonLocked (*button, true);

        collectLockedParameters();
    }
    else if (message == tavrin::WidgetMessages::unlockParameterAll)
    {
        for (auto* knob : knobs)
            knob->setLocked (false);

        // A button the user cannot lock (the bypass button) stays locked.
        for (auto* button : buttons)
            setButtonLocked (*button, !button->lockable);

        collectLockedParameters();
    }
}
