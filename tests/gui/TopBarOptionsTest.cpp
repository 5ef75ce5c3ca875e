/*
 * Drives the plugin window's options, links and notifications menus through TopBarFixture. Each
 * test picks items by their text path with chooseOption, then checks processor fields, values read
 * back from the global or product settings file, and ticks in menus rebuilt by initMorePopupMenu.
 * A second Instance in the same data folder shows that what one editor writes, a new one reads.
 * Link items record their command in launched, so tests compare exact commands. Effects that
 * arrive later are awaited with pumpUntil or waitUntil before the final check.
 */
#include "TopBarTestSupport.h"

#include "ExternalAddresses.h"
#include "NotificationTexts.h"

class TopBarOptions : public TopBarFixture
{
protected:
    // The base set-up runs before the editor is opened, so each test starts with processor, editor
    // and window() ready.
    void SetUp() override
    {
        TopBarFixture::SetUp();
        openWithSeams();
    }

    /** A second instance in the same data folder, with its editor open. */
    struct Instance
    {
        // Declared before editor so it is built first; the editor is created from it.
        std::unique_ptr<Quavel> processor = std::make_unique<Quavel> (makeQuavelEditorFactory());
        // createEditor's result is cast straight to QuavelEditor, and window() dereferences its
        // window member.
        std::unique_ptr<QuavelEditor> editor{static_cast<QuavelEditor*> (processor->createEditor())};

        QuavelPluginWindow& window() { return *editor->window; }

        // Releases the editor before the processor that made it, the same order as reverse
        // declaration, so the editor never outlives its processor.
        ~Instance()
        {
            editor.reset();
            processor.reset();
        }
    };
};

// Each option is flipped and then flipped back, ending where it started. After each choice the key
// in the global settings file reads 1 or 0, this editor's next menu shows the tick, and a fresh
// instance reading the same folder does too.
TEST_F (TopBarOptions, EachToggleIsWrittenUnderItsKeyAndReadBackByANewMenuAndANewInstance)
{
    struct Case
    {
        const char* item;
        const char* key;
    };
    const Case cases[] = {
        {TopBarTexts::showNotifications, "ZB-pn1"},
        {TopBarTexts::leftHandedMouse, "ZB-LHMouse"},
        {TopBarTexts::openGl, "ZB-AccelerateGUI"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.item);
        // Starting from the current tick keeps the test valid whatever the settings file already
        // held.
        const bool initiallyTicked = isOptionTicked ({c.item});

        for (const bool ticked : {!initiallyTicked, initiallyTicked})
        {
            chooseOption ({c.item});
            EXPECT_EQ (settingsValue (globalSettingsFile(), c.key), ticked ? "1" : "0");
            EXPECT_EQ (isOptionTicked ({c.item}), ticked) << "the next menu";

            // Built and destroyed within each pass, so every read-back comes from a newly
            // constructed processor and editor.
            Instance other;
            other.window().initMorePopupMenu();
            const auto* item = findItem (other.window().optionsMenu, {c.item});
            ASSERT_NE (item, nullptr);
            EXPECT_EQ (item->isTicked, ticked) << "a new instance";
        }
    }
}

