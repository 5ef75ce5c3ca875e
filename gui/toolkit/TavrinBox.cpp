/*
 * Extends JUCE's combo box so it is bound to a choice parameter and, optionally, shows a per-item
 * image in place of text. It can be stepped with arrows, clicks at its edges or the wheel, and it
 * offers lock and learn items in a context menu. Several ids on one timer share the timing work.
 * Stepped selections are rate-limited and then held off for a while, so refreshFromParameter does
 * not overwrite a choice the listeners have not yet sent. refreshFromParameter pulls the
 * parameter's index into the box, and sendSelectionToParameter pushes the selection back inside a
 * change gesture.
 */
#include "TavrinBox.h"

#include "RandomLockResult.h"

#include "TavrinParameterChoice.h"

#include <BinaryData.h>

#include <cmath>

namespace tavrin
{
namespace
{
constexpr int arrowFlashMs = 250;
constexpr int listWatchMs = 100;
constexpr int holdOffAfterStepMs = 1000;
constexpr int holdOffAfterListMs = 50;
constexpr int rateLimitMs = 100;
constexpr int arrowFadeMs = 70;
} // namespace

TavrinBox::TavrinBox()
    : juce::ComboBox (juce::String()), LockableWidget (static_cast<juce::Component&> (*this))
{
    imageView.setInterceptsMouseClicks (false, false);
    imageView.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    contextMenu.setLookAndFeel (&getLookAndFeel());
    restoreLockIcon();
}

TavrinBox::~TavrinBox()
{
    // Timers and animations are stopped before members are destroyed, so no callback reaches a
    // half-destroyed box.
    stopTimer (arrowFlashTimer);
    stopTimer (listWatchTimer);
    stopTimer (holdOffTimer);
    stopTimer (rateLimitTimer);
    stopTimer (deferredSelectionTimer);
    animator.cancelAllAnimations (false);
    // Clears the look-and-feel pointers so that neither component keeps referring to one that may
    // be deleted first.
    setLookAndFeel (nullptr);
    contextMenu.setLookAndFeel (nullptr);
}

void TavrinBox::clearItems (juce::NotificationType notification)
{
    // Dropped along with the items, so old images are never shown for new items.
    itemImages.clear();
    imageMode = false;
    imageView.setVisible (false);
    juce::ComboBox::clear (notification);
}

void TavrinBox::addItem (const juce::String& text, int itemId, const juce::Image& image, bool skipLast)
{
    juce::ComboBox::addItem (text, itemId);

    // Invalid images are not stored, so the item at a position has a picture only when every
    // earlier item was given a valid one.
    if (image.isValid())
        itemImages.add (image);

    // Each call overwrites the flag, so the last item added decides whether stepping skips the
    // last item.
    skipLastWhenStepping = skipLast;
}

void TavrinBox::setUp (juce::RangedAudioParameter* parameterToUse, int x, int y, int width, int height)
{
    // Only the choice class has an index to show; any other type leaves the box unbound.
    parameter = dynamic_cast<TavrinParameterChoice*> (parameterToUse);

    resetLockFlags();
    setBounds (x, y, width, height);
    setJustificationType (juce::Justification::centred);
    setScrollWheelEnabled (true);
    // An unbound box is neither lockable nor random-lockable.
    lockable = parameter != nullptr;
    randomLockable = lockable;

    // -1 matches no id, so the forced refresh below always applies the parameter's current index.
    lastRefreshedId = -1;
    refreshFromParameter (true);

    // Image mode depends on images added before setUp; items added afterwards do not switch it on.
    imageMode = !itemImages.isEmpty();

    if (imageMode)
    {
        addAndMakeVisible (imageView);
        imageView.setBounds (getLocalBounds());
        imageView.setInterceptsMouseClicks (false, false);
        imageView.setMouseCursor (juce::MouseCursor::PointingHandCursor);
        showSelectedImage();
    }
    else
    {
        imageView.setVisible (false);
    }

    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    lockIcon.setVisible (false);
    contextMenu.setLookAndFeel (&getLookAndFeel());
}

void TavrinBox::addListeners (juce::ComboBox::Listener* valueListener, juce::ActionListener* actionListener)
{
    if (valueListener != nullptr)
        addListener (valueListener);

    if (actionListener != nullptr)
        addActionListener (actionListener);
}

void TavrinBox::setLockIconPosition (int x, int y)
{
    // Kept so that restoreLockIcon can reattach the icon at the same offset.
    lockIconOffset = {x, y};
    attachLockIcon (lockIconOffset);
}

void TavrinBox::restoreLockIcon()
{
    attachLockIcon (lockIconOffset);
}

void TavrinBox::setLockIconStyle (int style)
{
    if (style == 4)
        lockIcon.setImage (loadEmbeddedImage ("lock_png"));

    lockIcon.repaint();
}

std::unique_ptr<juce::Drawable> TavrinBox::makeArrow (const char* resourceName, juce::Rectangle<float> area) const
{
    int size = 0;
    const auto* data = BinaryData::getNamedResource (resourceName, size);

    if (data == nullptr || size <= 0)
        return nullptr;

    auto arrow = juce::Drawable::createFromImageData (data, (size_t) size);

    if (arrow == nullptr)
        return nullptr;

    // The resource's black is replaced by the box's arrow colour.
    arrow->replaceColour (juce::Colours::black, findColour (juce::ComboBox::arrowColourId));
    arrow->setTransformToFit (area, juce::RectanglePlacement::centred);
    arrow->setInterceptsMouseClicks (false, false);
    arrow->setMouseCursor (juce::MouseCursor::PointingHandCursor);
    // Arrows start hidden and fully transparent; mouseEnter fades them in.
    arrow->setAlpha (0.0f);
    arrow->setVisible (false);
    return arrow;
}

void TavrinBox::setArrows (bool enabled, bool shouldMiddleOpenMenu, int height)
{
    arrowsEnabled = enabled;
    middleOpensMenu = shouldMiddleOpenMenu;
    arrowHeight = height;

    // Running fades are cancelled before the old arrows are deleted.
    animator.cancelAllAnimations (false);
    leftArrow.reset();
    rightArrow.reset();

    if (enabled)
    {
        // Height -1 means the box height minus 8, inset 4 from the top. Otherwise the arrow is
        // centred vertically: an arrow 12 high in a box 30 high sits at 9. The sizes come from the
        // current bounds, so this must be called after the box is sized.
        const auto size = height == -1 ? getHeight() - 8 : height;
        const auto offset = height == -1 ? 4 : (getHeight() - size) / 2;
        leftArrow = makeArrow ("chevronleft_svg", juce::Rectangle<int> (arrowInset, offset, size, size).toFloat());
        rightArrow = makeArrow ("chevronright_svg", juce::Rectangle<int> (getWidth() - size - arrowInset, offset, size, size).toFloat());

        for (auto* arrow : {leftArrow.get(), rightArrow.get()})
            if (arrow != nullptr)
                addChildComponent (arrow);
    }

    repaint();
}

void TavrinBox::setArrowInset (int inset)
{
    arrowInset = inset;
    // Rebuilds the arrows with the stored settings so the new inset takes effect.
    setArrows (arrowsEnabled, middleOpensMenu, arrowHeight);
}

void TavrinBox::setArrowsAlpha (float alpha)
{
    for (auto* arrow : {leftArrow.get(), rightArrow.get()})
    {
        if (arrow != nullptr)
        {
            arrow->setAlpha (alpha);
            // An arrow at alpha 0 is also hidden, so it takes no part in painting.
            arrow->setVisible (alpha > 0.0f);
        }
    }
}

void TavrinBox::fadeArrowsTo (float alpha)
{
    for (auto* arrow : {leftArrow.get(), rightArrow.get()})
    {
        if (arrow != nullptr)
        {
            // Made visible before fading in. Fading out leaves visibility to the animator.
            if (alpha > 0.0f)
                arrow->setVisible (true);

            animator.animateComponent (arrow, arrow->getBounds(), alpha, arrowFadeMs, true, 1.0, 1.0);
        }
    }
}

void TavrinBox::refreshLookAndFeel()
{
    auto& current = getLookAndFeel();
    // Reassigning the same look and feel makes JUCE send its look-and-feel change, which
    // lookAndFeelChanged passes on to the menu.
    setLookAndFeel (&current);
    contextMenu.setLookAndFeel (&current);
}

void TavrinBox::refreshFromParameter (bool force)
{
    if (parameter == nullptr)
        return;

    // Unless forced, the refresh is skipped while the user is interacting: during an arrow flash,
    // while the list is open or just closed, and during the hold-off after a step.
    if (!force && (isTimerRunning (arrowFlashTimer) || isTimerRunning (listWatchTimer) || isTimerRunning (holdOffTimer) || isPopupActive()))
        return;

    const auto index = parameter->value.load();
    // The parameter stores a choice index, and item ids are the index plus 1. A non-finite index
    // gives id 1, so index 2.4 gives id 3.
    const auto id = (std::isfinite (index) ? (int) std::lround (index) : 0) + 1;

    // Both checks are needed: lastRefreshedId alone would miss a selection changed since the last
    // refresh.
    if (id == getSelectedId() && id == lastRefreshedId)
        return;

    lastRefreshedId = id;
    // Kept as an item index, as the stepped selection keeps it.
    pendingIndex = id - 1;
    setSelectedId (id, juce::dontSendNotification);
    showSelectedImage();
    repaint();
}

float TavrinBox::getNormalisedValue() const
{
    if (parameter == nullptr)
        return 0.0f;

    // With nothing selected the id is 0: limited to the first choice.
    const auto& range = parameter->getNormalisableRange();
    // Id 3 becomes index 2; with a range of 0..4 this returns 0.5. Id 0 becomes -1 and is limited
    // to the range start.
    const auto index = juce::jlimit (range.start, range.end, range.snapToLegalValue ((float) (getSelectedId() - 1)));
    return juce::jlimit (0.0f, 1.0f, range.convertTo0to1 (index));
}

void TavrinBox::sendSelectionToParameter()
{
    if (parameter == nullptr)
        return;

    // The begin and end gesture calls around the change let the host record it as one edit.
    parameter->beginChangeGesture();
    parameter->setValueNotifyingHost (getNormalisedValue());
    parameter->endChangeGesture();
}

void TavrinBox::setLocked (bool shouldBeLocked)
{
    setLockedFlag (shouldBeLocked);
}

void TavrinBox::setLockable (bool shouldBeLockable)
{
    lockable = shouldBeLockable;
    updateLockIconVisibility();
}

void TavrinBox::setRandomLockable (bool shouldBeRandomLockable)
{
    randomLockable = shouldBeRandomLockable;

    // A box that cannot be random-locked is also unlocked.
    if (!randomLockable)
        randomLocked = false;
}

void TavrinBox::setRandomLocked (bool shouldBeRandomLocked)
{
    if (randomLockable)
        randomLocked = shouldBeRandomLocked;
}

void TavrinBox::setMidiLearnAllowed (bool isAllowed)
{
    midiLearnAllowed = isAllowed;

    // Stopping learning resets the learn state.
    if (!isAllowed)
        learnState = 0;
}

void TavrinBox::setLearnedController (int controllerNumber)
{
    if (controllerNumber == learnedController)
        return;

    learnedController = controllerNumber;
    learnState = controllerNumber != -1 ? 2 : 0;
    // The menu is rebuilt so it shows the new controller.
    buildFlatLockMenu (WidgetMenuIds::boxBase);
}

int TavrinBox::wrapIndex (int index, int direction) const
{
    // With 4 items (last 3) and skipLast set, stepping forward from 3 wraps to 0, and stepping
    // back from -1 lands on 2.
    const auto last = getNumItems() - 1;

    if (direction > 0)
    {
        if (index > last || (skipLastWhenStepping && index >= last))
            return 0;

        return index;
    }

    if (index < 0)
        index = last;

    if (skipLastWhenStepping && index == last)
        return juce::jmax (0, last - 1);

    return index;
}

int TavrinBox::nextEnabledIndex (int start, int direction) const
{
    const auto count = getNumItems();

    if (count == 0)
        return -1;

    // With one item, or none left after the check above, no search is needed.
    if (count < 2)
        return wrapIndex (start, direction);

    auto candidate = start;

    // Enabled states are read through the item ids, so separators do not shift positions.
    for (int tries = 0; tries < 2 * count; ++tries)
    {
        candidate = wrapIndex (candidate, direction);

        if (isItemEnabled (getItemId (candidate)))
            return candidate;

        // The candidate moves one step further; wrapIndex at the top of the loop brings it back
        // into range.
        candidate += direction;
    }

    return wrapIndex (start, direction);
}

void TavrinBox::selectIndex (int index)
{
    if (index >= 0)
        applySteppedSelection (index);
}

void TavrinBox::selectNext()
{
    stepBy (1);
}

void TavrinBox::selectPrevious()
{
    stepBy (-1);
}

void TavrinBox::stepBy (int direction)
{
    // A step waiting for the rate limit counts, so quick clicks are not lost.
    const auto from = isTimerRunning (deferredSelectionTimer) ? pendingIndex : getSelectedItemIndex();
    const auto index = nextEnabledIndex (from + direction, direction);

    if (index >= 0)
        applySteppedSelection (index);

    if (arrowsEnabled)
    {
        if (auto* arrow = direction > 0 ? rightArrow.get() : leftArrow.get())
        {
            arrow->setVisible (true);
            // The arrow for this direction flashes; arrowFlashTimer returns it to the resting
            // alpha.
            arrow->setAlpha (arrowFlashAlpha);
        }

        repaint();
        startTimer (arrowFlashTimer, arrowFlashMs);
    }
}

void TavrinBox::applySteppedSelection (int index)
{
    // The hold-off keeps refreshFromParameter from restoring the old choice until the listeners
    // have sent the new one.
    startTimer (holdOffTimer, holdOffAfterStepMs);
    pendingIndex = index;

    // Steps are applied at most once per 100 ms; the last one wins.
    if (isTimerRunning (rateLimitTimer))
    {
        // Within the rate limit only pendingIndex is updated, and the deferred timer restarts, so
        // the last step wins.
        startTimer (deferredSelectionTimer, rateLimitMs);
        return;
    }

    setSelectedItemIndex (index, juce::sendNotificationAsync);
    showSelectedImage();
    // The first step is applied at once and opens a 100 ms window for later steps.
    startTimer (rateLimitTimer, rateLimitMs);
}

void TavrinBox::showSelectedImage()
{
    if (!imageMode)
        return;

    const auto index = getSelectedItemIndex();

    // Indices without a stored image leave the previous picture in place.
    if (index >= 0 && index < itemImages.size())
        imageView.setImage (itemImages[index]);
}

void TavrinBox::timerCallback (int timerId)
{
    switch (timerId)
    {
        case arrowFlashTimer:
            stopTimer (arrowFlashTimer);
            setArrowsAlpha (arrowRestAlpha);
            break;
        // Polls while the list is open. Once it closes, a short hold-off covers the asynchronous
        // change notification.
        case listWatchTimer:
            if (!isPopupActive())
            {
                startTimer (holdOffTimer, holdOffAfterListMs);
                stopTimer (listWatchTimer);
            }
            break;
        case deferredSelectionTimer:
            stopTimer (deferredSelectionTimer);
            // Applies the deferred step and opens a new rate-limit window, so bursts continue at
            // one step per 100 ms.
            setSelectedItemIndex (pendingIndex, juce::sendNotificationAsync);
            showSelectedImage();
            startTimer (rateLimitTimer, rateLimitMs);
            break;
        default:
            // holdOffTimer, rateLimitTimer and any other id stop at their first tick, which makes
            // them one-shot delays.
            stopTimer (timerId);
            break;
    }
}

void TavrinBox::mouseDown (const juce::MouseEvent& event)
{
    auto mods = event.mods;

    // For left-handed use the buttons are swapped before anything reads them.
    if (leftHanded && (mods.isLeftButtonDown() || mods.isRightButtonDown()))
        mods = swapMouseButtons (mods);

    // The context menu is shown only when it has lock or learn items to offer; otherwise the click
    // falls through to the normal handling.
    if (isPopupMenuClick (mods) && hasLockOrLearnItems())
    {
        buildFlatLockMenu (WidgetMenuIds::boxBase);
        showMenuAsync (*this, contextMenuResult);
        return;
    }

    if (arrowsEnabled)
    {
        const auto x = event.getPosition().x;
        const auto width = getWidth();

        if (middleOpensMenu)
        {
            // With the middle reserved for the menu, the outer fifths step. In a box 100 wide, x ≥
            // 80 steps forward and x ≤ 20 steps back. Clicks in between open the list as usual.
            if (x >= 4 * (width / 5))
            {
                selectNext();
                return;
            }

            if (x <= width / 5)
            {
                selectPrevious();
                return;
            }
        }
        else
        {
            // Without a menu area, each half steps in its own direction and the list never opens.
            x >= width / 2 ? selectNext() : selectPrevious();
            return;
        }
    }

    // Starts polling so the timer can detect when the list closes.
    startTimer (listWatchTimer, listWatchMs);

    // JUCE's combo box sees the buttons as the user means them.
    const juce::MouseEvent swapped (event.source, event.position, mods, event.pressure, event.orientation, event.rotation,
                                    event.tiltX, event.tiltY, event.eventComponent, event.originalComponent,
                                    event.eventTime, event.mouseDownPosition, event.mouseDownTime,
                                    event.getNumberOfClicks(), event.mouseWasDraggedSinceMouseDown());
    juce::ComboBox::mouseDown (swapped);
}

void TavrinBox::contextMenuResult (int result, TavrinBox* box)
{
    // Skips a null box, so a menu result for a box that no longer exists is ignored.
    if (box != nullptr)
        box->handleMenuResult (result);
}

void TavrinBox::handleMenuResult (int itemId)
{
    // Random-lock ids are handled first; every other id goes to the lock menu handler.
    if (!applyRandomLockResult (*this, itemId))
        applyLockMenuResult (itemId, WidgetMenuIds::boxBase);
}

void TavrinBox::setScrollWheelEnabled (bool shouldStepOnWheel) noexcept
{
    juce::ComboBox::setScrollWheelEnabled (shouldStepOnWheel);
    // Stored because mouseWheelMove decides from this flag whether to step.
    stepsOnWheel = shouldStepOnWheel;
}

void TavrinBox::mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel)
{
    // JUCE's combo box steps once its wheel total passes 1, at 5 per unit of delta: a notch of
    // the X11 wheel (50 / 256) adds 0.98, so the first notch would do nothing. Here every
    // wheel event is one step, up to the previous enabled item and down to the next, stopping
    // at either end as the combo box does.
    if (isPopupActive() || !stepsOnWheel || event.eventComponent != this || wheel.deltaY == 0.0f)
    {
        juce::ComboBox::mouseWheelMove (event, wheel);
        return;
    }

    // Wheel up (positive delta) selects the previous item.
    const int direction = wheel.deltaY > 0.0f ? -1 : 1;

    // Disabled items are skipped. The loop ends at either end of the list without wrapping.
    for (int index = getSelectedItemIndex() + direction; juce::isPositiveAndBelow (index, getNumItems()); index += direction)
    {
        if (isItemEnabled (getItemId (index)))
        {
            // The change reaches the listeners asynchronously: until they have sent it to the
            // parameter, a refresh would put the old choice back and they would send that.
            startTimer (holdOffTimer, holdOffAfterStepMs);
            pendingIndex = index;
            setSelectedItemIndex (index, juce::sendNotificationAsync);
            showSelectedImage();
            return;
        }
    }
}

