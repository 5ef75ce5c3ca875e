#include "DialogBox.h"

#include "Dialogs.h"

#include "TavrinStyle.h"
#include "TavrinTypefaces.h"

namespace tavrin
{
namespace
{
// The plate's layout, in the parent's units.
constexpr int plateWidth = 312, plateMargin = 16, padding = 20;
constexpr int titleHeight = 20, grooveGap = 9, messageGap = 10, fieldHeight = 26, fieldGap = 12;
constexpr int keyWidth = 96, keyHeight = 28, keyGap = 10, keysGap = 16;
constexpr int maxMessageHeight = 180;
constexpr float plateCorner = 6.0f, keyCorner = 4.0f, screwRadius = 3.0f, screwInset = 9.0f;
constexpr float titleFontHeight = 16.0f, messageFontHeight = 14.0f, keyFontHeight = 13.0f, fieldFontHeight = 15.0f;

// The look: a light brushed plate with dark keys and a recessed display, as on the panel.
constexpr float dimmingAlpha = 0.45f;
constexpr juce::uint32 fieldFill = 0xFF1C211C, fieldText = 0xFFDCE6D2, litIndicator = 0xFFE8A33D;
constexpr juce::uint32 keyTop = 0xFF3C3E40, keyBottom = 0xFF232425;

juce::Font regular (float height)
{
    return TavrinTypefaces::makeFont (TavrinTypefaces::openSansRegular(), height);
}

juce::Font bold (float height)
{
    return TavrinTypefaces::makeFont (TavrinTypefaces::openSansBold(), height);
}

juce::AttributedString messageText (const juce::String& text, juce::Colour colour)
{
    juce::AttributedString attributed;
    attributed.setJustification (juce::Justification::topLeft);
    attributed.setWordWrap (juce::AttributedString::byWord);
    attributed.append (text, regular (messageFontHeight), colour);
    return attributed;
}

void paintScrew (juce::Graphics& g, juce::Point<float> centre)
{
    const auto area = juce::Rectangle<float> (2.0f * screwRadius, 2.0f * screwRadius).withCentre (centre);
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xFFF0F0F0), area.getTopLeft(), juce::Colour (0xFF8A8C8E), area.getBottomRight(), false));
    g.fillEllipse (area);
    g.setColour (juce::Colours::black.withAlpha (0.45f));
    g.drawEllipse (area, 0.6f);
    const auto slot = juce::Line<float> (centre.translated (-screwRadius * 0.6f, screwRadius * 0.6f), centre.translated (screwRadius * 0.6f, -screwRadius * 0.6f));
    g.setColour (juce::Colours::black.withAlpha (0.55f));
    g.drawLine (slot, 0.8f);
}
} // namespace

/** A dark hardware key; the first key of a box (OK) has a lit indicator. */
class DialogBox::Key : public juce::Button
{
public:
    Key (const juce::String& keyText, bool isDefault)
        : juce::Button (keyText),
          isDefaultKey (isDefault)
    {
        setWantsKeyboardFocus (false);
        setMouseCursor (juce::MouseCursor::PointingHandCursor);
    }

    void paintButton (juce::Graphics& g, bool isHighlighted, bool isDown) override
    {
        const auto area = getLocalBounds().toFloat().reduced (1.0f);
        // The key's well in the plate.
        g.setColour (juce::Colours::black.withAlpha (0.18f));
        g.fillRoundedRectangle (area.expanded (1.0f).translated (0.0f, 1.0f), keyCorner + 1.0f);

        auto top = juce::Colour (keyTop), bottom = juce::Colour (keyBottom);
        if (isHighlighted && !isDown)
            top = top.brighter (0.12f), bottom = bottom.brighter (0.12f);
        if (isDown)
            std::swap (top, bottom);

        g.setGradientFill (juce::ColourGradient (top, area.getTopLeft(), bottom, area.getBottomLeft(), false));
        g.fillRoundedRectangle (area, keyCorner);
        g.setColour (juce::Colours::white.withAlpha (isDown ? 0.04f : 0.14f));
        g.drawHorizontalLine ((int) area.getY() + 1, area.getX() + keyCorner, area.getRight() - keyCorner);
        g.setColour (juce::Colours::black.withAlpha (0.85f));
        g.drawRoundedRectangle (area, keyCorner, 1.0f);

        auto textArea = getLocalBounds().translated (0, isDown ? 1 : 0);

        if (isDefaultKey)
        {
            const auto led = juce::Rectangle<float> (5.0f, 5.0f).withCentre ({area.getX() + 12.0f, area.getCentreY() + (isDown ? 1.0f : 0.0f)});
            g.setColour (juce::Colour (litIndicator).withAlpha (0.35f));
            g.fillEllipse (led.expanded (2.0f));
            g.setColour (juce::Colour (litIndicator));
            g.fillEllipse (led);
            textArea.removeFromLeft (12);
        }

        g.setColour (juce::Colour (style::light).brighter (isHighlighted ? 0.2f : 0.0f));
        g.setFont (bold (keyFontHeight));
        g.drawText (getButtonText(), textArea, juce::Justification::centred, false);
    }

private:
    bool isDefaultKey;
};

