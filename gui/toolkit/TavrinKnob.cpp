/*
 * Implements the toolkit knob, a juce::Slider over 0..1 bound to an optional parameter and drawn
 * either from a filmstrip or as a vector face. Set-up binds the parameter, sets the lock and
 * value-entry flags, and derives the frame geometry (frameWidth, frameHeight, lastFrame) from the
 * image or the vector diameter. updateBounds, placeValueLabel and the painting code all read that
 * geometry, so updateFrameSize must run first whenever the image, frame count or imageScale
 * changes. Mouse handlers send a press to the context menu, the value entry or the value display
 * chosen by displayMode. mouseIsDown and pressWasReset hold state across a press, so refreshes
 * stay out of a drag and a double-click reset opens no drag inside another.
 */
#include "TavrinKnob.h"
#include "ParameterTextReader.h"

#include <cmath>

namespace tavrin
{
namespace
{
// Most characters asked of the parameter's name, for both the name text and the accessibility
// title.
constexpr int nameLength = 50;
// Most characters asked of the parameter's value text.
constexpr int valueTextLength = 4;
// Height, in component units, of the label strip added below the face.
constexpr int labelHeight = 16;
// MultiTimer id of the timer that decides whether the value label shows the name or the value.
constexpr int labelTimer = 0;
// Added before flooring, so a product meant as a whole frame that lands a hair below it, such as
// 2.9999999 for 3, still picks that frame.
constexpr double frameGuard = 0.000001;

// True only for a non-null discrete parameter with at least two steps; getStepInterval divides by
// the step count minus one, so a one-step parameter must be excluded.
bool isDiscreteWithSteps (const juce::RangedAudioParameter* p)
{
    return p != nullptr && p->isDiscrete() && p->getNumSteps() > 1;
}
} // namespace

// LockableWidget is handed the knob as a plain Component; the cast picks the Component base of
// juce::Slider.
TavrinKnob::TavrinKnob (const juce::String& knobName)
    : juce::Slider (knobName),
      LockableWidget (static_cast<juce::Component&> (*this))
{
    // Keeps the menu drawn like the knob; lookAndFeelChanged renews this pointer later.
    contextMenu.setLookAndFeel (&getLookAndFeel());
    valueLabel.setVisible (false);
}

TavrinKnob::~TavrinKnob()
{
    // Clears the look-and-feel pointers so the menu and label keep none past the knob's life.
    contextMenu.setLookAndFeel (nullptr);
    valueLabel.setLookAndFeel (nullptr);
    // Deletes the pop-ups in the body, while every member they might reach through their knob
    // reference still exists.
    editPopup.reset();
    valueBubble.reset();
    popupDisplay.reset();
}

//==============================================================================
void TavrinKnob::setUp (juce::RangedAudioParameter* parameterToShow, juce::Image filmstripImage, int numFrames, int x, int y, juce::Slider::SliderStyle sliderStyle)
{
    parameter = parameterToShow;
    setNameText (parameter != nullptr ? parameter->getName (nameLength) : juce::String());

    // No built-in text box; the value appears in the knob's own label, pop-up or bubble.
    setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    setSliderStyle (sliderStyle);

    // Clears the lock flags and value entry first, so a repeated setUp starts from nothing; only
    // the parameter branch with a display mode other than 3 turns them back on.
    resetLockFlags();
    valueEntryEnabled = false;

    if (parameter != nullptr)
    {
        // The slider works in the parameter's normalised 0..1 range; a discrete parameter with 5
        // steps snaps to 0.25 steps, and a continuous one gets interval 0, meaning no snapping.
        setRange (0.0, 1.0, getStepInterval());
        // Binding the value sends no notification, so no listener hears the set-up.
        setValue (parameter->getValue(), juce::dontSendNotification);
        showTextInLabel();
        // Alt-click and double-click return to the parameter's normalised default.
        setDoubleClickReturnValue (true, parameter->getDefaultValue(), juce::ModifierKeys::altModifier);

        if (displayMode != 3)
        {
            lockable = true;
            valueEntryEnabled = true;
            randomLockable = true;
        }

        setTitle (parameter->getName (nameLength));
    }
    else
    {
        // Without a parameter the knob runs 0..1 in steps of 0.001 and rests at the centre.
        setRange (0.0, 1.0, 0.001);
        setValue (0.5, juce::dontSendNotification);
        setDoubleClickReturnValue (true, 0.5, juce::ModifierKeys::altModifier);
        setTitle ({});
    }

    lockIcon.setVisible (false);

    // setUp always ends in filmstrip mode with frames stacked vertically, whatever the earlier
    // drawing mode was.
    drawMode = 0;
    filmstrip = filmstripImage;
    frameCount = numFrames;
    horizontalStrip = false;
    updateFrameSize();

    if (displayMode == 0)
        setUpValueLabel();
    else
        valueLabel.setVisible (false);

    // The 10 image pixels between face and label count only when the label is shown (mode 0).
    labelGap = displayMode == 0 ? 10.0f : 0.0f;
    horizontalInset = 0.0f;
    labelX = 0.0f;
    // Example: an 80 by 80 frame at imageScale 2 in mode 0 gives width 40 and height (10 + 80) / 2
    // + 16 = 61.
    setBounds (x, y, frameWidth / imageScale, (int) ((labelGap + (float) frameHeight) / (float) imageScale + (float) labelHeight));
    // Placed after setBounds, because the label's width is taken from the knob's.
    placeValueLabel();
    // Must follow setBounds, since the drag sensitivity is derived from the current size.
    applyDragSensitivity();
}

void TavrinKnob::updateFrameSize()
{
    if (drawMode == 1)
    {
        // Vector mode: the frame is a square of the face diameter in image pixels, at least 1;
        // diameter 70 at scale 2 gives 140.
        frameWidth = frameHeight = imageWidth = imageHeight = juce::jmax (1, style.diameter * imageScale);
        return;
    }

    // With no usable image everything is zeroed, so drawKnob draws nothing and getCurrentFrame
    // returns 0.
    if (!filmstrip.isValid() || frameCount < 1)
    {
        frameWidth = frameHeight = frameCount = lastFrame = 0;
        return;
    }

    imageWidth = filmstrip.getWidth();
    imageHeight = filmstrip.getHeight();
    // Integer division drops leftover pixels; a 64 by 6400 vertical strip with 100 frames gives 64
    // by 64 frames and lastFrame 99.
    lastFrame = juce::jmax (frameCount - 1, 0);
    frameWidth = horizontalStrip ? imageWidth / frameCount : imageWidth;
    frameHeight = horizontalStrip ? imageHeight : imageHeight / frameCount;
}

void TavrinKnob::applyDragSensitivity()
{
    // Only the two linear styles are changed; rotary styles keep the slider's own sensitivity.
    const auto s = getSliderStyle();
    const bool horizontal = s == juce::Slider::LinearHorizontal;
    const bool vertical = s == juce::Slider::LinearVertical;

    if (!horizontal && !vertical)
        return;

    const int length = horizontal ? getWidth() : getHeight();
    // Half the track length in pixels, or 8 for a track under 16; a 120-pixel horizontal slider
    // gets 60.
    setMouseDragSensitivity (length < 16 ? 8 : length / 2);
}

void TavrinKnob::setImageScale (int scale)
{
    // The scale is clamped to 1..3, and frame sizes are recomputed before the bounds because the
    // bounds read them.
    imageScale = juce::jlimit (1, 3, scale);
    updateFrameSize();
    updateBounds();
    attachKnobLockIcon();
}

void TavrinKnob::updateBounds()
{
    // A knob not yet placed (zero size, no parent) is left alone; its first setBounds comes from
    // set-up.
    if (getWidth() == 0 && getHeight() == 0 && getParentComponent() == nullptr)
        return;

    if (drawMode == 1)
    {
        // In vector mode the component is just the face, rounded to whole units.
        setSize (juce::roundToInt ((float) frameWidth / (float) imageScale), juce::roundToInt ((float) frameHeight / (float) imageScale));
        return;
    }

    // The width includes the horizontal inset on both sides of the frame.
    setSize ((juce::roundToInt (2.0f * horizontalInset) + frameWidth) / imageScale,
             (int) ((labelGap + (float) frameHeight) / (float) imageScale + (float) labelHeight));
    placeValueLabel();
}

void TavrinKnob::setFilmstrip (juce::Image filmstripImage, int numFrames, bool horizontal)
{
    filmstrip = filmstripImage;
    frameCount = numFrames;
    horizontalStrip = horizontal;
    // Taking a filmstrip always returns the knob to filmstrip drawing.
    drawMode = 0;
    updateFrameSize();
    updateBounds();
    repaint();
}

void TavrinKnob::setFrameFromParameter (bool shouldFollow, juce::RangedAudioParameter* parameterForFrame)
{
    frameFromParameter = shouldFollow;
    frameParameter = parameterForFrame;
    repaint();
}

void TavrinKnob::setRange (double minimum, double maximum, double interval)
{
    juce::Slider::setRange (minimum, maximum, interval);
    // Caches the span of the range; a zero span makes getCurrentFrame return 0 and the frame
    // steppers use fixed targets.
    rangeLength = getMaximum() - getMinimum();
}

//==============================================================================
void TavrinKnob::refreshFromParameter()
{
    // While the mouse holds the knob the parameter's value is not applied, so a refresh cannot
    // fight the drag.
    if (parameter == nullptr || mouseIsDown)
        return;

    const auto value = (double) parameter->getValue();

    // Exact comparison: only a changed value touches the slider and the label text.
    if (value != getValue())
    {
        setValue (value, juce::dontSendNotification);
        showTextInLabel();
    }
}

void TavrinKnob::setValueAndText (double newValue, juce::NotificationType notification)
{
    setValue (newValue, notification);
    showTextInLabel();
}

juce::String TavrinKnob::getTextFromValue (double value)
{
    if (parameter == nullptr)
        return "na";

    const auto text = parameter->getText ((float) value, valueTextLength);
    // With showNameInValueText the text reads as the name, a colon, then the value.
    return showNameInValueText ? nameText + ": " + text : text;
}

void TavrinKnob::showTextInLabel()
{
    // While the label shows the name it is left alone; the label timer and showValueText write the
    // value there.
    if (!labelShowsName)
        valueLabel.setText (getTextFromValue (getValue()), juce::dontSendNotification);
}

//==============================================================================
void TavrinKnob::setLocked (bool shouldBeLocked)
{
    // Stored by LockableWidget.
    setLockedFlag (shouldBeLocked);
}

void TavrinKnob::setLockable (bool shouldBeLockable)
{
    lockable = shouldBeLockable;
    updateLockIconVisibility();
}

void TavrinKnob::setRandomLockable (bool shouldBeRandomLockable)
{
    randomLockable = shouldBeRandomLockable;

    // Turning random-lockability off also clears any random lock.
    if (!randomLockable)
        randomLocked = false;
}

void TavrinKnob::setRandomLocked (bool shouldBeRandomLocked)
{
    // Ignored unless the knob is random-lockable.
    if (randomLockable)
        randomLocked = shouldBeRandomLocked;
}

void TavrinKnob::setLockIconPosition (int x, int y)
{
    // Kept, so setImageScale can reattach the icon at the same offset.
    lockIconOffset = {x, y};
    attachKnobLockIcon();
}

void TavrinKnob::attachKnobLockIcon()
{
    attachLockIcon (lockIconOffset);
}

void TavrinKnob::addListeners (juce::Slider::Listener* sliderListener, juce::ActionListener* actionListener)
{
    if (sliderListener != nullptr)
        addListener (sliderListener);

    if (actionListener != nullptr)
        addActionListener (actionListener);
}

void TavrinKnob::setKnobLookAndFeel (juce::LookAndFeel* newLookAndFeel)
{
    // Only the menu and the label change; the slider itself keeps its own look and feel.
    contextMenu.setLookAndFeel (newLookAndFeel);
    valueLabel.setLookAndFeel (newLookAndFeel);
}

float TavrinKnob::getValueForParameterText (const juce::String& text) const
{
    return parameter != nullptr ? parameter->getValueForText (text) : 0.0f;
}

bool TavrinKnob::applyTypedText (const juce::String& text)
{
    if (parameter == nullptr)
        return false;

    // An empty result means the text was unreadable; the parameter is then left untouched.
    const auto value = readParameterText (*parameter, text);

    if (!value.has_value())
        return false;

    // Sent straight to the host without a begin/end gesture.
    parameter->setValueNotifyingHost (*value);
    return true;
}

void TavrinKnob::setLearnedController (int controller)
{
    // The same controller again leaves the state and the menu as they are.
    if (controller == learnedController)
        return;

    learnedController = controller;
    // -1 means no controller and gives learn state 0; any other number gives 2.
    learnState = controller != -1 ? 2 : 0;
    buildContextMenu();
}

void TavrinKnob::setMidiLearnAllowed (bool allowed)
{
    midiLearnEnabled = allowed;

    // Forbidding learning resets the learn state but keeps the learned controller.
    if (!allowed)
        learnState = 0;
}

//==============================================================================
void TavrinKnob::setUpValueLabel()
{
    addAndMakeVisible (valueLabel);
    valueLabel.setFont (valueFont);
    valueLabel.setJustificationType (juce::Justification::centred);
    valueLabel.setText (nameText, juce::dontSendNotification);
    valueLabel.setEditable (false, true, false);
    // Removing before adding keeps a repeated setUp from registering the knob twice as listener.
    valueLabel.removeListener (this);
    valueLabel.addListener (this);
    valueLabel.removeMouseListener (this);
    // The knob hears the label's mouse events too; mouseDoubleClick checks the source component
    // for this reason.
    valueLabel.addMouseListener (this, false);
}

void TavrinKnob::placeValueLabel()
{
    // The label's top sits 6 image pixels below the frame, in component units: an 80-pixel frame
    // at scale 2 gives y 43.
    valueLabel.setBounds ((int) labelX, (frameHeight + 6) / imageScale, getWidth(), labelHeight);
}

void TavrinKnob::setValueFont (const juce::Font& font)
{
    valueFont = font;
    valueLabel.setFont (font);
}

void TavrinKnob::setValueTextColour (juce::Colour colour)
{
    valueLabel.setColour (juce::Label::textColourId, colour);
}

void TavrinKnob::setValueGlow (juce::Colour colour, float radius)
{
    valueGlow = std::make_unique<juce::GlowEffect>();
    valueGlow->setGlowProperties (radius, colour);
    valueLabel.setComponentEffect (valueGlow.get());
}

void TavrinKnob::setValueLabelEditable (bool editable)
{
    valueLabel.setEditable (false, editable, false);
}

void TavrinKnob::setNameText (const juce::String& text)
{
    nameText = text;

    // The name is written only while it is on show and the mouse is away and nothing is being
    // typed, so a shown or edited value is not overwritten.
    if (labelShowsName && !isMouseOverOrDragging (true) && !valueLabel.isBeingEdited())
        valueLabel.setText (nameText, juce::dontSendNotification);
}

void TavrinKnob::setLabelShowsName (bool shouldShowName)
{
    labelShowsName = shouldShowName;

    // Leaving name mode shows the value at once; entering it restores the name only if the mouse
    // is away and no edit is open.
    if (!labelShowsName)
        showValueText();
    else if (!isMouseOverOrDragging (true) && !valueLabel.isBeingEdited())
        restoreNameText();
}

void TavrinKnob::showValueText()
{
    valueLabel.setText (getTextFromValue (getValue()), juce::dontSendNotification);
}

void TavrinKnob::restoreNameText()
{
    valueLabel.setText (nameText, juce::dontSendNotification);
}

void TavrinKnob::labelTextChanged (juce::Label* label)
{
    if (label != &valueLabel)
        return;

    // Unreadable text leaves the value as it was; the label gets its text back below.
    if (parameter != nullptr)
        if (const auto value = readParameterText (*parameter, label->getText()))
            setValue (*value, juce::sendNotificationSync);

    // Rewrites the label from the slider's current value, so unreadable typing is replaced by the
    // old value's text.
    showTextInLabel();
}

void TavrinKnob::editorShown (juce::Label* label, juce::TextEditor&)
{
    // Shifts the label left by half the editor width, centring the wider editor on the knob.
    if (label == &valueLabel)
        valueLabel.setBounds (getWidth() / 2 - labelEditorWidth / 2 + (int) labelX, (frameHeight + 6) / imageScale, getWidth(), labelHeight);
}

void TavrinKnob::editorHidden (juce::Label* label, juce::TextEditor&)
{
    if (label != &valueLabel)
        return;

    placeValueLabel();
    // Puts the label back, then lets the label timer choose name or value 50 ms later.
    startTimer (labelTimer, 50);
}

void TavrinKnob::timerCallback (int timerId)
{
    if (timerId != labelTimer)
        return;

    // An open editor stops the timer; editorHidden starts it again.
    if (valueLabel.isBeingEdited())
    {
        stopTimer (labelTimer);
        return;
    }

    // While the mouse is over the knob or its label the timer keeps running and the value stays
    // shown.
    if (isMouseOverOrDragging (true) || valueLabel.isMouseOver (true))
    {
        showValueText();
        return;
    }

    // Once the mouse has left, the name comes back (in name mode) and the timer stops.
    if (labelShowsName)
        restoreNameText();

    stopTimer (labelTimer);
}

//==============================================================================
double TavrinKnob::currentProportion() const
{
    // juce::Slider's conversion is not const, though it changes nothing.
    return const_cast<TavrinKnob*> (this)->valueToProportionOfLength (getValue());
}

int TavrinKnob::getCurrentFrame() const
{
    // A zero range or a single frame always draws frame 0.
    if (rangeLength == 0.0 || lastFrame < 1)
        return 0;

    const double p = juce::jlimit (0.0, 1.0, currentProportion());
    // Example: 100 frames (lastFrame 99) at proportion 0.5 gives floor(49.5) = 49.
    return juce::jlimit (0, lastFrame, (int) std::floor ((double) lastFrame * p + frameGuard));
}

int TavrinKnob::frameToDraw() const
{
    if (frameFromParameter && frameParameter != nullptr)
    {
        const auto& range = frameParameter->getNormalisableRange();
        const float plain = range.convertFrom0to1 (frameParameter->getValue());
        // The frame index is the other parameter's plain value rounded, e.g. choice index 2 draws
        // frame 2, clamped to the last frame.
        return juce::jlimit (0, lastFrame, juce::roundToInt (plain));
    }

    return getCurrentFrame();
}

void TavrinKnob::stepToNextFrame()
{
    // With one frame or none there is nothing to step to.
    if (frameCount <= 1)
        return;

    const int current = getCurrentFrame();
    // Wraps from the last frame to the first; with 5 frames, frame 4 goes to 0 and frame 1 to 2,
    // i.e. proportion 0.5.
    const int next = (rangeLength == 0.0 || lastFrame < 1) ? 1 : (current >= lastFrame ? 0 : current + 1);
    // The value is set silently; listeners and the parameter hear nothing.
    setValue (proportionOfLengthToValue ((double) next / (double) juce::jmax (1, lastFrame)), juce::dontSendNotification);
    showTextInLabel();
}

void TavrinKnob::stepToPreviousFrame()
{
    if (frameCount <= 1)
        return;

    const int current = getCurrentFrame();
    // Wraps from the first frame to the last.
    const int previous = (rangeLength == 0.0 || lastFrame < 1) ? lastFrame : (current <= 0 ? lastFrame : current - 1);
    setValue (proportionOfLengthToValue ((double) previous / (double) juce::jmax (1, lastFrame)), juce::dontSendNotification);
    showTextInLabel();
}

double TavrinKnob::getStepInterval() const
{
    // n steps give 1 / (n - 1), so 5 steps give 0.25; anything else gives 0.
    return isDiscreteWithSteps (parameter) ? 1.0 / (double) (parameter->getNumSteps() - 1) : 0.0;
}

juce::Rectangle<float> TavrinKnob::getKnobArea() const
{
    const float scale = (float) juce::jmax (imageScale, 1);

    if (drawMode == 1)
    {
        float height = (float) getHeight();

        // In vector mode with the label shown, the label strip and its scaled gap are taken off
        // the face's height.
        if (displayMode == 0)
            height -= (float) labelHeight + labelGap / scale;

        return {horizontalInset, 0.0f, juce::jmax (0.0f, (float) getWidth() - 2.0f * horizontalInset), juce::jmax (0.0f, height)};
    }

    // Filmstrip mode: one frame scaled down by imageScale.
    return {horizontalInset, 0.0f, juce::jmax (0.0f, (float) frameWidth / scale), juce::jmax (0.0f, (float) frameHeight / scale)};
}

float TavrinKnob::getFrameProportion() const
{
    // A zero or inverted range reads as proportion 0.
    double p = getMaximum() > getMinimum() ? currentProportion() : 0.0;

    if (frameFromParameter && frameParameter != nullptr)
    {
        const int n = parameter != nullptr ? parameter->getNumSteps() : lastFrame + 1;

        if (n > 1)
        {
            const auto& range = frameParameter->getNormalisableRange();
            // Index over step count: with n = 4 and index 2 the proportion is 2 / 3.
            p = (double) juce::roundToInt (range.convertFrom0to1 (frameParameter->getValue())) / (double) (n - 1);
        }
    }

    return (float) juce::jlimit (0.0, 1.0, p);
}

void TavrinKnob::paint (juce::Graphics& g)
{
    drawKnob (g, getKnobArea(), getFrameProportion());
}

void TavrinKnob::drawKnob (juce::Graphics& g, juce::Rectangle<float> area, float proportion)
{
    if (drawMode == 1)
    {
        // Works on a copy, so the hover brightening never changes the stored style.
        auto faceStyle = style;

        if (isMouseOverOrDragging())
        {
            faceStyle.accentColour = faceStyle.accentColour.brighter (0.05f);
            faceStyle.pointerColour = faceStyle.pointerColour.brighter (0.05f);
        }

        drawVectorFace (g, area, proportion, isEnabled(), faceStyle);
        return;
    }

    if (!filmstrip.isValid() || frameCount < 1)
        return;

    const int frame = frameToDraw();
    // The source rectangle moves one frame per index: vertical frame 3 of height 64 starts at y
    // 192.
    const int sx = horizontalStrip ? frame * frameWidth : 0;
    const int sy = horizontalStrip ? 0 : frame * frameHeight;
    // The frame is drawn shrunk by imageScale into the component.
    g.drawImage (filmstrip, (int) horizontalInset, 0, frameWidth / imageScale, frameHeight / imageScale, sx, sy, frameWidth, frameHeight, false);
}

//==============================================================================
void TavrinKnob::buildContextMenu()
{
    // The menu is rebuilt from the current flags before each showing, with separators only between
    // groups that are present.
    contextMenu.clear();

    if (valueEntryEnabled)
    {
        contextMenu.addItem (WidgetMenuIds::knobEditValue, juce::translate (WidgetMenuTexts::editValue));

        if (midiLearnEnabled || lockable)
            contextMenu.addSeparator();
    }

    if (midiLearnEnabled)
    {
        addLearnSubMenu (contextMenu, WidgetMenuIds::knobBase);
        contextMenu.addSeparator();
    }

    if (lockable)
        addLockSubMenu (contextMenu, WidgetMenuIds::knobBase);
}

void TavrinKnob::showContextMenu()
{
    buildContextMenu();
    // Asynchronous: the chosen item arrives later in contextMenuResult.
    showMenuAsync (*this, &TavrinKnob::contextMenuResult);
}

void TavrinKnob::contextMenuResult (int itemId, TavrinKnob* knob)
{
    // Item 0 means the menu was dismissed.
    if (knob == nullptr || itemId == 0)
        return;

    if (itemId == WidgetMenuIds::knobEditValue)
        knob->showEditPopup();
    else
        knob->applyLockMenuResult (itemId, WidgetMenuIds::knobBase);
}

//==============================================================================
void TavrinKnob::mouseDown (const juce::MouseEvent& e)
{
    mouseIsDown = true;
    // A new press starts with no reset recorded.
    pressWasReset = false;
    // The knob reads its buttons from the event; Ctrl never opens its menu.
    const auto mods = leftHandedMouse ? swapMouseButtons (e.mods) : e.mods;

    if (mods.isAltDown())
    {
        // Alt-press takes the double-click path, resetting to the default, and starts no drag.
        juce::Slider::mouseDoubleClick (e);
        return;
    }

    // A press that opens the menu or the value entry starts no drag; its release may go to the
    // menu or the editor instead, so it must not leave the knob deaf to refreshes.
    if (valueEntryEnabled)
    {
        if (mods.isShiftDown())
        {
            mouseIsDown = false;
            showEditPopup();
            return;
        }

        if (mods.isRightButtonDown())
        {
            mouseIsDown = false;
            showContextMenu();
            return;
        }

        // A plain press with value entry starts the value-entry bubble's timer at 150 ms.
        startEditPopupTimer (150);
    }
    else if (mods.isRightButtonDown() && (lockable || randomLockable || midiLearnEnabled))
    {
        mouseIsDown = false;
        showContextMenu();
        return;
    }

    // Mode 1 makes its pop-up only when none exists; mode 2 shows the painted bubble.
    if (displayMode == 1 && popupDisplay == nullptr)
    {
        showPopupDisplay (false);
    }
    else if (displayMode == 2)
    {
        if (valueEntryEnabled)
            startEditPopupTimer (250);

        showValueBubble (false);
    }

    // The slider's own press handling comes last, after the flags are set.
    juce::Slider::mouseDown (e);
}

void TavrinKnob::mouseDrag (const juce::MouseEvent& e)
{
    // Each drag event marks the press again.
    mouseIsDown = true;

    // The press that a double-click reset keeps the reset value: a hand's jitter before the
    // release must not take the knob back to where the press began.
    if (!pressWasReset)
        juce::Slider::mouseDrag (e);

    if (displayMode == 0)
    {
        showValueText();
    }
    else if (displayMode == 1)
    {
        showPopupDisplay (true);
    }
    else if (displayMode == 2 && !e.mods.isShiftDown())
    {
        if (valueEntryEnabled)
            startEditPopupTimer (150);

        showValueBubble (false);
    }

    // Dragging fades out a value-entry bubble that is open.
    if (valueEntryEnabled && editPopup != nullptr && editPopup->isShowing())
        editPopup->fadeOut (300);
}

void TavrinKnob::mouseUp (const juce::MouseEvent& e)
{
    // The flags clear before the slider ends the drag, so refreshes apply again from the release
    // on.
    mouseIsDown = false;
    pressWasReset = false;

    // Release starts a 500 ms hide timer on the mode 1 pop-up or the mode 2 bubble.
    if (displayMode == 1 && popupDisplay != nullptr)
        popupDisplay->startTimer (500);
    else if (displayMode == 2 && valueBubble != nullptr)
        valueBubble->startTimer (500);

    juce::Slider::mouseUp (e);
}

void TavrinKnob::mouseDoubleClick (const juce::MouseEvent& e)
{
    // Double-clicks forwarded from the value label are ignored here, so they edit the label
    // instead of resetting the knob.
    if (e.originalComponent != this)
        return;

    // The second press of a double-click has opened a drag of its own. JUCE's reset would open
    // another inside it, and the listeners would hear nested drags; the reset is made inside
    // the press's drag instead, so they hear one drag around the reset value.
    if (getThumbBeingDragged() >= 0)
        resetInsidePress();
    else
        juce::Slider::mouseDoubleClick (e);

    // Shows the bubble for the reset value and hides it after 600 ms.
    if (displayMode == 2 && valueBubble != nullptr)
    {
        showValueBubble (false);
        valueBubble->startTimer (600);
    }
}

void TavrinKnob::resetInsidePress()
{
    const auto resetValue = getDoubleClickReturnValue();

    // No reset when disabled, when double-click return is off, or when the reset value lies
    // outside the range.
    if (!isEnabled() || !isDoubleClickReturnEnabled() || resetValue < getMinimum() || resetValue > getMaximum())
        return;

    // Marks the press, so its later drag events skip the slider and cannot move the value off the
    // reset.
    pressWasReset = true;
    // Synchronous, so listeners hear the reset inside the current drag.
    setValue (resetValue, juce::sendNotificationSync);
}

void TavrinKnob::mouseEnter (const juce::MouseEvent& e)
{
    juce::Slider::mouseEnter (e);

    // In mode 0 hovering shows the value after 200 ms through the label timer.
    if (displayMode == 0)
        startTimer (labelTimer, 200);

    if (showValueOnHover)
    {
        if (valueEntryEnabled)
            startEditPopupTimer (250);

        showValueBubble (true);
    }
}

void TavrinKnob::mouseExit (const juce::MouseEvent& e)
{
    juce::Slider::mouseExit (e);

    // Leaving starts the name's return after 450 ms, unless the label is being edited.
    if (displayMode == 0 && !valueLabel.isBeingEdited())
        startTimer (labelTimer, 450);
    else if (displayMode == 1 && popupDisplay != nullptr)
        popupDisplay->startTimer (500);
    else if (displayMode == 2 && valueBubble != nullptr)
    {
        // A hover bubble fades in 20 ms; otherwise the bubble lingers for 500 ms.
        if (showValueOnHover)
            valueBubble->fadeOut (20);
        else
            valueBubble->startTimer (500);
    }
}

void TavrinKnob::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if (displayMode == 0)
        showValueText();

