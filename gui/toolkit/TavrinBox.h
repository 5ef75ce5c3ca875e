#pragma once

#include "LockableWidget.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace tavrin
{
class TavrinParameterChoice;

/**
    The drop-down selector of a choice parameter: a combo box that shows its item text or, when
    its items carry images, the selected item's image; that follows its parameter through
    refreshFromParameter with hold-off timers so it never fights the user; that can step through
    its items with chevron arrows, and by one item per wheel notch; and that offers the lock
    menu (ids 5 to 8) on a right-click or Ctrl-click.

    A selection made by the user reaches the combo-box listeners (asynchronously); the owner
    then sends it to the parameter, for which sendSelectionToParameter does the gesture.
    Lock requests go out as action messages (WidgetMessages.h), asynchronously.

    Set-up order: clearItems, addItem (and addSeparator), setUp, addListeners,
    setLockIconPosition, setArrows, refreshLookAndFeel. Message thread only.
*/
class TavrinBox : public juce::ComboBox, public LockableWidget, public juce::MultiTimer
{
public:
    /** Timer ids of the MultiTimer base. */
    enum TimerId
    {
        arrowFlashTimer = 0,
        listWatchTimer = 1,
        holdOffTimer = 2,
        rateLimitTimer = 10,
        deferredSelectionTimer = 11
    };

    static constexpr float arrowRestAlpha = 0.42f;
    static constexpr float arrowFlashAlpha = 0.9f;

    TavrinBox();
    ~TavrinBox() override;

    /** Drops the item images, leaves image mode and clears the items. */
    void clearItems (juce::NotificationType notification);

    /** Adds a text item with an optional image; skipLast is stored for the whole box (the last
        call decides): stepping then never lands on the last item. */
    void addItem (const juce::String& text, int itemId, const juce::Image& image = {}, bool skipLast = false);

    /**
        Binds the box to a choice parameter (tavrin::TavrinParameterChoice) and places it. Any
        other parameter type, like null, leaves the box unbound: not lockable, never refreshed,
        getNormalisedValue 0.
    */
    void setUp (juce::RangedAudioParameter* parameterToUse, int x, int y, int width, int height);

    void addListeners (juce::ComboBox::Listener* valueListener, juce::ActionListener* actionListener);

    /** The lock icon at (x, y) from the box's position in its parent, 13 x 13. */
    void setLockIconPosition (int x, int y);

    /** Chevron arrows at the edges; a click in the right (left) half steps forward (back). With
        middleOpensMenu the middle three fifths open the list. arrowHeight -1: box height - 8. */
    void setArrows (bool enabled, bool middleOpensMenu, int arrowHeight);
    void setArrowInset (int inset);
    void setArrowsAlpha (float alpha);

    /** Takes the inherited look-and-feel as its own and gives it to the context menu. */
    void refreshLookAndFeel();

    /**
        Shows the parameter's current choice without notifying anyone. Unless forced it does
        nothing while the list is open, within 50 ms after it closed, within 1000 ms after a
        stepped selection or a wheel step, or while an arrow flashes.
    */
    void refreshFromParameter (bool force);

    /** The selection as the parameter's normalised value; 0 when unbound. */
    float getNormalisedValue() const;

    /** begin-gesture, setValueNotifyingHost with getNormalisedValue, end-gesture. */
    void sendSelectionToParameter();

    /** The bound parameter, or null. */
    TavrinParameterChoice* getParameter() const noexcept { return parameter; }

    void setLocked (bool shouldBeLocked);
    void setLockable (bool shouldBeLockable);
    void setRandomLockable (bool shouldBeRandomLockable);
    void setRandomLocked (bool shouldBeRandomLocked);
    void setMidiLearnAllowed (bool isAllowed);
    void setLearnedController (int controllerNumber);
    void setLockIconStyle (int style);
    void restoreLockIcon();

    /** Stepped selection of an item index (rate-limited, with a 1000 ms refresh hold-off). */
    void selectIndex (int index);
    void selectNext();
    void selectPrevious();

    /** As the combo box's; the box's own wheel handling follows it too (setUp turns it on). */
    void setScrollWheelEnabled (bool shouldStepOnWheel) noexcept;

    void setFontHeight (float height) noexcept { fontHeight = height; }
    float getFontHeight() const noexcept { return fontHeight; }

    /** Applies a context-menu result; ids outside the box's set do nothing. */
    void handleMenuResult (int itemId);

    /** The next enabled item index from start in direction (+1, -1), with wrap-around; -1
        without items. */
    int nextEnabledIndex (int start, int direction) const;

    bool isInImageMode() const noexcept { return imageMode; }
    const juce::ImageComponent& getImageView() const noexcept { return imageView; }
    juce::Drawable* getLeftArrow() const noexcept { return leftArrow.get(); }
    juce::Drawable* getRightArrow() const noexcept { return rightArrow.get(); }

    bool midiLearnAllowed = false;
    /** Swaps the left and right mouse buttons before the menu test and the press. */
    bool leftHanded = false;

    void mouseMove (const juce::MouseEvent& event) override;
    void mouseEnter (const juce::MouseEvent& event) override;
    void mouseExit (const juce::MouseEvent& event) override;
    void mouseDown (const juce::MouseEvent& event) override;
    void mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel) override;
    void visibilityChanged() override;
    void lookAndFeelChanged() override;
    juce::MouseCursor getMouseCursor() override;
    void resized() override;
    void timerCallback (int timerId) override;

private:
    static void contextMenuResult (int result, TavrinBox* box);
    void stepBy (int direction);
    void applySteppedSelection (int index);
    void showSelectedImage();
    void fadeArrowsTo (float alpha);
    int wrapIndex (int index, int direction) const;
    std::unique_ptr<juce::Drawable> makeArrow (const char* resourceName, juce::Rectangle<float> area) const;

    float fontHeight = 14.0f;
    bool stepsOnWheel = false;
    bool skipLastWhenStepping = false;
    int pendingIndex = 0;
    juce::Array<juce::Image> itemImages;
    juce::ImageComponent imageView;
    bool imageMode = false;
    std::unique_ptr<juce::Drawable> leftArrow, rightArrow;
    bool arrowsEnabled = false;
    bool middleOpensMenu = false;
    int arrowHeight = 20;
    int arrowInset = 0;
    juce::ComponentAnimator animator;
    int lastRefreshedId = -1;
    TavrinParameterChoice* parameter = nullptr;
    juce::Point<int> lockIconOffset{2, 2};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TavrinBox)
};
} // namespace tavrin
