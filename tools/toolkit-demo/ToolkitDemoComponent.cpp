/*
 * Builds the demo's single content component: each toolkit widget is placed at fixed coordinates
 * and bound to a parameter of the owned ToolkitDemoProcessor, and the shared bridge writes knob
 * and toggle changes to those parameters. Each widget's action messages go to its own MessageTap,
 * which logs them and turns the lock-all and unlock-all messages into setAllLocks. The combo box
 * reports through comboBoxChanged and the value and image boxes through changeListenerCallback.
 * Every path ends in log, which replaces the text of the one log line.
 */
#include "ToolkitDemoComponent.h"

#include <BinaryData.h>

namespace
{
constexpr int demoWidth = 640;
constexpr int demoHeight = 420;

/** An embedded image by resource name, or a flat grey stand-in when it is not embedded. */
juce::Image embedded (const char* name, int fallbackWidth = 40, int fallbackHeight = 40)
{
    // getNamedResource writes the resource's byte count into size; a null pointer or a size of
    // zero falls through to the grey image of the fallback size.
    int size = 0;

    if (const auto* data = BinaryData::getNamedResource (name, size); data != nullptr && size > 0)
        return juce::ImageCache::getFromMemory (data, size);

    juce::Image image (juce::Image::ARGB, fallbackWidth, fallbackHeight, true);
    image.clear (image.getBounds(), juce::Colours::grey);
    return image;
}
} // namespace

// Every message is logged as the tap's name, a colon and the message; the lock-all and unlock-all
// messages then change the widgets listed in setAllLocks, whichever widget sent them.
void ToolkitDemoComponent::MessageTap::actionListenerCallback (const juce::String& message)
{
    owner.log (name + ": " + message);

    if (message == tavrin::WidgetMessages::lockParameterAll)
        owner.setAllLocks (true);
    else if (message == tavrin::WidgetMessages::unlockParameterAll)
        owner.setAllLocks (false);
}