    // Records which pop-ups existed before the step; their hide timers are restarted only in that
    // case.
    const bool popupExisted = popupDisplay != nullptr;
    const bool bubbleExisted = valueBubble != nullptr;

    if (isDiscreteWithSteps (parameter))
    {
        // A wheel event without vertical movement (a sideways trackpad scroll) changes nothing.
        if (wheel.deltaY != 0.0f)
        {
            const double step = getStepInterval();
            double direction = wheel.deltaY > 0.0f ? step : -step;

            // A reversed wheel flips the step's direction.
            if (wheel.isReversed)
                direction = -direction;

            // Snaps to the step grid: with step 0.25, 0.75 moves to 1.0, and 1.0 plus 0.25 gives
            // 1.25, which wraps to the minimum.
            double newValue = step * std::round ((getValue() + direction) / step);

            if (newValue > getMaximum())
                newValue = getMinimum();
            else if (newValue < getMinimum())
                newValue = getMaximum();

            // Synchronous, so listeners hear the step as it happens.
            setValue (newValue, juce::sendNotificationSync);
            showTextInLabel();
        }
    }
    else
    {
        // Raised only for the slider's own wheel handling and restored when the scope ends.
        const juce::ScopedValueSetter<bool> wheeling (wheelStepInProgress, true);
        juce::Slider::mouseWheelMove (e, wheel);
    }

    if (displayMode == 1)
    {
        showPopupDisplay (false);

        if (popupExisted && popupDisplay != nullptr)
            popupDisplay->startTimer (500);
    }
    else if (displayMode == 2)
    {
        if (valueEntryEnabled)
            startEditPopupTimer (150);

        showValueBubble (false);

        if (bubbleExisted)
            valueBubble->startTimer (600);
    }
}

void TavrinKnob::visibilityChanged()
{
    juce::Slider::visibilityChanged();
    // The lock icon is shown or hidden along with the knob.
    updateLockIconVisibility();
}

void TavrinKnob::lookAndFeelChanged()
{
    juce::Slider::lookAndFeelChanged();
    // Keeps the context menu on the knob's new look and feel.
    contextMenu.setLookAndFeel (&getLookAndFeel());
}
} // namespace tavrin