// The choice sets the processor's flag and copies it to every button in window().buttons at once.
TEST_F (TopBarOptions, TheLeftHandedModeReachesEveryKnobAndSwitchAtOnce)
{
    chooseOption ({TopBarTexts::leftHandedMouse});
    EXPECT_TRUE (processor->leftHandedMouse);

    for (auto* button : window().buttons)
        EXPECT_TRUE (button->leftHandedMouse) << button->getComponentID();

    // A right press on a left-handed knob is its main button: the knob turns by a drag.
    auto& knob = window().inputKnob;
    const auto before = knob.getValue();
    auto* peer = editor->getPeer();
    ASSERT_NE (peer, nullptr);
    // The knob centre is mapped from window into editor coordinates because the peer takes
    // positions relative to the editor.
    const auto from = editor->getLocalPoint (&window(), knob.getBounds().getCentre()).toFloat();
    const auto right = juce::ModifierKeys().withFlags (juce::ModifierKeys::rightButtonModifier);
    auto time = juce::Time::currentTimeMillis();
    peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, from, right, 0.0f, 0.0f, time);
    // Eight moves, each 5 units higher than the last and 20 ms apart, drag the knob 40 units up
    // with the right button held.
    for (int i = 1; i <= 8; ++i)
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, from + juce::Point<float> (0.0f, -5.0f * (float) i), right, 0.0f, 0.0f, time += 20);
    // Releasing with no modifiers ends the drag at 40 units above the start.
    peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, from + juce::Point<float> (0.0f, -40.0f), {}, 0.0f, 0.0f, time + 20);
    // The wait allows the value to change after dispatch; the EXPECT_GT after it repeats the check
    // so a failure prints both values.
    EXPECT_TRUE (guitest::waitUntil ("the knob to turn", [&]
                                     { return knob.getValue() > before; }));
    EXPECT_GT (knob.getValue(), before);
}

TEST_F (TopBarOptions, TheOpenGlItemAttachesAndDetachesDrawingAtOnce)
{
    chooseOption ({TopBarTexts::openGl});
    // Attached directly after the choice with no pumping, so attaching happens inside the menu
    // action.
    EXPECT_TRUE (window().openGLContext.isAttached());
    pumpMessages (100); // lets the attached context draw for a while before it is detached
    chooseOption ({TopBarTexts::openGl});
    EXPECT_FALSE (window().openGLContext.isAttached());
}

// Choices apply in order and state carries over: +30% brightness stays when contrast becomes -5%,
// and the reset sets both to 0. Each choice shows the loading overlay while images are derived;
// the settings are checked once it hides, within 10 s. WindowSize stays 1.0 because no size was
// chosen.
TEST_F (TopBarOptions, BrightnessAndContrastAreAppliedSavedAndTicked)
{
    struct Case
    {
        juce::StringArray item;
        float brightness, contrast;
    };
    const Case cases[] = {
        {{TopBarTexts::graphics, TopBarTexts::brightness, "+30%"}, 0.3f, 0.0f},
        {{TopBarTexts::graphics, TopBarTexts::contrast, "-5%"}, 0.3f, -0.05f},
        {{TopBarTexts::graphics, TopBarTexts::resetGraphics}, 0.0f, 0.0f},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.item.joinIntoString (" > "));
        chooseOption (c.item);
        EXPECT_EQ (processor->brightness, c.brightness);
        EXPECT_EQ (processor->contrast, c.contrast);
        EXPECT_TRUE (window().loadingOverlay.isVisible()) << "the panel images are being derived";
        ASSERT_TRUE (guitest::pumpUntil ([&]
                                         { return !window().loadingOverlay.isVisible(); },
                                         10000));
        EXPECT_FLOAT_EQ (std::stof (settingsValue (productSettingsFile(), "Brightness")), c.brightness);
        EXPECT_FLOAT_EQ (std::stof (settingsValue (productSettingsFile(), "Contrast")), c.contrast);
        EXPECT_EQ (settingsValue (productSettingsFile(), "WindowSize"), "1.0");
    }

    // After the reset, both submenus tick their 0% entry.
    for (const auto* text : {"0%"})
    {
        EXPECT_TRUE (isOptionTicked ({TopBarTexts::graphics, TopBarTexts::brightness, text}));
        EXPECT_TRUE (isOptionTicked ({TopBarTexts::graphics, TopBarTexts::contrast, text}));
    }

    // 0.33 lies between +30% and the end of the range and ticks nothing, so a tick is not given to
    // the nearest choice.
    processor->brightness = 0.33f;
    window().initMorePopupMenu();
    for (juce::PopupMenu::MenuItemIterator it (*findItem (window().optionsMenu, {TopBarTexts::graphics, TopBarTexts::brightness})->subMenu); it.next();)
        EXPECT_FALSE (it.getItem().isTicked) << it.getItem().text << ": 0.33 is none of the choices";
}

