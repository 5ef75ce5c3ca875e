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

namespace
{
void deleteDismissedModalComponents()
{
    // A dismissed menu is deleted by the modal manager on its next message. A host that
    // closes the plug-in with the editor open makes JUCE 7.0.5's VST2 client restart its own
    // message thread as soon as the editor's holder lets go of its event loop, before the holder
    // has left the desktop: that thread would delete the menu while the host's thread still walks
    // the focus chain through it. The deletion is done here, on the thread that owns the editor.
    // AsyncUpdater is a private base of the manager; the explicit conversion may still name it.
    if (auto* manager = juce::ModalComponentManager::getInstanceWithoutCreating())
        ((juce::AsyncUpdater*) manager)->handleUpdateNowIfNeeded();
}
} // namespace

QuavelPluginWindow::~QuavelPluginWindow()
{
    // The context draws the widgets below: it must let go of them before any of them goes.
    openGLContext.detach();
    stopTimer (refreshTimerId);
    loadingOverlay.stopTimer();
    // The editor may close during a press: the host must not be left holding the parameter.
    closePressGesture();

    setLookAndFeel (nullptr);
    optionsMenu.setLookAndFeel (nullptr);
    linksMenu.setLookAndFeel (nullptr);

    for (auto* label : plateLabels)
        label->setLookAndFeel (nullptr);

    juce::PopupMenu::dismissAllActiveMenus();

    // The preset-name box saves into this window's browser, and its questions and error boxes
    // speak of this window: they go with it, answering nothing.
    openBoxes.add (nameEntryBox);

    for (auto& box : openBoxes)
        tavrin::Dialogs::close (box);

    deleteDismissedModalComponents();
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

    // An open box stays above everything it blocks.
    for (auto& box : openBoxes)
        if (box != nullptr)
            box->toFront (false);

    if (nameEntryBox != nullptr)
        nameEntryBox->toFront (false);

    loadingOverlay.stopTimer();
    loadingOverlay.setVisible (false);
}
