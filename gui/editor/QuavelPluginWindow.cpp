#include "QuavelPluginWindow.h"

#include "Quavel.h"
#include "QuavelEditor.h"
#include "SharedData.h"

QuavelPluginWindow::QuavelPluginWindow (Quavel& p, QuavelEditor& e)
    : settings (SettingsKeys::productName, SettingsKeys::makerName),
      processor (&p),
      editor (&e)
{
    loadingOverlay.setAlwaysOnTop (true);

    openGLContext.setRenderer (this);
    openGLContext.setMultisamplingEnabled (true);

    if (settings.getGlobalBool (SettingsKeys::accelerateGui, false))
        openGLContext.attachTo (*getTopLevelComponent());

    if (auto* peer = getPeer())
        peer->setCurrentRenderingEngine (0);

    setSize (PanelLayout::designWidth, PanelLayout::designHeight);
    setOpaque (true);

    lastOversamplingChoice = juce::jlimit (1, ParameterNames::numOversamplingChoices - 1, processor->lastOversamplingIndex.load());

    loadImages();
    initTopBar();
    initUI();
    initMorePopupMenu();

    optionsMenu.setLookAndFeel (processor->lookAndFeel.get());
    linksMenu.setLookAndFeel (processor->lookAndFeel.get());

    startTimer (refreshTimerId, processor->guiRefreshIntervalMs);

    overlayPanels.add (&aboutWindow);
    overlayPanels.add (&notificationWindow);
    overlayPanels.add (&loadingOverlay);

    for (auto* panel : overlayPanels)
    {
        addChildComponent (panel);
        panel->setBounds (getLocalBounds());
    }

    setLookAndFeel (processor->lookAndFeel.get());

    // Opened while a pass for the processor's brightness and contrast still runs (an editor
    // closed and opened again at once), the panel was built from the set before it: it asks for
    // a pass of its own, which rebuilds it once the new set is in.
    if (processor->sharedData->getBrightness() != processor->brightness || processor->sharedData->getContrast() != processor->contrast)
        updateGraphics();
}

QuavelPluginWindow::~QuavelPluginWindow()
{
    // The context draws the widgets below: it must let go of them before any of them goes.
    openGLContext.detach();
    stopTimer (refreshTimerId);
    loadingOverlay.stopTimer();

    setLookAndFeel (nullptr);
    optionsMenu.setLookAndFeel (nullptr);
    linksMenu.setLookAndFeel (nullptr);

    for (auto* label : plateLabels)
        label->setLookAndFeel (nullptr);

    juce::PopupMenu::dismissAllActiveMenus();
}

void QuavelPluginWindow::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (PanelLayout::Colours::background));
}

void QuavelPluginWindow::updateGraphics()
{
    loadingOverlay.setVisible (true);
    loadingOverlay.startTimer (overlayFrameMs);

    // The store runs the callback on the message thread after its pass, and only while this
    // window exists; the safe pointer keeps that true whatever the store does.
    juce::Component::SafePointer<QuavelPluginWindow> safeThis (this);
    processor->sharedData->startProcessing (
        processor->brightness, processor->contrast, [safeThis]
        {
            if (auto* window = safeThis.getComponent())
                window->rebuild(); },
        this);
}

void QuavelPluginWindow::rebuild()
{
    initTopBar();
    initUI();

    for (auto* panel : overlayPanels)
        panel->toFront (false);

    loadingOverlay.stopTimer();
    loadingOverlay.setVisible (false);
}