// All 13 choices are tried in each submenu. Only that submenu's field and settings key may change,
// and the submenu's full text list must show exactly one tick.
TEST_F (TopBarOptions, EveryBrightnessAndContrastChoiceSetsItsOwnValueSavesItAndTicksItselfAlone)
{
    struct Choice
    {
        const char* text;
        float value;
    };
    const Choice choices[] = {
        {"-30%", -0.30f},
        {"-25%", -0.25f},
        {"-20%", -0.20f},
        {"-15%", -0.15f},
        {"-10%", -0.10f},
        {"-5%", -0.05f},
        {"0%", 0.0f},
        {"+5%", 0.05f},
        {"+10%", 0.10f},
        {"+15%", 0.15f},
        {"+20%", 0.20f},
        {"+25%", 0.25f},
        {"+30%", 0.30f},
    };
    struct Submenu
    {
        const char* name;
        const char* key;
        // Pointer to member, so the same loop reads either processor field through
        // adjusted.*value.
        float TavrinProcessor::*value;
    };
    const Submenu submenus[] = {
        {TopBarTexts::brightness, "Brightness", &TavrinProcessor::brightness},
        {TopBarTexts::contrast, "Contrast", &TavrinProcessor::contrast},
    };
    TavrinProcessor& adjusted = *processor;

    /** The texts of a submenu in order, each marked when ticked. */
    const auto shown = [this] (const char* name)
    {
        juce::StringArray items;
        window().initMorePopupMenu();
        const auto* submenu = findItem (window().optionsMenu, {TopBarTexts::graphics, name});
        if (submenu != nullptr && submenu->subMenu != nullptr)
            for (juce::PopupMenu::MenuItemIterator it (*submenu->subMenu); it.next();)
                items.add (it.getItem().text + (it.getItem().isTicked ? " (ticked)" : ""));
        return items;
    };
    // Ticks are matched with float ==, which holds because the processor is expected to store
    // exactly the same literals as choices.
    const auto expectedMenu = [&choices] (float ticked)
    {
        juce::StringArray items;
        for (const auto& choice : choices)
            items.add (choice.text + juce::String (choice.value == ticked ? " (ticked)" : ""));
        return items;
    };

    for (const auto& submenu : submenus)
    {
        // Picks the other submenu: index 1 when this is the first, else 0.
        const auto& other = submenus[&submenu == &submenus[0] ? 1 : 0];

        for (const auto& choice : choices)
        {
            SCOPED_TRACE (juce::String (submenu.name) + " > " + choice.text);
            // Read before the choice so the next lines can prove the other setting was left alone.
            const auto otherValue = adjusted.*other.value;
            chooseOption ({TopBarTexts::graphics, submenu.name, choice.text});

            EXPECT_EQ (adjusted.*submenu.value, choice.value);
            EXPECT_EQ (adjusted.*other.value, otherValue);
            EXPECT_FLOAT_EQ (std::stof (settingsValue (productSettingsFile(), submenu.key)), choice.value);
            EXPECT_FLOAT_EQ (std::stof (settingsValue (productSettingsFile(), other.key)), otherValue);
            EXPECT_EQ (shown (submenu.name), expectedMenu (choice.value));
            EXPECT_EQ (shown (other.name), expectedMenu (otherValue));
        }
    }

    // The choices came faster than the passes: the panel ends on the images of the last ones.
    EXPECT_TRUE (guitest::pumpUntil ([&]
                                     { return processor->sharedData->getBrightness() == 0.30f && processor->sharedData->getContrast() == 0.30f && !window().loadingOverlay.isVisible(); },
                                     30000));
}