DialogBox::DialogBox (juce::Component& parentToCover, const juce::String& title, const juce::String& messageToShow, const juce::StringArray& keyTexts,
                      bool hasTextField, const juce::String& initialText, std::function<void (const juce::String&)> action)
    : juce::Component (title),
      parent (&parentToCover),
      message (messageToShow),
      onOk (std::move (action))
{
    setAlwaysOnTop (true);
    setWantsKeyboardFocus (true);
    setFocusContainerType (FocusContainerType::keyboardFocusContainer);
    setTitle (title);

    if (hasTextField)
    {
        textField = std::make_unique<juce::TextEditor> (Dialogs::textFieldName);
        textField->setComponentID (Dialogs::textFieldName);
        textField->setFont (regular (fieldFontHeight));
        textField->setIndents (8, 4);
        textField->setJustification (juce::Justification::centredLeft);
        textField->setColour (juce::TextEditor::backgroundColourId, juce::Colour (fieldFill));
        textField->setColour (juce::TextEditor::textColourId, juce::Colour (fieldText));
        textField->setColour (juce::TextEditor::highlightColourId, juce::Colour (fieldText).withAlpha (0.3f));
        textField->setColour (juce::TextEditor::highlightedTextColourId, juce::Colour (fieldText));
        textField->setColour (juce::TextEditor::outlineColourId, juce::Colours::black);
        textField->setColour (juce::TextEditor::focusedOutlineColourId, juce::Colours::black);
        textField->setColour (juce::CaretComponent::caretColourId, juce::Colour (fieldText));
        // Return and Escape reach the box, which answers for them.
        textField->setEscapeAndReturnKeysConsumed (false);
        textField->setText (initialText, false);
        textField->selectAll();
        addAndMakeVisible (*textField);
    }

    for (int i = 0; i < keyTexts.size(); ++i)
    {
        auto* key = keys.add (new Key (keyTexts[i], i == 0 && keyTexts.size() > 1));
        key->onClick = [this, isOk = i == 0]
        { finish (isOk); };
        addAndMakeVisible (key);
    }

    parentToCover.addComponentListener (this);
    keepFocusFromWhatIsUnder (parentToCover);
    parentToCover.addAndMakeVisible (this);
    setBounds (parentToCover.getLocalBounds());
    juce::Desktop::getInstance().addFocusChangeListener (this);
    listenToWindowKeys();
    takeFocus();
}

DialogBox::~DialogBox()
{
    juce::Desktop::getInstance().removeFocusChangeListener (this);
    giveFocusBackToWhatIsUnder();

    if (auto* w = window.getComponent())
        w->removeKeyListener (this);

    if (auto* p = parent.getComponent())
        p->removeComponentListener (this);
}

juce::Button* DialogBox::findButton (const juce::String& text)
{
    for (auto* key : keys)
        if (key->getButtonText() == text)
            return key;

    return nullptr;
}

void DialogBox::answerOk()
{
    finish (true);
}

void DialogBox::cancel()
{
    finish (false);
}

void DialogBox::finish (bool isOk)
{
    if (isFinished)
        return;

    isFinished = true;
    // The box goes first: the action may open the next box over the same parent.
    auto action = isOk ? std::move (onOk) : nullptr;
    const auto text = textField != nullptr ? textField->getText() : juce::String();
    const juce::Component::SafePointer<juce::Component> safeParent (parent);
    delete this;

    if (action != nullptr && safeParent != nullptr)
        action (text);
}