ToolkitDemoComponent::ToolkitDemoComponent()
{
    setLookAndFeel (&lookAndFeel);
    setSize (demoWidth, demoHeight);

    // Runs after the bridge has handled each click; only TavrinButtons whose parameter is null are
    // logged, and other buttons stay silent here.
    bridge.onClick = [this] (juce::Button* b)
    {
        if (auto* button = dynamic_cast<tavrin::TavrinButton*> (b); button != nullptr && button->parameter == nullptr)
            log (b->getName() + " clicked");
    };

    // Filmstrip knobs: the panel's small knob with the painted bubble, the 11-frame selector
    // with the arrow pop-up, a small bare knob with the value label.
    struct KnobRow
    {
        tavrin::TavrinKnob& knob;
        juce::RangedAudioParameter* parameter;
        const char* strip;
        int frames, x, y, displayMode;
    };
    // Each row gives the knob, its parameter, the filmstrip resource name, the frame count, the
    // position and the mode passed to setValueDisplayMode.
    const KnobRow knobs[] = {
        {gainKnob, processor.gain, "small_knob_png", 129, 20, 60, 2},
        {frequencyKnob, processor.frequency, "big_bare_png", 11, 120, 60, 1},
        {modeKnob, processor.mode, "small_bare_png", 129, 210, 60, 0},
    };

    for (const auto& k : knobs)
    {
        addAndMakeVisible (k.knob);
        k.knob.setValueDisplayMode (k.displayMode, this);
        // The fallback strip is 76 pixels wide and 72 high per frame, so 129 frames give a 76 x
        // 9288 grey image and 11 frames give 76 x 792.
        k.knob.setUp (k.parameter, embedded (k.strip, 76, 72 * k.frames), k.frames, k.x, k.y, juce::Slider::RotaryHorizontalVerticalDrag);
        // Each row's parameter must be non-null, since its name, cut to 50 characters, names the
        // tap; every tapFor call adds a fresh tap.
        k.knob.addListeners (&bridge, &tapFor (k.parameter->getName (50)));
        k.knob.setImageScale (2);
    }

    // Reads the knob's height after the loop's setUp, so the pop-up sits 35 pixels plus one knob
    // height above; a height of 70 would give an offset of -105.
    gainKnob.setPopupOffset (0, -35 - gainKnob.getHeight());
    modeKnob.setValueTextColour (juce::Colour (0xFFD2D2D2));
    modeKnob.setLabelShowsName (true);
    addAndMakeVisible (vectorKnob);
    vectorKnob.setValueDisplayMode (2, this);
    vectorKnob.setUpVector (processor.mix, 300, 50, juce::Slider::RotaryHorizontalVerticalDrag, 70, tavrin::TavrinKnob::makeKnobStyle (juce::Colour (0xFF156694)));
    vectorKnob.addListeners (&bridge, &tapFor ("Mix"));
    vectorKnob.setImageScale (1);

    // Image toggles and a push button.
    addAndMakeVisible (powerToggle);
    powerToggle.imageScale = 2;
    powerToggle.setUpToggle (processor.power, embedded ("switch_off_png", 112, 60), embedded ("switch_on_png", 112, 60), 20, 190);
    powerToggle.addListeners (&bridge, &tapFor ("Power"));

    addAndMakeVisible (clipToggle);
    clipToggle.imageScale = 2;
    clipToggle.setUpToggle (processor.clip, embedded ("switch_down_png", 68, 94), embedded ("switch_up_png", 68, 94), 100, 180);
    clipToggle.addListeners (&bridge, &tapFor ("Clip"));

    addAndMakeVisible (pushButton);
    pushButton.setName ("Random");
    pushButton.setUpPushButton (embedded ("random_off_2x_png", 62, 50), embedded ("random_on_2x_png", 62, 50), 160, 190, &bridge);
    pushButton.setSize (31, 25);

    // The painted variants.
    addAndMakeVisible (slideSwitch);
    slideSwitch.imageScale = 2;
    // Bound to processor.clip like clipToggle, so both widgets write the same parameter.
    slideSwitch.setUpSwitchToggle (processor.clip, 220, 190, 76, 42);
    slideSwitch.addListeners (&bridge, &tapFor ("Clip switch"));

    addAndMakeVisible (roundButton);
    roundButton.setName ("Round");
    roundButton.setUpCircularPushButton (290, 182, 0, &bridge, 41);

    // Box, value box and image box.
    addAndMakeVisible (box);
    // Item ids start at 1 because a ComboBox treats id 0 as no selection; choice i gets id i + 1.
    for (int i = 0; i < processor.mode->choices.size(); ++i)
        box.addItem (processor.mode->choices[i], i + 1);
    box.setUp (processor.mode, 380, 40, 110, 26);
    box.setArrows (true, true, -1);
    // Passing this routes the box's selection changes to comboBoxChanged.
    box.addListeners (this, &tapFor ("Box"));

    addAndMakeVisible (valueBox);
    // texts, entrySlots and entryIds are parallel lists with one element per entry.
    valueBox.texts = {"Low", "Mid", "High"};
    valueBox.entrySlots = {0, 1, 2};
    valueBox.entryIds = {-1, -1, -1};
    valueBox.lockable = true;
    valueBox.setBounds (380, 100, 110, 26);
    valueBox.addChangeListener (this);
    valueBox.addActionListener (&tapFor ("Value box"));
    valueBox.handleEntryChosen (2);

    addAndMakeVisible (imageBox);
    for (int i = 1; i <= 5; ++i)
    {
        imageBox.texts.add ("Oversampling " + juce::String (i));
        imageBox.entrySlots.add (i - 1);
        imageBox.entryIds.add (-1);
        // The temporary String lives until the end of this full expression, so the raw UTF-8
        // pointer stays valid for the embedded call.
        imageBox.images.add (embedded (("oversample_" + juce::String (i) + "_png").toRawUTF8(), 158, 50));
    }
    imageBox.lockable = true;
    imageBox.setBounds (380, 160, 79, 25);
    imageBox.addChangeListener (this);
    imageBox.addActionListener (&tapFor ("Image box"));
    imageBox.handleEntryChosen (1);

    addCaption ("Filmstrip knobs: bubble, pop-up, label", {20, 10, 280, 20});
    addCaption ("Vector face", {290, 10, 90, 20});
    addCaption ("Box, value box, image box", {380, 10, 240, 20});
    addCaption ("Toggles, push button, switch, round button", {20, 160, 340, 20});
    addCaption ("Right-click (or Ctrl-click on buttons and boxes) for the lock menus; Shift-click a knob to type a value.", {20, 300, 600, 20});

    // Spans the bottom with a 10 pixel margin: y is 420 - 34 = 386 and the width is 640 - 20 =
    // 620.
    logLine.setBounds (10, demoHeight - 34, demoWidth - 20, 24);
    logLine.setColour (juce::Label::backgroundColourId, juce::Colour (0xFF101112));
    logLine.setColour (juce::Label::textColourId, juce::Colour (0xFFE8D97A));
    logLine.setColour (juce::Label::outlineColourId, juce::Colour (0xFF3B3B3B));
    addAndMakeVisible (logLine);
    log ("ready");
}

