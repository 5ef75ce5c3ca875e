#pragma once

#include "LockableWidget.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace tavrin
{
/**
    The toolkit's knob: a juce::Slider over 0..1 bound to one parameter, drawn from a
    filmstrip (one frame per position) or, in vector mode, as a drawn face. It shows its
    value in one of five display modes (label, pop-up display, painted bubble, or nothing),
    opens a value-entry bubble on Shift-click or from its context menu, steps discrete
    parameters by whole steps on the wheel, resets to the default on Alt-click and
    double-click, and carries the lock menu.

    Drags, wheel steps and resets reach the owner through juce::Slider::Listener (drags
    bracketed by sliderDragStarted / sliderDragEnded, never nested: a double-click's reset
    comes inside the drag of its second press); the owner writes the parameter. A
    typed value in the value-entry bubble goes to the parameter directly, without a gesture.
    refreshFromParameter never notifies anyone. Message thread only.
*/
class TavrinKnob : public juce::Slider,
                   public LockableWidget,
                   public juce::Label::Listener,
                   public juce::MultiTimer
{
public:
    /** The vector face; lengths are fractions of the face diameter D, angles in radians clockwise from 3 o'clock. */
    struct KnobStyle
    {
        int diameter = 70;
        float startAngle = 2.356194f;
        float endAngle = 7.0685835f;
        bool showTicks = true;
        int tickCount = 25;
        bool ticksBetweenDots = true;
        float tickEndGap = 0.0f;
        float tickOuterRadius = 0.49f;
        float tickLength = 0.048f;
        float tickThickness = 0.014f;
        float activeTickMix = 0.0f;
        juce::Colour tickColour{0xFFF4F0E9};
        juce::Colour tickShadowColour{0x28000000};
        bool showEndDots = true;
        float endDotRadius = 0.028f;
        float endDotDistance = 0.47f;
        juce::Colour endDotColour{0xFFB9AEA0};
        juce::Colour endDotShadowColour{0x30000000};
        float bodyDiameter = 0.78f;
        float rimInset = 0.055f;
        float rimThickness = 0.028f;
        juce::Colour bodyShadowColour{0x66000000};
        juce::Colour bodyTopColour{0xFFD8CFC1};
        juce::Colour bodyMidColour{0xFFB0A496};
        juce::Colour bodyBottomColour{0xFF49433D};
        juce::Colour rimDarkColour{0x82000000};
        juce::Colour rimLightColour{0x28FFFFFF};
        juce::Colour bodyOutlineColour{0xB0000000};
        juce::Colour bodyHighlightColour{0x36FFFFFF};
        bool showRing = true;
        float ringInset = 0.19f;
        float ringThickness = 0.044f;
        juce::Colour ringBaseColour{0xFF151513};
        juce::Colour accentColour{0xFF156694};
        juce::Colour ringShadowColour{0x99000000};
        juce::Colour ringHighlightColour{0x60D6EEFF};
        float capInset = 0.245f;
        juce::Colour capTopColour{0xFFB7AB9C};
        juce::Colour capMidColour{0xFF9D9183};
        juce::Colour capBottomColour{0xFF7C7267};
        juce::Colour capShadowColour{0x22000000};
        juce::Colour capEdgeColour{0x52000000};
        juce::Colour capOutlineColour{0x70000000};
        juce::Colour capHighlightColour{0x2BFFFFFF};
        float pointerStart = 0.12f;
        float pointerLength = 0.28f;
        float pointerWidth = 0.062f;
        float pointerTickGap = 0.022f;
        juce::Colour pointerColour{0xFF156694};
        juce::Colour pointerShadowColour{0x99000000};
        juce::Colour pointerCoreColour{0xFF181816};
        bool showCentreDot = true;
        float centreDotRadius = 0.072f;
        juce::Colour centreDotColour{0xFF156694};
        juce::Colour centreDotTopColour{0xFF4C463F};
        juce::Colour centreDotBottomColour{0xFF242320};
        juce::Colour centreDotShadowColour{0x80000000};
        juce::Colour centreDotOutlineColour{0xAA000000};
    };

    class PopupDisplayComponent;
    class TavrinBubbleKnob;
    class TavrinBubbleEditValueKnob;

    explicit TavrinKnob (const juce::String& knobName = {});
    ~TavrinKnob() override;

    //==============================================================================
    // Set-up

    /**
        Binds the parameter (or none), takes the filmstrip (frames stacked vertically), places
        the knob at (x, y) and sizes it to one frame / imageScale, 16 units taller than the face.
        With a parameter (and a display mode other than 3) the knob is lockable, random-lockable
        and has value entry.
    */
    void setUp (juce::RangedAudioParameter* parameterToShow, juce::Image filmstripImage, int numFrames, int x, int y, juce::Slider::SliderStyle sliderStyle);

    /** 1..3; recomputes sizes and bounds and attaches the lock icon (call once the knob has its parent). */
    void setImageScale (int scale);
    void setFilmstrip (juce::Image filmstripImage, int numFrames, bool horizontal);
    /** The frame follows the plain value (a choice's index) of another parameter. */
    void setFrameFromParameter (bool shouldFollow, juce::RangedAudioParameter* parameterForFrame);
    /** The slider's range, keeping rangeLength. */
    void setRange (double minimum, double maximum, double interval);

    /** Follows the parameter without notifying anyone; skipped while the mouse holds the knob. */
    void refreshFromParameter();
    /** juce::Slider::setValue with the given notification, then the label shows the value text. */
    void setValueAndText (double newValue, juce::NotificationType notification);
    /** The parameter's text of the value (at most 4 characters asked), "na" without parameter. */
    juce::String getTextFromValue (double value) override;

    void setLocked (bool shouldBeLocked);
    void setLockable (bool shouldBeLockable);
    void setRandomLockable (bool shouldBeRandomLockable);
    void setRandomLocked (bool shouldBeRandomLocked);
    /** Lock icon position relative to the knob's position in its parent. */
    void setLockIconPosition (int x, int y);
    /** Attaches the lock icon at its position. */
    void attachKnobLockIcon();

    void addListeners (juce::Slider::Listener* sliderListener, juce::ActionListener* actionListener);
    void setLeftHandedMouse (bool shouldSwap) { leftHandedMouse = shouldSwap; }
    void setShowNameInValueText (bool shouldShow) { showNameInValueText = shouldShow; }
    void setValueEntryEnabled (bool shouldBeEnabled) { valueEntryEnabled = shouldBeEnabled; }
    void setKnobLookAndFeel (juce::LookAndFeel* lookAndFeel);
    /** The parameter's reading of the text (0 without parameter). */
    float getValueForParameterText (const juce::String& text) const;

    /** Learn state 2 with a controller, 0 with -1; rebuilds the menu. */
    void setLearnedController (int controller);
    void setMidiLearnAllowed (bool allowed);

    //==============================================================================
    // Value label (display mode 0)

    void setValueFont (const juce::Font& font);
    void setValueTextColour (juce::Colour colour);
    void setValueGlow (juce::Colour colour, float radius);
    void setValueLabelEditable (bool editable);
    void setValueLabelEditorWidth (int width) { labelEditorWidth = width; }
    void setNameText (const juce::String& text);
    void setLabelShowsName (bool shouldShowName);
    void showValueText();
    void restoreNameText();

    //==============================================================================
    // Frames and faces

    int getCurrentFrame() const;
    void stepToNextFrame();
    void stepToPreviousFrame();
    double getStepInterval() const;
    /** The face's rectangle in the knob. */
    juce::Rectangle<float> getKnobArea() const;
    /** 0..1: the value's proportion, or the frame parameter's index proportion. */
    float getFrameProportion() const;
    /** Draws the face (filmstrip frame or vector face). */
    virtual void drawKnob (juce::Graphics& g, juce::Rectangle<float> area, float proportion);

    static KnobStyle makeKnobStyle (juce::Colour accent);
    void setKnobStyle (const KnobStyle& newStyle, bool applyNow);
    void setUpVector (juce::RangedAudioParameter* parameterToShow, int x, int y, juce::Slider::SliderStyle sliderStyle, int faceDiameter, const KnobStyle& newStyle);
    void setVectorDiameter (int faceDiameter, bool applyNow);
    bool isProcedural() const noexcept { return drawMode == 1; }

    /** Paints the vector face of the style into area at the given proportion. */
    static void drawVectorFace (juce::Graphics& g, juce::Rectangle<float> area, float proportion, bool isEnabledFace, const KnobStyle& faceStyle);

    //==============================================================================
    // Value bubbles and value entry

    /** 0 label, 1 pop-up display, 2 painted bubble, 3 none and disabled, 4 none and no value entry. */
    void setValueDisplayMode (int mode, juce::Component* parentForPopups);
    void setPopupOffset (int dx, int dy);
    void setPopupPlacement (int placement) { popupPlacement = placement; }
    void setPopupOpacity (float opacity) { popupOpacity = opacity; }
    void setShowValueOnHover (bool shouldShow) { showValueOnHover = shouldShow; }
    void setEditPopupWidth (int width) { editPopupWidth = width; }
    void setBubbleHidden (bool shouldHide);

    PopupDisplayComponent& getPopupDisplay();
    TavrinBubbleKnob& getValueBubble();
    TavrinBubbleEditValueKnob& getEditPopup();
    bool hasPopupDisplay() const noexcept { return popupDisplay != nullptr; }
    bool hasValueBubble() const noexcept { return valueBubble != nullptr; }
    bool hasEditPopup() const noexcept { return editPopup != nullptr; }

    void showPopupDisplay (bool repaintNow);
    void showValueBubble (bool fromHover);
    /** Opens the value-entry bubble with the parameter's text selected; nothing without parameter. */
    void showEditPopup();
    /** Fades the painted bubble out (20 ms) unless the mouse is over the knob. */
    void hideValuePopup();
    /** Starts the value-entry bubble's hide timer at 100 ms. */
    void closeEditPopup();
    void hideEditPopup (int delayMs, bool now);
    void deleteValueBubbles();

    /**
        Value entry: applies typed text to the parameter (setValueNotifyingHost, no gesture).
        Text the parameter cannot read leaves it unchanged; a reading is clamped to its range.
        Returns true when a value was sent.
    */
    bool applyTypedText (const juce::String& text);

    //==============================================================================
    // Context menu

    void buildContextMenu();
    void showContextMenu();
    static void contextMenuResult (int itemId, TavrinKnob* knob);

    //==============================================================================
    // juce::Component and listeners

    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void visibilityChanged() override;
    void lookAndFeelChanged() override;
    void paint (juce::Graphics& g) override;
    void labelTextChanged (juce::Label* label) override;
    void editorShown (juce::Label* label, juce::TextEditor& editor) override;
    void editorHidden (juce::Label* label, juce::TextEditor& editor) override;
    void timerCallback (int timerId) override;

    //==============================================================================
    // State (read by the owner; set through the functions above)

    int imageScale = 1;
    int imageWidth = 1;
    int imageHeight = 1;
    bool popupsEnabled = true;
    bool mouseIsDown = false;
    /** True while JUCE's slider handles a wheel step: it wraps the step in drag start and end
        notifications, which the owner must not turn into a host gesture. */
    bool wheelStepInProgress = false;
    bool valueEntryEnabled = false;
    int editPopupWidth = -1;
    bool showNameInValueText = false;
    bool showValueOnHover = false;
    int frameWidth = 0;
    int frameHeight = 0;
    float horizontalInset = 0.0f;
    float labelX = 0.0f;
    float labelGap = 10.0f;
    bool leftHandedMouse = false;
    juce::Image filmstrip;
    int frameCount = 0;
    int lastFrame = 0;
    bool horizontalStrip = true;
    double rangeLength = 1.0;
    int labelEditorWidth = 70;
    bool labelShowsName = false;
    juce::String nameText;
    juce::Label valueLabel;
    juce::Font valueFont{"TavrinKnob", 14.0f, juce::Font::plain};
    KnobStyle style;
    juce::RangedAudioParameter* parameter = nullptr;
    int displayMode = 1;
    float popupOpacity = 0.95f;
    int popupDistance = 10;
    int popupArrowLength = 15;
    int drawMode = 0;
    bool bubbleHidden = false;
    juce::Point<float> popupOffset;
    juce::Component* popupParent = nullptr;
    int popupPlacement = 15;
    bool frameFromParameter = false;
    juce::RangedAudioParameter* frameParameter = nullptr;

private:
    friend class PopupDisplayComponent;

    void setUpValueLabel();
    void placeValueLabel();
    void updateBounds();
    void updateFrameSize();
    void applyDragSensitivity();
    void showTextInLabel();
    int frameToDraw() const;
    double currentProportion() const;
    juce::Rectangle<int> boundsInPopupParent() const;
    void startEditPopupTimer (int ms);
    void deletePopupDisplay();
    /** The double-click reset within the drag the current press opened. */
    void resetInsidePress();

    juce::Point<int> lockIconOffset{2, 2};
    /** Set when a double-click reset the knob during the current press; the press's drags are
        then ignored until the release. */
    bool pressWasReset = false;
    std::unique_ptr<juce::GlowEffect> valueGlow;
    std::unique_ptr<PopupDisplayComponent> popupDisplay;
    std::unique_ptr<TavrinBubbleKnob> valueBubble;
    std::unique_ptr<TavrinBubbleEditValueKnob> editPopup;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TavrinKnob)
};

