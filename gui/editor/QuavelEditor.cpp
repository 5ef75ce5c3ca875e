#include "QuavelEditor.h"

#include "PanelLayout.h"
#include "Quavel.h"
#include "QuavelPluginWindow.h"

QuavelEditor::QuavelEditor (Quavel& p)
    : juce::AudioProcessorEditor (p),
      processor (p)
{
    setLookAndFeel (processor.lookAndFeel.get());
    setResizable (true, true);
    setResizeLimits (minWidth, minHeight, maxWidth, maxHeight);
    getConstrainer()->setFixedAspectRatio ((double) PanelLayout::designWidth / (double) PanelLayout::designHeight);

    const auto size = sizeForScale (processor.windowScale);
    setSize (size.x, size.y);
    setOpaque (true);

    window = std::make_unique<QuavelPluginWindow> (processor, *this);
    addAndMakeVisible (*window);
    applyScale();

    if (resizableCorner != nullptr)
        resizableCorner->addMouseListener (this, true);

    window->addMouseListener (this, true);
}

QuavelEditor::~QuavelEditor()
{
    // A resize shortly before closing must still reach the settings file: the host may quit
    // right after closing the editor.
    if (isTimerRunning())
    {
        if (getTimerInterval() == cornerResetDelayMs)
            processor.windowScale = 1.0;

        stopTimer();
        saveSettings();
    }

    if (resizableCorner != nullptr)
        resizableCorner->removeMouseListener (this);

    window.reset();
    setLookAndFeel (nullptr);
}

juce::Point<int> QuavelEditor::sizeForScale (double scale)
{
    return {(int) (PanelLayout::designWidth * scale), (int) (PanelLayout::designHeight * scale)};
}

double QuavelEditor::scaleForWidth (int width)
{
    return juce::jlimit (minScale, maxScale, (double) width / PanelLayout::designWidth);
}

void QuavelEditor::parentHierarchyChanged()
{
    // A host that closes the plug-in with its editor open (effClose without effEditClose) makes
    // JUCE 7.0.5's VST2 client hand the message loop back to its own message thread before the
    // editor's holder has let go of its desktop window; that thread then paints the window while
    // it goes. When the holder lets go of the editor, its window goes at once, while the host's
    // thread still runs the loop.
    if (auto* parent = getParentComponent())
        holder = parent;
    else if (auto* formerHolder = holder.getComponent(); formerHolder != nullptr && formerHolder->isOnDesktop())
        formerHolder->removeFromDesktop();
}

void QuavelEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (PanelLayout::Colours::background));
}

void QuavelEditor::resized()
{
    applyScale();
}

void QuavelEditor::applyScale()
{
    if (window == nullptr)
        return;

    const double scale = scaleForWidth (getWidth());
    processor.windowScale = scale;
    window->setTransform (juce::AffineTransform::scale ((float) scale));
    window->setTopLeftPosition (0, 0);

    // A burst of resizes saves once, 1.5 s after its first resize.
    if (!isTimerRunning())
        startTimer (saveDelayMs);
}

void QuavelEditor::resetToFullSize()
{
    processor.windowScale = 1.0;
    setSize (PanelLayout::designWidth, PanelLayout::designHeight);
    repaint();

    if (window != nullptr)
        window->repaint();
}

void QuavelEditor::mouseDown (const juce::MouseEvent& event)
{
    if (resizableCorner == nullptr || event.eventComponent != resizableCorner.get() || event.getNumberOfClicks() < 2)
        return;

    resetToFullSize();
    // Hosts may answer the first size request late; the reset is repeated once.
    startTimer (cornerResetDelayMs);
}

void QuavelEditor::timerCallback()
{
    if (getTimerInterval() == cornerResetDelayMs)
        resetToFullSize();

    stopTimer();
    saveSettings();
}

void QuavelEditor::saveSettings()
{
    // The window writes the numbers as the options menu does ("-0.3", not the float's
    // "-0.300000011920929"), so that a close after a choice finds the file unchanged.
    if (window != nullptr)
        window->saveWindowSettings();
}
