/*
 * Builds and drives three floating value displays for a TavrinKnob: a popup display placed by the
 * bubble positioning logic, a read-only value bubble, and an editable bubble that wraps a
 * TextEditor. Each one is created lazily by its getter and added to popupParent under the
 * conditions in that getter. The knob owns each one through a unique_ptr, so resetting it destroys
 * the component and takes it out of its parent. The show methods refresh the text and recompute
 * the bounds in popupParent coordinates, then fade the component in. Later, a timer or an explicit
 * fadeOut hides the component at once and leaves an animator proxy to carry the visible fade.
 */
#include "TavrinKnob.h"

namespace tavrin
{
namespace
{
// Maximum string length requested from the parameter's getText when filling the edit field.
constexpr int editTextLength = 12;
// Fixed pixel height shared by the edit popup and its editor.
constexpr int editHeight = 28;
// Vertical gap in pixels between the knob's bottom edge and the top of either bubble.
constexpr int bubbleGap = 5;
constexpr float bubbleCorner = 9.0f;
// Default fade duration. It is also used for fades started by the bubble timers.
constexpr int fadeMs = 300;
// Typed text colour, set directly on the editor so it overrides the look-and-feel's TextEditor
// colour.
const juce::Colour editTextColour{0xFF202020};

// The area is inset by one pixel on every side so the 1-pixel outline stays inside the bubble.
// Colours are looked up on the knob, so they follow the knob's look-and-feel and colour overrides.
void paintBubbleShape (juce::Graphics& g, juce::Component& bubble, juce::Component& knob)
{
    const auto area = juce::Rectangle<float> (1.0f, 1.0f, (float) bubble.getWidth() - 2.0f, (float) bubble.getHeight() - 2.0f);
    g.setColour (knob.findColour (juce::BubbleComponent::backgroundColourId));
    g.fillRoundedRectangle (area, bubbleCorner);
    g.setColour (knob.findColour (juce::BubbleComponent::outlineColourId));
    g.drawRoundedRectangle (area, bubbleCorner, 1.0f);
}

/** Fade-in without proxy, so the bubble itself becomes visible. */
void fadeComponentIn (juce::ComponentAnimator& animator, juce::Component& c, float alpha, int ms)
{
    // The component must be visible before the animation starts. Without a proxy the animator
    // changes the component's own alpha, and nothing would show while it stayed hidden.
    c.setVisible (true);
    // The target bounds equal the current bounds, so only alpha changes. It moves from its current
    // value to the target alpha at constant speed.
    animator.animateComponent (&c, c.getBounds(), alpha, ms, false, 1.0, 1.0);
}

/** Fade-out through a proxy, so the real component can be hidden (and cleared to alpha 0) at once. */
void fadeComponentOut (juce::ComponentAnimator& animator, juce::Component& c, int ms)
{
    // A component that is already fully transparent is left alone, so repeated fade-out calls do
    // nothing.
    if (c.getAlpha() > 0.0f)
    {
        // The proxy snapshot is only made for a component that is on screen. An off-screen one is
        // simply hidden below.
        if (c.isShowing())
            animator.animateComponent (&c, c.getBounds(), 0.0f, ms, true, 1.0, 1.0);

        // The real component is hidden straight away while the proxy shows the fade. Resetting
        // alpha to 0 lets the alpha == 0 checks in the show methods start a fresh fade-in.
        c.setVisible (false);
        // The proxy carries the fade; the real bubble starts its next fade-in from 0.
        c.setAlpha (0.0f);
    }
}
} // namespace

//==============================================================================
TavrinKnob::PopupDisplayComponent::PopupDisplayComponent (TavrinKnob& owner)
    : opacity (owner.popupOpacity),
      knob (owner),
      font (owner.getLookAndFeel().getSliderPopupFont (owner))
{
}

// Width is the text width plus 18 px padding, and height is 1.6 times the font height. For
// example, a 15 px font gives a height of 24.
void TavrinKnob::PopupDisplayComponent::getContentSize (int& width, int& height)
{
    width = font.getStringWidth (text) + 18;
    height = (int) (font.getHeight() * 1.6f);
}

void TavrinKnob::PopupDisplayComponent::paintContent (juce::Graphics& g, int width, int height)
{
    g.setFont (font);
    g.setColour (knob.findColour (juce::TooltipWindow::textColourId, true));
    // The text is fitted on one centred line within the content area given by the caller.
    g.drawFittedText (text, juce::Rectangle<int> (width, height), juce::Justification::centred, 1);
}

// This is a one-shot timer. deletePopupDisplay resets the unique_ptr that owns this object, so
// nothing may touch members after that call.
void TavrinKnob::PopupDisplayComponent::timerCallback()
{
    stopTimer();
    knob.deletePopupDisplay();
}

//==============================================================================
TavrinKnob::TavrinBubbleKnob::TavrinBubbleKnob (TavrinKnob& owner)
    : font (owner.getLookAndFeel().getSliderPopupFont (owner)),
      opacity (owner.popupOpacity),
      knob (owner)
{
}

void TavrinKnob::TavrinBubbleKnob::paint (juce::Graphics& g)
{
    // When bubbleHidden is set, even the shape is skipped, so the bubble stays invisible while
    // keeping its bounds and fade state. setBubbleHidden repaints it when the flag changes.
    if (knob.bubbleHidden)
        return;

    paintBubbleShape (g, *this, knob);
    g.setFont (font);
    g.setColour (knob.findColour (juce::TooltipWindow::textColourId, true));
    g.drawFittedText (text, getLocalBounds(), juce::Justification::centred, 1);
}

void TavrinKnob::TavrinBubbleKnob::timerCallback()
{
    // When the timer fires, the bubble starts a fade-out with the default duration.
    fadeOut (fadeMs);
}

void TavrinKnob::TavrinBubbleKnob::fadeOut (int ms)
{
    // The timer is stopped before fading so a pending tick cannot start a second fade-out.
    stopTimer();
    fadeComponentOut (animator, *this, ms);
    stopTimer();
}

void TavrinKnob::TavrinBubbleKnob::fadeIn (int ms)
{
    // The target alpha is opacity, which was initialised from the knob's popupOpacity.
    fadeComponentIn (animator, *this, opacity, ms);
}

//==============================================================================
TavrinKnob::TavrinBubbleEditValueKnob::TavrinBubbleEditValueKnob (TavrinKnob& owner)
    : opacity (owner.popupOpacity),
      knob (owner)
{
    // The editor starts with the text "0". showEditPopup replaces it with the parameter's text
    // before the popup is shown.
    addAndMakeVisible (editor);
    editor.setJustification (juce::Justification::centred);
    editor.setText ("0", false);
    // This component listens to its own editor so that return, escape and focus loss reach the
    // handlers below.
    editor.addListener (this);
    editor.setWantsKeyboardFocus (true);
    editor.setFont (juce::Font (14.0f, juce::Font::plain));
    editor.setColour (juce::TextEditor::textColourId, editTextColour);
}

void TavrinKnob::TavrinBubbleEditValueKnob::paint (juce::Graphics& g)
{
    paintBubbleShape (g, *this, knob);
}

void TavrinKnob::TavrinBubbleEditValueKnob::timerCallback()
{
    fadeOut (fadeMs);
}

void TavrinKnob::TavrinBubbleEditValueKnob::fadeOut (int ms)
{
    stopTimer();
    fadeComponentOut (animator, *this, ms);
    stopTimer();
}

void TavrinKnob::TavrinBubbleEditValueKnob::fadeIn (int ms)
{
    fadeComponentIn (animator, *this, opacity, ms);
}

// A return press hands the raw text to the knob. The editor is then refilled from the parameter's
// current value, so the displayed text is the parameter's own formatting whether parsing succeeded
// or not. Focus and a full selection are restored so another value can be typed at once.
void TavrinKnob::TavrinBubbleEditValueKnob::textEditorReturnKeyPressed (juce::TextEditor&)
{
    // Whether the text was read or not, the editor then shows the parameter's own text.
    knob.applyTypedText (editor.getText());

    if (knob.parameter != nullptr)
        editor.setText (knob.parameter->getText (knob.parameter->getValue(), editTextLength), false);

    editor.grabKeyboardFocus();
    editor.selectAll();
}

void TavrinKnob::TavrinBubbleEditValueKnob::textEditorEscapeKeyPressed (juce::TextEditor&)
{
    // Escape does not restore the text. It only schedules a fade-out 250 ms later through
    // timerCallback.
    startTimer (250);
}

void TavrinKnob::TavrinBubbleEditValueKnob::textEditorFocusLost (juce::TextEditor&)
{
    // Losing focus schedules a fade-out after 500 ms. If showEditPopup runs again while the
    // popup's alpha is at or below popupOpacity, it stops this timer.
    startTimer (500);
}

//==============================================================================
void TavrinKnob::setValueDisplayMode (int mode, juce::Component* parentForPopups)
{
    displayMode = mode;

    // Mode 0 uses the value label. Modes 1 and 2 enable popups under parentForPopups. Mode 3 hides
    // the label and disables the whole knob. Mode 4 turns off popups and value entry but leaves
    // the label's visibility alone. Any other value is only stored.
    switch (mode)
    {
        case 0:
            setUpValueLabel();
            placeValueLabel();
            break;
        case 1:
        case 2:
            valueLabel.setVisible (false);
            popupParent = parentForPopups;
            popupsEnabled = true;
            popupDistance = 10;
            // Mode 1 gets a 15 px arrow and mode 2 gets -1. Both use a 10 px distance.
            popupArrowLength = mode == 1 ? 15 : -1;
            break;
        case 3:
            valueLabel.setVisible (false);
            popupParent = nullptr;
            // Mode 3 leaves popupsEnabled as it was and disables input through the component
            // itself.
            setEnabled (false);
            break;
        case 4:
            popupParent = nullptr;
            popupsEnabled = false;
            valueEntryEnabled = false;
            break;
        default:
            break;
    }
}

void TavrinKnob::setPopupOffset (int dx, int dy)
{
    // The offset is stored as floats, but the show methods truncate it to int when placing
    // bubbles.
    popupOffset = {(float) dx, (float) dy};
}

void TavrinKnob::setBubbleHidden (bool shouldHide)
{
    bubbleHidden = shouldHide;

    if (valueBubble != nullptr)
        valueBubble->repaint();
}

// getBounds is in the knob's parent coordinates. When popupParent is a different component, the
// area is converted with getLocalArea so the bubbles line up under the knob. If either parent is
// null, or both are the same component, the bounds are returned unchanged.
juce::Rectangle<int> TavrinKnob::boundsInPopupParent() const
{
    auto* parent = getParentComponent();

    if (popupParent == nullptr || parent == nullptr || popupParent == parent)
        return getBounds();

    return popupParent->getLocalArea (parent, getBounds());
}

TavrinKnob::PopupDisplayComponent& TavrinKnob::getPopupDisplay()
{
    if (popupDisplay == nullptr)
    {
        popupDisplay = std::make_unique<PopupDisplayComponent> (*this);
        popupDisplay->setAlwaysOnTop (true);
        popupDisplay->setAllowedPlacement (getLookAndFeel().getSliderPopupPlacement (*this));
        popupDisplay->setAllowedPlacement (popupPlacement);
        popupDisplay->setLookAndFeel (&getLookAndFeel());
        // The popup display starts at the popup opacity rather than fading in from 0.
        popupDisplay->setAlpha (popupDisplay->opacity);

        // With popups disabled or no popupParent, the display is still created but is not added to
        // any parent here.
        if (popupsEnabled && popupParent != nullptr)
            popupParent->addChildComponent (*popupDisplay);
    }

    return *popupDisplay;
}

void TavrinKnob::deletePopupDisplay()
{
    popupDisplay.reset();
}

TavrinKnob::TavrinBubbleKnob& TavrinKnob::getValueBubble()
{
    if (valueBubble == nullptr)
    {
        // The value bubble starts hidden and fully transparent, so the first showValueBubble
        // passes the alpha == 0 test and fades it in.
        valueBubble = std::make_unique<TavrinBubbleKnob> (*this);
        valueBubble->setAlwaysOnTop (true);
        valueBubble->setLookAndFeel (&getLookAndFeel());
        valueBubble->setAlpha (0.0f);
        valueBubble->setVisible (false);
        // The bubble ignores all mouse clicks, so they reach whatever lies beneath it.
        valueBubble->setInterceptsMouseClicks (false, false);

        if (popupsEnabled && popupParent != nullptr)
            popupParent->addChildComponent (*valueBubble);
    }

    return *valueBubble;
}

TavrinKnob::TavrinBubbleEditValueKnob& TavrinKnob::getEditPopup()
{
    if (editPopup == nullptr)
    {
        editPopup = std::make_unique<TavrinBubbleEditValueKnob> (*this);
        editPopup->setAlwaysOnTop (true);
        editPopup->setLookAndFeel (&getLookAndFeel());
        editPopup->setAlpha (0.0f);
        editPopup->setVisible (false);
        editPopup->setWantsKeyboardFocus (true);

        // Unlike the other two popups, the edit popup is added whenever a popupParent exists,
        // whether or not popupsEnabled is set.
        if (popupParent != nullptr)
            popupParent->addChildComponent (*editPopup);
    }

    return *editPopup;
}

void TavrinKnob::showPopupDisplay (bool repaintNow)
{
    auto& display = getPopupDisplay();
    display.setVisible (true);
    // The text is formatted by the knob's getTextFromValue from the current slider value.
    display.text = getTextFromValue (getValue());
    // The knob is the target, and the distance and arrow length come from setValueDisplayMode.
    display.setPosition (this, popupDistance, popupArrowLength);
    display.repaint();

    if (repaintNow)
        display.repaint();
}

void TavrinKnob::showValueBubble (bool fromHover)
{
    auto& bubble = getValueBubble();
    bubble.text = getTextFromValue (getValue());
    // Any running animation is finished at once (true moves it to its end state), so the alpha
    // checks below see a settled value.
    bubble.animator.cancelAnimation (&bubble, true);

    const int tw = bubble.font.getStringWidth (bubble.text);
    const float fh = bubble.font.getHeight();
    const auto k = boundsInPopupParent();
    // The bubble is centred under the knob. For example, with the knob at x 100 and width 60, text
    // width 30 and zero offset, the bubble is 51 wide at x = 100 + (60 - 50) / 2 = 105. Its top is
    // 5 px below the knob's bottom, and a 15 px font gives a height of 27.
    bubble.setBounds (k.getX() + (int) popupOffset.x + (k.getWidth() - (tw + 20)) / 2,
                      (int) popupOffset.y + k.getY() + k.getHeight() + bubbleGap,
                      tw + 21,
                      (int) (fh * 1.6f) + 3);
    bubble.repaint();

    // A bubble below the target opacity has its pending fade-out timer stopped. A new fade-in
    // starts only from fully transparent, and it takes 10 ms when triggered by hover or fadeMs
    // otherwise. A bubble already at or above the target is left alone.
    if (popupOpacity > bubble.getAlpha())
    {
        bubble.stopTimer();

        if (bubble.getAlpha() == 0.0f)
            bubble.fadeIn (fromHover ? 10 : fadeMs);
    }
}

void TavrinKnob::showEditPopup()
{
    // Without a parameter there is no text to edit, so no popup is created or shown.
    if (parameter == nullptr)
        return;

    auto& entry = getEditPopup();
    const auto text = parameter->getText (parameter->getValue(), editTextLength);
    const auto k = boundsInPopupParent();
    // An explicit editPopupWidth of at least 1 wins. Otherwise the knob width is used, but never
    // less than 50. For example, a 40 px knob gives width 50 and x = k.x - 5, which keeps the
    // popup centred.
    const int width = editPopupWidth >= 1 ? editPopupWidth : juce::jmax (50, k.getWidth());
    entry.setBounds ((int) popupOffset.x + k.getX() - (width - k.getWidth()) / 2,
                     (int) popupOffset.y + k.getY() + k.getHeight() + bubbleGap,
                     width,
                     editHeight);
    entry.editor.setBounds (0, -2, width, editHeight);
    entry.editor.setText (text, false);
    entry.repaint();

    // This uses >= rather than the bubble's >, so reopening an edit popup that is already at full
    // opacity still cancels a pending close timer.
    if (popupOpacity >= entry.getAlpha())
    {
        entry.stopTimer();

        if (entry.getAlpha() == 0.0f)
            entry.fadeIn (fadeMs);
    }

    // Selecting everything before taking focus means the first keystroke replaces the whole value.
    entry.editor.selectAll();
    entry.editor.grabKeyboardFocus();
}

void TavrinKnob::startEditPopupTimer (int ms)
{
    if (editPopup != nullptr)
        editPopup->startTimer (ms);
}

void TavrinKnob::hideValuePopup()
{
    // The bubble stays while the pointer is over the knob or any of its children. Otherwise it
    // fades out quickly over 20 ms.
    if (valueBubble != nullptr && !isMouseOver (true))
        valueBubble->fadeOut (20);
}

void TavrinKnob::closeEditPopup()
{
    // Closing goes through the same timer path as focus loss, after 100 ms.
    startEditPopupTimer (100);
}

void TavrinKnob::hideEditPopup (int delayMs, bool now)
{
    if (editPopup == nullptr)
        return;

    // With now set, the fade-out starts immediately. Otherwise the delay is clamped to at least 1
    // ms and the timer triggers the fade.
    if (now)
        editPopup->fadeOut (fadeMs);
    else
        editPopup->startTimer (juce::jmax (1, delayMs));
}

void TavrinKnob::deleteValueBubbles()
{
    // Both bubbles are destroyed here. The popup display is released separately through
    // deletePopupDisplay.
    valueBubble.reset();
    editPopup.reset();
}
} // namespace tavrin
