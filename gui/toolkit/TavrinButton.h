#pragma once

#include "LockableWidget.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace tavrin
{
/**
    The toolkit's image button: a toggle bound to a parameter (shown from it, lockable through
    its context menu, with a padlock over its top-left corner while locked) or a push button.
    It reacts on mouse-down. The owner listens to its clicks and writes the parameter; the
    button itself only reads it (refreshFromParameter), except in momentary mode.
    Message thread only.
*/
class TavrinButton : public juce::ImageButton,
                     public LockableWidget,
                     public juce::Timer
{
public:
    TavrinButton();
    ~TavrinButton() override;

    /**
        A push button at (x, y) showing normal, and down while pressed and for 80 ms after the
        release. It ends at the normal image's full pixel size; the caller sizes it afterwards.
    */
    void setUpPushButton (juce::Image normal, juce::Image down, int x, int y, juce::Button::Listener* listener);

    /**
        A toggle at (x, y) showing off / on, sized to the image divided by imageScale. With a
        parameter it is lockable and starts in the parameter's state (on above 0.5). Call it once
        the button has its parent: the lock icon goes into the parent.
    */
    void setUpToggle (juce::RangedAudioParameter* parameterToShow, juce::Image off, juce::Image on, int x, int y);

    /** Sets the images (resized to fit, proportions kept); with the flag also the size and icon. */
    void setButtonImages (juce::Image normal, juce::Image down, bool applySizeAndIcon, float opacityOfDown);

    /** Toggle state = parameter value > 0.5, without notification; nothing without a parameter. */
    void refreshFromParameter();

    /** Adds each listener that is not null. */
    void addListeners (juce::Button::Listener* buttonListener, juce::ActionListener* actionListener);

    /** Builds the lock menu (ids 1 to 7) and shows it. */
    void showContextMenu();

    /** Applies a menu result; ignored when the button was deleted, the id is 0 or foreign. */
    static void contextMenuResult (int itemId, TavrinButton* button);

    /** Divisor from image pixels to component size; 1..3 (others count as 1 at set-up). */
    int imageScale = 1;
    int imageWidth = 1;
    int imageHeight = 1;
    /** Drives the parameter to 1 on press and back to 0 after release (never set in this plug-in). */
    bool momentary = false;
    /** Swaps the left and right buttons in mouse-down and mouse-up. */
    bool leftHandedMouse = false;
    /** The parameter a toggle shows; not owned. */
    juce::RangedAudioParameter* parameter = nullptr;

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void visibilityChanged() override;
    void lookAndFeelChanged() override;
    bool keyPressed (const juce::KeyPress&) override { return false; }
    void timerCallback() override;

    /** The down image while the toggle state is on, else the normal one; hover and press change nothing. */
    juce::Image getCurrentImage() const;

protected:
    void paintButton (juce::Graphics& g, bool isHighlighted, bool isDown) override;

private:
    void clampImageScale();
    void sendMomentaryValue (float value);

    float downImageOpacity = 1.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TavrinButton)
};
} // namespace tavrin