/** Mode 1's bubble with an arrow pointing at the knob; it deletes itself through the knob when its timer fires. */
class TavrinKnob::PopupDisplayComponent : public juce::BubbleComponent,
                                          public juce::Timer
{
public:
    explicit PopupDisplayComponent (TavrinKnob& owner);

    void getContentSize (int& width, int& height) override;
    void paintContent (juce::Graphics& g, int width, int height) override;
    void timerCallback() override;

    juce::String text;
    float opacity;

private:
    TavrinKnob& knob;
    juce::Font font;
};

/** Mode 2's painted value bubble below (or, offset, above) the knob; fades in and out. */
class TavrinKnob::TavrinBubbleKnob : public juce::Component,
                                     public juce::Timer
{
public:
    explicit TavrinBubbleKnob (TavrinKnob& owner);

    void paint (juce::Graphics& g) override;
    /** Hides: a 300 ms fade-out through a proxy. */
    void timerCallback() override;
    /** Stops the timer and hides with a fade-out of the given length. */
    void fadeOut (int ms);
    void fadeIn (int ms);

    juce::ComponentAnimator animator;
    juce::String text;
    juce::Font font;
    float opacity;

private:
    TavrinKnob& knob;
};

/** The value-entry bubble: a small text editor under the knob; Return applies, the bubble stays open. */
class TavrinKnob::TavrinBubbleEditValueKnob : public juce::Component,
                                              public juce::Timer,
                                              public juce::TextEditor::Listener
{
public:
    explicit TavrinBubbleEditValueKnob (TavrinKnob& owner);

    void paint (juce::Graphics& g) override;
    void timerCallback() override;
    void textEditorTextChanged (juce::TextEditor&) override {}
    void textEditorReturnKeyPressed (juce::TextEditor&) override;
    void textEditorEscapeKeyPressed (juce::TextEditor&) override;
    void textEditorFocusLost (juce::TextEditor&) override;
    void fadeOut (int ms);
    void fadeIn (int ms);

    juce::TextEditor editor;
    float opacity;
    juce::ComponentAnimator animator;

private:
    TavrinKnob& knob;
};
} // namespace tavrin
