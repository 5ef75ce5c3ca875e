/*
 * Implements an image button that paints its image from the toggle state, which also serves as the
 * pressed flag of push buttons. setUpPushButton makes clicks leave that state alone and shows the
 * down image for a press plus an 80 ms timer. setUpToggle binds a parameter, lets clicks toggle
 * and sizes the button from the image and imageScale. A right-click or Ctrl-click, after the
 * optional left-handed swap, opens the lock menu instead of pressing, and the wheel switches
 * toggles. Momentary mode writes 1 and then 0 to the parameter, each inside its own gesture.
 */
#include "TavrinButton.h"

namespace tavrin
{
namespace
{
// Square size set before the images are known; setUpPushButton leaves the button at this size.
constexpr int setUpSize = 50;
constexpr int pushFlashMs = 80;
constexpr int momentaryReleaseMs = 100;
constexpr float wheelThreshold = 0.01f;
// Maximum number of characters of the parameter name used as the title.
constexpr int nameLength = 50;
} // namespace

TavrinButton::TavrinButton()
    : LockableWidget (static_cast<juce::Component&> (*this))
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    contextMenu.setLookAndFeel (&getLookAndFeel());
}

TavrinButton::~TavrinButton()
{
    // Clears the menu's look-and-feel pointer before the button goes away.
    contextMenu.setLookAndFeel (nullptr);
}

void TavrinButton::setUpPushButton (juce::Image normal, juce::Image down, int x, int y, juce::Button::Listener* listener)
{
    setBounds (x, y, setUpSize, setUpSize);
    // With false the bounds stay at the setUpSize square, and the down image is drawn at full
    // opacity.
    setButtonImages (normal, down, false, 1.0f);

    if (listener != nullptr)
        addListener (listener);

    setClickingTogglesState (false);
    // Fires the click on press, matching the down image that mouseDown shows at once.
    setTriggeredOnMouseDown (true);
}

void TavrinButton::setUpToggle (juce::RangedAudioParameter* parameterToShow, juce::Image off, juce::Image on, int x, int y)
{
    setBounds (x, y, setUpSize, setUpSize);
    setButtonImages (off, on, false, 1.0f);
    setClickingTogglesState (true);
    setTriggeredOnMouseDown (true);
    // Lock flags are reset before binding; lockable is set here only when a parameter is given.
    resetLockFlags();
    parameter = parameterToShow;

    if (parameter != nullptr)
    {
        lockable = true;
        // getValue is normalised, so a two-state parameter reads as on at 1 and off at 0.
        setToggleState (parameter->getValue() > 0.5f, juce::dontSendNotification);
        setTitle (parameter->getName (nameLength));
    }

    clampImageScale();
    // Example: a 100 x 60 image with imageScale 2 gives a 50 x 30 button; the scale is clamped
    // first, so a scale of 0 cannot divide by zero.
    setBounds (x, y, imageWidth / imageScale, imageHeight / imageScale);
    attachLockIcon();
    contextMenu.setLookAndFeel (&getLookAndFeel());
}

void TavrinButton::setButtonImages (juce::Image normal, juce::Image down, bool applySizeAndIcon, float opacityOfDown)
{
    downImageOpacity = opacityOfDown;
    // The images are resized to fit with their proportions kept, the hover image is left empty,
    // and an alpha threshold of 0 makes the whole bounds clickable.
    setImages (true, true, true,
               normal, 1.0f, juce::Colours::transparentBlack,
               {}, 1.0f, juce::Colours::transparentBlack,
               down, opacityOfDown, juce::Colours::transparentBlack,
               0.0f);
    // The normal image's size is kept for the size computations here and in subclasses.
    imageWidth = normal.getWidth();
    imageHeight = normal.getHeight();

    if (applySizeAndIcon)
    {
        clampImageScale();
        setBounds (getX(), getY(), imageWidth / imageScale, imageHeight / imageScale);
        attachLockIcon();
    }
}

void TavrinButton::clampImageScale()
{
    // Example: 0 or 4 becomes 1, so the divisions that follow never divide by zero.
    if (imageScale < 1 || imageScale > 3)
        imageScale = 1;
}

void TavrinButton::refreshFromParameter()
{
    if (parameter != nullptr)
        setToggleState (parameter->getValue() > 0.5f, juce::dontSendNotification);
}

void TavrinButton::addListeners (juce::Button::Listener* buttonListener, juce::ActionListener* actionListener)
{
    if (buttonListener != nullptr)
        addListener (buttonListener);

    if (actionListener != nullptr)
        addActionListener (actionListener);
}

void TavrinButton::showContextMenu()
{
    buildFlatLockMenu (WidgetMenuIds::buttonBase);
    showMenuAsync (*this, &TavrinButton::contextMenuResult);
}