void DialogBox::takeFocus()
{
    if (!isShowing())
        return;

    if (textField != nullptr)
        textField->grabKeyboardFocus();
    else
        grabKeyboardFocus();
}

void DialogBox::visibilityChanged()
{
    takeFocus();
}

void DialogBox::parentHierarchyChanged()
{
    listenToWindowKeys();
}

void DialogBox::keepFocusFromWhatIsUnder (juce::Component& component)
{
    // A window that gets the X focus back gives it at once to the component that had it when it
    // went, if that one still takes the focus, else to the first one that does: the key that
    // comes with it (Return clicks a button) would reach the panel before the box could take the
    // focus back. While the box is open only the box takes it. Another box keeps its own.
    for (auto* child : component.getChildren())
    {
        if (child == this || dynamic_cast<DialogBox*> (child) != nullptr)
            continue;

        if (child->getWantsKeyboardFocus())
        {
            child->setWantsKeyboardFocus (false);
            focusTakersUnder.emplace_back (child);
        }

        keepFocusFromWhatIsUnder (*child);
    }
}

void DialogBox::giveFocusBackToWhatIsUnder()
{
    // Another box still open over the parent blocks the same components: they get the focus
    // back when the last box goes, whichever of them opened first.
    if (auto* p = parent.getComponent())
    {
        for (auto* child : p->getChildren())
        {
            auto* other = dynamic_cast<DialogBox*> (child);

            if (other != nullptr && other != this && !other->isFinished)
            {
                other->focusTakersUnder.insert (other->focusTakersUnder.end(), focusTakersUnder.begin(), focusTakersUnder.end());
                return;
            }
        }
    }

    for (auto& component : focusTakersUnder)
        if (auto* c = component.getComponent())
            c->setWantsKeyboardFocus (true);
}

void DialogBox::focusGained (FocusChangeType)
{
    // The window hands its focus to the box, the one part of it that takes it: the typing goes
    // to the text field.
    if (textField != nullptr && !isFinished)
        takeFocus();
}

void DialogBox::listenToWindowKeys()
{
    auto* top = getTopLevelComponent();

    if (top == window.getComponent())
        return;

    if (auto* former = window.getComponent())
        former->removeKeyListener (this);

    window = top != this ? top : nullptr;

    if (auto* w = window.getComponent())
        w->addKeyListener (this);
}

void DialogBox::globalFocusChanged (juce::Component* focusedNow)
{
    // A window that gets the X focus back hands it to the component that had it when it went,
    // from before the box opened: a key on the panel under the box (Return clicks a button) or
    // nothing at all. Another box keeps what it took.
    if (focusedNow == nullptr || isFinished || focusedNow == this || isParentOf (focusedNow))
        return;

    if (focusedNow->getTopLevelComponent() != getTopLevelComponent() || dynamic_cast<DialogBox*> (focusedNow) != nullptr || focusedNow->findParentComponentOfClass<DialogBox>() != nullptr)
        return;

    takeFocus();
}

bool DialogBox::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    // Keys the window's peer hands on while no part of the box has the focus: the host's window
    // holds the X focus, which sends the keys to the editor's window under the pointer (or the
    // host forwards them), and the peer, which is not focused, hands them to its top-level
    // component. Keys the box or its field did not use come up here too, and stop here.
    if (isFinished || hasKeyboardFocus (true) || !isShowing())
        return false;

    const juce::Component::SafePointer<DialogBox> alive (this);

    if (textField != nullptr && textField->keyPressed (key))
        return true;

    return alive != nullptr && keyPressed (key);
}

void DialogBox::componentMovedOrResized (juce::Component& component, bool, bool wasResized)
{
    if (wasResized)
        setBounds (component.getLocalBounds());
}

void DialogBox::componentBeingDeleted (juce::Component& component)
{
    // The box belongs to its parent's life: it runs nothing and goes with it.
    isFinished = true;
    component.removeComponentListener (this);
    parent = nullptr;
    delete this;
}

bool DialogBox::keyPressed (const juce::KeyPress& key)
{
    if (key == juce::KeyPress::returnKey)
        finish (true);
    else if (key == juce::KeyPress::escapeKey)
        finish (keys.size() < 2);
    else
        return false;

    return true;
}

void DialogBox::mouseDown (const juce::MouseEvent&)
{
    // A click beside the plate does nothing, but the keys stay with the box.
    takeFocus();
}