void TavrinBox::mouseEnter (const juce::MouseEvent&)
{
    // Fades in only if the arrows are hidden and no fade is running, so repeated moves do not
    // restart the animation. mouseMove calls this to bring the arrows back after a fade-out.
    if (arrowsEnabled && leftArrow != nullptr && !leftArrow->isVisible() && !animator.isAnimating())
        fadeArrowsTo (arrowRestAlpha);
}

void TavrinBox::mouseMove (const juce::MouseEvent& event)
{
    mouseEnter (event);
}

void TavrinBox::mouseExit (const juce::MouseEvent&)
{
    if (arrowsEnabled)
        fadeArrowsTo (0.0f);
}

void TavrinBox::visibilityChanged()
{
    juce::ComboBox::visibilityChanged();
    // The lock icon's visibility follows the box's.
    updateLockIconVisibility();
}

void TavrinBox::lookAndFeelChanged()
{
    juce::ComboBox::lookAndFeelChanged();
    // The context menu follows the box's look and feel.
    contextMenu.setLookAndFeel (&getLookAndFeel());
}

juce::MouseCursor TavrinBox::getMouseCursor()
{
    return juce::MouseCursor::PointingHandCursor;
}

void TavrinBox::resized()
{
    // In image mode the image view covers the box, and the combo box's own layout is not used.
    if (imageMode)
        imageView.setBounds (getLocalBounds());
    else
        juce::ComboBox::resized();
}
} // namespace tavrin