TEST_F (TopBarOptions, TheWindowSizeItemsResizeTheEditorSaveTheScaleAndTickItsRange)
{
    struct Case
    {
        int item;
        int width, height;
        const char* saved;
    };
    // Each size is the base 480 by 595 scaled and truncated: 595 × 1.25 = 743.75 gives 743, and
    // 595 × 0.75 = 446.25 gives 446. The list ends on item 1, so the default is restored.
    const Case cases[] = {{2, 600, 743, "1.25"}, {0, 360, 446, "0.75"}, {1, 480, 595, "1.0"}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE (TopBarTexts::windowSizes[c.item]);
        chooseOption ({TopBarTexts::windowSize, TopBarTexts::windowSizes[c.item]});
        EXPECT_TRUE (guitest::waitUntil ("the editor to take the chosen size", [&]
                                         { return editor->getWidth() == c.width && editor->getHeight() == c.height; }));
        EXPECT_EQ (editor->getWidth(), c.width);
        EXPECT_EQ (editor->getHeight(), c.height);
        EXPECT_EQ (settingsValue (productSettingsFile(), "WindowSize"), c.saved);
    }

    struct Tick
    {
        double scale;
        int ticked;
    };
    // Exactly one item is ticked for any scale. Values near 1 (0.99, 1.005, 1.01) tick the middle
    // item, 0.5 and 0.6 the first, and 1.5 and 2.0 the last.
    for (const auto& t : {Tick{1.5, 2}, Tick{0.6, 0}, Tick{1.005, 1}, Tick{0.99, 1}, Tick{1.01, 1}, Tick{0.5, 0}, Tick{2.0, 2}})
    {
        SCOPED_TRACE (t.scale);
        processor->windowScale = t.scale;
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ (isOptionTicked ({TopBarTexts::windowSize, TopBarTexts::windowSizes[i]}), i == t.ticked) << TopBarTexts::windowSizes[i];
    }
}

TEST_F (TopBarOptions, TheOversamplingTicksFollowTheIndexAndAChoiceIsOneGesture)
{
    const juce::StringArray texts{"Off", "2x", "4x", "8x", "16x"};

    for (int index = 0; index < texts.size(); ++index)
    {
        SCOPED_TRACE (texts[index]);
        // The index 0 to 4 is converted to the parameter's normalised range before being set, as a
        // host would.
        processor->oversamplingParam->setValueNotifyingHost (processor->oversamplingParam->convertTo0to1 ((float) index));
        for (int i = 0; i < texts.size(); ++i)
            EXPECT_EQ (isOptionTicked ({TopBarTexts::oversampling, texts[i]}), i == index) << texts[i];
    }

    heard();
    chooseOption ({TopBarTexts::oversampling, "4x"});
    // 4x is index 2 of 0 to 4, so its normalised value is 2 / 4 = 0.5.
    EXPECT_EQ (heard(), gesture (processor->oversamplingParam, 0.5f));

    const auto* submenu = findItem (window().optionsMenu, {TopBarTexts::oversampling})->subMenu.get();
    juce::PopupMenu::MenuItemIterator it (*submenu);
    // The second item is a separator, so Off is set apart before 2x.
    ASSERT_TRUE (it.next() && it.next());
    EXPECT_TRUE (it.getItem().isSeparator) << "Off stands apart from the factors";
}

TEST_F (TopBarOptions, CopyAndPasteCarryEveryParameterToAnotherInstanceThroughTheClipboard)
{
    processor->mixParam->setValueNotifyingHost (0.31f);
    processor->inputParam->setValueNotifyingHost (0.77f);
    processor->softClipParam->setValueNotifyingHost (0.0f);
    processor->noiseParam->setValueNotifyingHost (1.0f);
    processor->frequencyParam->setValueNotifyingHost (0.7f);
    // The sentinel text shows when the copy has replaced the clipboard, since the copy may land
    // after the choice returns.
    juce::SystemClipboard::copyTextToClipboard ("nothing yet");
    chooseOption ({TopBarTexts::clipboard, TopBarTexts::copyState});
    EXPECT_TRUE (guitest::waitUntil ("the state on the clipboard", []
                                     { return juce::SystemClipboard::getTextFromClipboard() != "nothing yet"; }));

    Instance other;
    // Given a different mix value first, so matching values afterwards must come from the paste.
    other.processor->mixParam->setValueNotifyingHost (0.9f);
    other.window().initMorePopupMenu();
    const auto* paste = findItem (other.window().optionsMenu, {TopBarTexts::clipboard, TopBarTexts::pasteState});
    ASSERT_NE (paste, nullptr);
    paste->action();

    // Parameters are compared by index, which assumes both instances list them in the same order.
    const auto mine = processor->getParameters();
    const auto theirs = other.processor->getParameters();
    ASSERT_EQ (mine.size(), theirs.size());
    for (int i = 0; i < mine.size(); ++i)
        EXPECT_FLOAT_EQ (theirs[i]->getValue(), mine[i]->getValue()) << mine[i]->getName (50);
}