void DialogBox::resized()
{
    const auto textWidth = plateWidth - 2 * padding;
    juce::TextLayout layout;
    layout.createLayout (messageText (message, juce::Colours::black), (float) textWidth);
    const auto messageHeight = juce::jmin (maxMessageHeight, (int) std::ceil (layout.getHeight()));

    const auto height = padding + titleHeight + grooveGap + messageGap + messageHeight + (textField != nullptr ? fieldGap + fieldHeight : 0) + keysGap + keyHeight + padding;
    const auto width = juce::jmin (plateWidth, getWidth() - 2 * plateMargin);
    plate = juce::Rectangle<int> (width, height).withCentre (getLocalBounds().getCentre());

    auto area = plate.reduced (padding);
    titleArea = area.removeFromTop (titleHeight).toFloat();
    area.removeFromTop (grooveGap + messageGap);
    messageArea = area.removeFromTop (messageHeight).toFloat();

    if (textField != nullptr)
    {
        area.removeFromTop (fieldGap);
        textField->setBounds (area.removeFromTop (fieldHeight));
    }

    area.removeFromTop (keysGap);
    auto keyRow = area.removeFromTop (keyHeight);

    // The default key sits rightmost, as the panel's own boxes have it.
    for (auto* key : keys)
    {
        key->setBounds (keyRow.removeFromRight (keyWidth));
        keyRow.removeFromRight (keyGap);
    }
}

void DialogBox::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black.withAlpha (dimmingAlpha));

    const auto area = plate.toFloat();
    juce::Path outline;
    outline.addRoundedRectangle (area, plateCorner);
    juce::DropShadow (juce::Colours::black.withAlpha (0.6f), 16, {0, 5}).drawForPath (g, outline);

    const juce::Colour light (style::light);
    g.setGradientFill (juce::ColourGradient (light.brighter (0.1f), area.getTopLeft(), light.darker (0.12f), area.getBottomLeft(), false));
    g.fillPath (outline);

    {
        // Fine brushing across the plate.
        juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (outline);

        for (auto y = (int) area.getY() + 2; y < (int) area.getBottom(); y += 2)
        {
            g.setColour ((y / 2) % 3 == 0 ? juce::Colours::white.withAlpha (0.10f) : juce::Colours::black.withAlpha (0.025f));
            g.drawHorizontalLine (y, area.getX(), area.getRight());
        }
    }

    g.setColour (juce::Colours::white.withAlpha (0.6f));
    g.drawHorizontalLine ((int) area.getY() + 1, area.getX() + plateCorner, area.getRight() - plateCorner);
    g.setColour (juce::Colours::black.withAlpha (0.7f));
    g.strokePath (outline, juce::PathStrokeType (1.0f));

    for (const auto corner : {area.getTopLeft(), area.getTopRight(), area.getBottomLeft(), area.getBottomRight()})
        paintScrew (g, {corner.x + (corner.x < area.getCentreX() ? screwInset : -screwInset), corner.y + (corner.y < area.getCentreY() ? screwInset : -screwInset)});

    const juce::Colour ink (style::dark);
    g.setColour (ink);
    g.setFont (bold (titleFontHeight));
    g.drawText (getName(), titleArea, juce::Justification::centredLeft, true);

    // An engraved groove under the title.
    const auto grooveY = (int) titleArea.getBottom() + grooveGap / 2;
    g.setColour (juce::Colours::black.withAlpha (0.28f));
    g.drawHorizontalLine (grooveY, titleArea.getX(), titleArea.getRight());
    g.setColour (juce::Colours::white.withAlpha (0.7f));
    g.drawHorizontalLine (grooveY + 1, titleArea.getX(), titleArea.getRight());

    juce::TextLayout layout;
    layout.createLayout (messageText (message, ink.withAlpha (0.9f)), messageArea.getWidth());
    layout.draw (g, messageArea);

    if (textField != nullptr)
    {
        // The display sits in a well.
        const auto well = textField->getBounds().toFloat().expanded (1.5f);
        g.setColour (juce::Colours::white.withAlpha (0.65f));
        g.drawRoundedRectangle (well.translated (0.0f, 1.0f), 2.0f, 1.0f);
        g.setColour (juce::Colours::black.withAlpha (0.35f));
        g.drawRoundedRectangle (well, 2.0f, 1.0f);
    }
}
} // namespace tavrin