void TavrinButton::contextMenuResult (int itemId, TavrinButton* button)
{
    // An itemId of 0 means the menu was dismissed without a choice.
    if (button == nullptr || itemId == 0)
        return;

    button->applyLockMenuResult (itemId, WidgetMenuIds::buttonBase);
}

void TavrinButton::mouseDown (const juce::MouseEvent& e)
{
    // Works on a swapped copy of the modifiers, so with leftHandedMouse a left press acts as a
    // right press.
    const auto mods = leftHandedMouse ? swapMouseButtons (e.mods) : e.mods;

    if (isPopupMenuClick (mods))
    {
        // A button without lock or learn items ignores the click entirely: no press either.
        if (hasLockOrLearnItems())
            showContextMenu();

        return;
    }

    // A push button shows its down image through the toggle state, which is set here without
    // notifying listeners.
    if (!getClickingTogglesState())
        setToggleState (true, juce::dontSendNotification);

    if (momentary)
    {
        setToggleState (true, juce::dontSendNotification);
        sendMomentaryValue (1.0f);
    }

    // The base press fires the click now, because set-up triggers clicks on mouse-down.
    juce::Button::mouseDown (e);
}

void TavrinButton::mouseUp (const juce::MouseEvent& e)
{
    // The same swap as on mouse-down, so a press made with the swapped button is released
    // like any other (a push button would otherwise keep its down image).
    const auto mods = leftHandedMouse ? swapMouseButtons (e.mods) : e.mods;

    if (!isPopupMenuClick (mods))
    {
        if (!getClickingTogglesState())
            startTimer (pushFlashMs);

        if (momentary)
        {
            // The safe pointer makes the delayed release do nothing if the button has been deleted
            // in the meantime.
            juce::Component::SafePointer<TavrinButton> safeThis (this);
            juce::Timer::callAfterDelay (momentaryReleaseMs, [safeThis]
                                         {
                                             if (auto* self = safeThis.getComponent())
                                             {
                                                 self->setToggleState (false, juce::sendNotification);
                                                 self->sendMomentaryValue (0.0f);
                                             } });
        }
    }

    juce::Button::mouseUp (e);
}

void TavrinButton::sendMomentaryValue (float value)
{
    if (parameter == nullptr)
        return;

    // Each value gets its own gesture, so the host records the press and the release as separate
    // edits.
    parameter->beginChangeGesture();
    parameter->setValueNotifyingHost (value);
    parameter->endChangeGesture();
}

void TavrinButton::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails& wheel)
{
    // Only toggles follow the wheel: a state change on a push button would fire its click.
    if (!getClickingTogglesState())
        return;

    // Example: wheel up (deltaY 0.1) or a left swipe turns the toggle on, and wheel down turns it
    // off; deltas within ±0.01 do nothing. The notification lets the owner write the parameter.
    if (wheel.deltaY > wheelThreshold || wheel.deltaX < -wheelThreshold)
        setToggleState (true, juce::sendNotification);
    else if (wheel.deltaY < -wheelThreshold || wheel.deltaX > wheelThreshold)
        setToggleState (false, juce::sendNotification);
}

void TavrinButton::visibilityChanged()
{
    juce::ImageButton::visibilityChanged();
    // The lock icon sits in the parent, so it has to follow this button's visibility explicitly.
    updateLockIconVisibility();
}

void TavrinButton::lookAndFeelChanged()
{
    juce::ImageButton::lookAndFeelChanged();
    // Keeps the context menu on the same look-and-feel as the button.
    contextMenu.setLookAndFeel (&getLookAndFeel());
}

void TavrinButton::timerCallback()
{
    setToggleState (false, juce::dontSendNotification);
    // Stopping at once makes the timer a one-shot reset of the pushed state.
    stopTimer();
}

juce::Image TavrinButton::getCurrentImage() const
{
    return getToggleState() ? getDownImage() : getNormalImage();
}

void TavrinButton::paintButton (juce::Graphics& g, bool, bool)
{
    // The hover and pressed flags are ignored; the image depends only on the toggle state.
    auto image = getCurrentImage();

    if (!image.isValid())
        return;

    // Fitted into the bounds with its proportions kept and centred, as juce::ImageButton does.
    const auto area = juce::Rectangle<float> (0.0f, 0.0f, (float) image.getWidth(), (float) image.getHeight())
                          .transformedBy (juce::RectanglePlacement (juce::RectanglePlacement::centred)
                                              .getTransformToFit ({0.0f, 0.0f, (float) image.getWidth(), (float) image.getHeight()},
                                                                  getLocalBounds().toFloat()))
                          .toNearestInt();

    // Example: a 40 x 20 image in 60 x 60 bounds is drawn at 60 x 30, at y 15. While on, the down
    // image is drawn at its stored opacity.
    getLookAndFeel().drawImageButton (g, &image, area.getX(), area.getY(), area.getWidth(), area.getHeight(),
                                      juce::Colours::transparentBlack, getToggleState() ? downImageOpacity : 1.0f, *this);
}
} // namespace tavrin