TEST_F (TopBarOptions, EveryLinkAndTheWebPageHandTheirHttpsAddressToTheLauncherAndNothingElse)
{
    struct Case
    {
        const char* text;
        const char* address;
    };
    const Case cases[] = {
        {ExternalAddresses::makerSiteText, ExternalAddresses::makerSite},
        {TopBarTexts::joinDiscord, ExternalAddresses::discord},
        {TopBarTexts::followInstagram, ExternalAddresses::instagram},
        {TopBarTexts::followBluesky, ExternalAddresses::bluesky},
        {TopBarTexts::followFacebook, ExternalAddresses::facebook},
        {TopBarTexts::watchYoutube, ExternalAddresses::youtube},
    };

    // The links menu holds 6 items and 1 separator; each item is checked separately below.
    int numItems = 0, numSeparators = 0;
    for (juce::PopupMenu::MenuItemIterator it (window().linksMenu); it.next();)
        (it.getItem().isSeparator ? numSeparators : numItems)++;
    EXPECT_EQ (numItems, 6);
    EXPECT_EQ (numSeparators, 1);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        launched.clear();
        const auto* item = findItem (window().linksMenu, {c.text});
        ASSERT_NE (item, nullptr);
        EXPECT_NE (item->image, nullptr) << "each item has its icon";
        item->action();
        // StringArray equality means exactly one command was launched: the launcher prefix
        // followed by the address.
        EXPECT_EQ (launched, juce::StringArray (juce::String ("xdg-open ") + c.address));
        EXPECT_TRUE (juce::String (c.address).startsWith ("https://"));
    }

    launched.clear();
    chooseOption ({TopBarTexts::webPage});
    EXPECT_EQ (launched, juce::StringArray (juce::String ("xdg-open ") + ExternalAddresses::webPage));

    launched.clear();
    // About opens a window instead of launching anything, so launched stays empty.
    chooseOption ({TopBarTexts::about});
    EXPECT_TRUE (guitest::waitUntil ("the about box to show", [this]
                                     { return window().aboutWindow.isVisible(); }));
    EXPECT_TRUE (window().aboutWindow.isVisible());
    EXPECT_TRUE (launched.isEmpty());
}

TEST_F (TopBarOptions, TheBellShowsTheFallbackRowAndClearsTheBadgeOnlyWhileNotificationsAreOn)
{
    auto& w = window();
    // Reports the single row's text, or the row count when there is not exactly one, so a failure
    // shows what appeared.
    const auto rowText = [&w]
    { return w.notificationWindow.getNumEntries() == 1 ? w.notificationWindow.getEntry (0)->content.getText() : juce::String ("(rows: ") + juce::String (w.notificationWindow.getNumEntries()) + ")"; };
    // The panel hides on the first click on it or the dimmed window.
    const auto closePanel = [this, &w]
    {
        clickAt ({240, 500});
        EXPECT_TRUE (guitest::waitUntil ("the notifications panel to hide and the bell to go dark", [&w]
                                         { return !w.notificationWindow.isVisible() && !w.notificationsButton.getToggleState(); }));
    };

    struct Case
    {
        bool notificationsOn;
        const char* title;
        int badgeAfter;
    };
    const Case cases[] = {
        {true, TopBarTexts::noNewsTitle, 0},
        {false, TopBarTexts::newsOffTitle, 1},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.title);
        // Settings are reloaded before the option is set, so each case starts from the file's
        // current state.
        w.settings.loadGlobalSettings (false);
        w.settings.setGlobalBool ("ZB-pn1", c.notificationsOn, true);
        // The badge is set to 1 before each click. With notifications on, opening the panel clears
        // it to 0; with them off it stays 1.
        w.notificationBadge.count = 1;

        clickAt (w.notificationsButton.getBounds().getCentre());
        // Shown once faded in: a click on a panel still at alpha 0 does not hide it.
        ASSERT_TRUE (guitest::waitUntil ("the notifications panel to fade in", [&w]
                                         { return w.notificationWindow.isVisible() && w.notificationWindow.getAlpha() > 0.99f; }));
        EXPECT_TRUE (rowText().startsWith (c.title)) << rowText();
        EXPECT_EQ (w.notificationWindow.getEntry (0)->link, "#");
        EXPECT_EQ (w.notificationBadge.count, c.badgeAfter);
        EXPECT_TRUE (w.notificationsButton.getToggleState()) << "the bell is lit while its panel is open";

        closePanel();
    }
    // The badge keeps its place in the bar after both open-and-close rounds.
    EXPECT_EQ (w.notificationBadge.getBounds(), juce::Rectangle<int> (396, 10, 11, 16));
}

