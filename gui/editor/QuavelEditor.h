#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

class Quavel;
class QuavelPluginWindow;

/**
    The editor the host opens: the 480 x 595 panel drawn at the user's scale (50 % to 200 %,
    aspect fixed). The scale lives in the processor; it is written with the brightness and
    contrast to the per-product settings 1.5 s after a resize, and at the latest when the
    editor closes. A double-click on the resize corner returns to 100 %. Message thread.
*/
class QuavelEditor : public juce::AudioProcessorEditor,
                     private juce::Timer
{
public:
    explicit QuavelEditor (Quavel& processor);
    ~QuavelEditor() override;

    void mouseDown (const juce::MouseEvent&) override;
    void parentHierarchyChanged() override;
    void paint (juce::Graphics&) override;
    void resized() override;

    /** The editor's size at a scale: each side truncated toward zero (1.25 gives 600 x 743). */
    static juce::Point<int> sizeForScale (double scale);
    /** The scale of an editor width, clamped to 0.5 .. 2.0. */
    static double scaleForWidth (int width);

    bool isSavePending() const { return isTimerRunning(); }

    static constexpr int minWidth = 240, minHeight = 297, maxWidth = 960, maxHeight = 1190;
    static constexpr double minScale = 0.5, maxScale = 2.0;
    static constexpr int saveDelayMs = 1500;
    static constexpr int cornerResetDelayMs = 100;

    std::unique_ptr<QuavelPluginWindow> window;
    Quavel& processor;

private:
    void timerCallback() override;
    void applyScale();
    void resetToFullSize();
    void saveSettings();

    /** The component the host's client put the editor in. */
    juce::Component::SafePointer<juce::Component> holder;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuavelEditor)
};