ToolkitDemoComponent::~ToolkitDemoComponent()
{
    // Clears the look-and-feel before the lookAndFeel member is destroyed, so neither this
    // component nor the children that inherit it still use it then.
    setLookAndFeel (nullptr);
}

ToolkitDemoComponent::MessageTap& ToolkitDemoComponent::tapFor (const juce::String& name)
{
    // Taps are held by unique_ptr, so the returned reference stays valid when the vector grows and
    // lives as long as this component.
    taps.push_back (std::make_unique<MessageTap> (*this, name));
    return *taps.back();
}

void ToolkitDemoComponent::addCaption (const juce::String& text, juce::Rectangle<int> area)
{
    // The OwnedArray owns each caption, so it is deleted with this component.
    auto* caption = captions.add (std::make_unique<juce::Label> ("ignoreFont", text));
    caption->setFont (juce::Font (13.0f));
    caption->setColour (juce::Label::textColourId, juce::Colour (0xFFD2D2D2));
    caption->setBounds (area);
    addAndMakeVisible (caption);
}

void ToolkitDemoComponent::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xFF232526));

    // A light plate under the value box, whose text is dark.
    g.setColour (juce::Colour (0xFFD2D2D2));
    // expanded (4) grows the box by 4 pixels on each side: (380, 100, 110, 26) becomes (376, 96,
    // 118, 34).
    g.fillRoundedRectangle (valueBox.getBounds().expanded (4).toFloat(), 4.0f);
}

void ToolkitDemoComponent::log (const juce::String& line)
{
    logLine.setText (line, juce::dontSendNotification);
}

void ToolkitDemoComponent::setAllLocks (bool shouldLock)
{
    // Only these four knobs and three buttons take the lock; the push button, the round button and
    // the three boxes are not changed here.
    for (auto* knob : {&gainKnob, &frequencyKnob, &modeKnob, &vectorKnob})
        knob->setLocked (shouldLock);

    // The slide switch is cast to TavrinButton& so all three pointers share one element type in
    // the braced list.
    for (auto* button : {&powerToggle, &clipToggle, &static_cast<tavrin::TavrinButton&> (slideSwitch)})
        button->setLockedFlag (shouldLock);
}

void ToolkitDemoComponent::comboBoxChanged (juce::ComboBox* changed)
{
    if (changed == &box)
    {
        // Writes the chosen item to the box's parameter before logging the shown text.
        box.sendSelectionToParameter();
        log ("Box: " + box.getText());
    }
}

void ToolkitDemoComponent::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    // Logs the text of the entry at the sending box's selectedIndex.
    if (source == &valueBox)
        log ("Value box: " + valueBox.texts[valueBox.selectedIndex]);
    else if (source == &imageBox)
        log ("Image box: " + imageBox.texts[imageBox.selectedIndex]);
}