TEST_F (TopBarOptions, TheBarIsRebuiltWithTheSameGeometryAndOneBypassButtonFirst)
{
    struct Case
    {
        juce::Component* component;
        juce::Rectangle<int> bounds;
        const char* title;
    };
    auto& w = window();
    const Case cases[] = {
        {&w.prevPresetButton, {147, 10, 21, 12}, "Prev Preset"},
        {&w.nextPresetButton, {147, 24, 21, 12}, "Next Preset"},
        {&w.presetBrowser, {168, 10, 112, 25}, "Preset Box"},
        {&w.savePresetButton, {281, 10, 31, 25}, "Save Preset"},
        {&w.deletePresetButton, {313, 10, 31, 25}, "Delete Preset"},
        {&w.randomizerButton, {345, 10, 31, 25}, "Randomizer"},
        {&w.notificationsButton, {384, 13, 20, 20}, "Notifications"},
        {&w.notificationBadge, {396, 10, 11, 16}, ""},
        {&w.optionsButton, {414, 13, 20, 20}, "Options"},
        {&w.bypassButton, {444, 13, 20, 20}, "Bypass"},
        {&w.linksButton, {0, 0, 185, 46}, ""},
        {&w.productNameLabel, {39, -1, 150, 46}, ""},
    };

    // The same table is checked as built and after rebuild, so rebuilding must reproduce every
    // bound, visibility and title.
    for (const bool rebuilt : {false, true})
    {
        SCOPED_TRACE (rebuilt ? "after a rebuild" : "as built");
        if (rebuilt)
            w.rebuild();

        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.component->getComponentID());
            EXPECT_EQ (c.component->getBounds(), c.bounds);
            EXPECT_TRUE (c.component->isVisible());
            // An empty title marks components whose title is not checked.
            if (*c.title != 0)
            {
                EXPECT_EQ (c.component->getTitle(), c.title);
            }
        }

        ASSERT_FALSE (w.buttons.isEmpty());
        EXPECT_EQ (w.buttons[0], &w.bypassButton);
        // A count of 1 after rebuild shows rebuilding does not add the bypass button a second
        // time.
        EXPECT_EQ (std::count (w.buttons.begin(), w.buttons.end(), &w.bypassButton), 1);
        EXPECT_TRUE (w.bypassButton.locked);
        EXPECT_FALSE (w.bypassButton.lockable);
        EXPECT_EQ (w.productNameLabel.getText(), "QUAVEL");

        int numItems = 0;
        for (juce::PopupMenu::MenuItemIterator it (w.linksMenu); it.next();)
            numItems += it.getItem().isSeparator ? 0 : 1;
        EXPECT_EQ (numItems, 6);
    }

    // The bypass button is locked and not lockable, so collecting locked parameters always
    // includes its parameter.
    w.collectLockedParameters();
    EXPECT_TRUE (processor->getLockedParameterNames().contains ("DSPBypass"));
}
