#include "Dialogs.h"
#include "GuiTestSupport.h"
#include "LinkLauncher.h"
#include "NotificationList.h"
#include "ParameterUnit.h"
#include "TavrinKnob.h"
#include "TavrinLookAndFeel.h"
#include "TavrinParameterFloat.h"

#include <memory>
#include <string>

namespace
{
/** A launcher whose process start is recorded instead of run: no browser starts in tests. */
struct RecordingLauncher
{
    RecordingLauncher()
    {
        launcher.startProcess = [this] (const juce::StringArray& arguments)
        {
            started.push_back (arguments);
            return true;
        };
    }

    tavrin::LinkLauncher launcher;
    std::vector<juce::StringArray> started;
};
} // namespace

TEST (LinkLauncher, OpensWebLinksAsOneArgumentOfXdgOpen)
{
    const char* links[] = {
        "https://example.com/news?id=3&lang=en#top",
        "http://127.0.0.1:8080/a_b-c~d/%20e",
        "HTTPS://EXAMPLE.COM",
    };

    for (const auto* link : links)
    {
        SCOPED_TRACE (link);
        RecordingLauncher recorder;
        EXPECT_TRUE (recorder.launcher.open (link));
        ASSERT_EQ (recorder.started.size(), 1u);
        EXPECT_EQ (recorder.started[0], juce::StringArray ({"xdg-open", link}));
    }
}

TEST (LinkLauncher, RefusesPlainHttpOnlyWhenToldTo)
{
    RecordingLauncher recorder;
    EXPECT_TRUE (recorder.launcher.canOpen ("http://example.com/"));
    recorder.launcher.httpsOnly = true;
    EXPECT_FALSE (recorder.launcher.canOpen ("http://example.com/"));
    EXPECT_FALSE (recorder.launcher.open ("http://example.com/"));
    EXPECT_TRUE (recorder.launcher.open ("https://example.com/"));
    EXPECT_FALSE (recorder.launcher.open ("https://example.com/`id`"));
    ASSERT_EQ (recorder.started.size(), 1u);
    EXPECT_EQ (recorder.started[0], juce::StringArray ({"xdg-open", "https://example.com/"}));
}

TEST (LinkLauncher, RefusesLocalProgramsShellTextAndOtherSchemes)
{
    const char* links[] = {
        "/usr/bin/xterm",
        "xterm",
        "file:///usr/bin/xterm",
        "https://example.com/\"; touch /tmp/quavel-owned; \"",
        "https://example.com/`touch /tmp/quavel-owned`",
        "https://example.com/$(id) x",
        "https://example.com/a|b",
        "https://exa\nmple.com",
        "mailto:someone@example.com",
        "javascript:alert(1)",
        "ftp://example.com/file",
        "https://",
        "https:///path-without-host",
        "http:example.com",
        "-https://example.com",
        "",
    };

    RecordingLauncher recorder;
    for (const auto* link : links)
    {
        SCOPED_TRACE (link);
        EXPECT_FALSE (tavrin::LinkLauncher::isOpenableLink (link));
        EXPECT_FALSE (recorder.launcher.open (link));
    }
    EXPECT_TRUE (recorder.started.empty());
    EXPECT_FALSE (tavrin::LinkLauncher::isOpenableLink ("https://example.com/" + juce::String::repeatedString ("a", 3000))) << "too long";
}

TEST (NotificationList, RowsOpenOnlyHttpsLinks)
{
    struct Case
    {
        const char* link;
        size_t expectedStarts;
    };
    const Case cases[] = {{"", 0}, {"#", 0}, {"https://example.com/update", 1}, {"/bin/sh", 0}, {"http://example.com/update", 0}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.link);
        tavrin::NotificationList list;
        auto& row = list.addEntry();
        row.setBounds (0, 0, 300, 64);
        row.link = c.link;

        std::vector<juce::StringArray> started;
        row.linkLauncher.startProcess = [&] (const juce::StringArray& arguments)
        {
            started.push_back (arguments);
            return true;
        };

        guitest::mouseDown (row, {10, 10});
        EXPECT_EQ (started.size(), c.expectedStarts);
    }
}

TEST (NotificationList, OnlyRowsBeforeTheLastHaveASeparatorAndHoverLightsARow)
{
    tavrin::TavrinLookAndFeel lookAndFeel;
    tavrin::NotificationList list;
    list.setLookAndFeel (&lookAndFeel);
    list.setBounds (0, 0, 300, 128);

    auto& first = list.addEntry();
    first.setBounds (0, 0, 300, 64);
    EXPECT_TRUE (first.isLast);

    auto& second = list.addEntry();
    second.setBounds (0, 64, 300, 64);
    EXPECT_FALSE (first.isLast) << "appending takes the flag";
    EXPECT_TRUE (second.isLast);
    first.content.append ("Update available", juce::Font (15.0f, juce::Font::bold), juce::Colour (0xFF202020));
    first.content.append ("\nVersion 1.1 is out.", juce::Font (14.0f), juce::Colour (0xFF202020));

    const auto firstImage = guitest::snapshot (first);
    EXPECT_GT (firstImage.getPixelAt (150, 61).getAlpha(), 0x60) << "separator at h - 3";
    EXPECT_NEAR (firstImage.getPixelAt (150, 61).getRed(), 0x20, 2);
    const auto secondImage = guitest::snapshot (second);
    EXPECT_EQ (secondImage.getPixelAt (150, 61).getAlpha(), 0) << "the last row has none";

    guitest::mouseEnter (first, {10, 10});
    EXPECT_TRUE (first.hovered);
    const auto hovered = guitest::snapshot (first);
    EXPECT_TRUE (guitest::colourNear (guitest::argbAt (hovered, 5, 40), 0xF2D5D5D5u));
    guitest::saveScreenshot (guitest::snapshot (list), "notification-rows");

    guitest::mouseExit (first, {10, 10});
    EXPECT_FALSE (first.hovered);
    list.setLookAndFeel (nullptr);
}

namespace
{
/** A window on the desktop, the size of the panel, with a button and a knob where a box's
    dimming lies. The knob's value entry, once opened, is a child of the window as on the panel,
    and its text field a child of that. */
struct BoxParent
{
    BoxParent()
    {
        window->setBounds (0, 0, 480, 595);
        button.setBounds (10, 10, 100, 40);
        button.onClick = [this]
        { ++buttonClicks; };
        window->addAndMakeVisible (button);
        window->addAndMakeVisible (knob);
        knob.setUp (&level, juce::Image (juce::Image::ARGB, 40, 40 * 11, true), 11, 200, 100, juce::Slider::RotaryHorizontalVerticalDrag);
        knob.setValueDisplayMode (2, window.get());
        knob.setImageScale (1);
        window->addToDesktop (0);
        window->setVisible (true);
    }

    ~BoxParent() { button.onClick = nullptr; }

    /** A press and release through the window's peer, as from a real mouse, with the keyboard's
        modifiers held as the peer notes them from X. */
    void clickAt (juce::Point<int> point, juce::ModifierKeys modifiers = {})
    {
        const auto time = juce::Time::currentTimeMillis();
        juce::ModifierKeys::currentModifiers = modifiers;
        window->getPeer()->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, point.toFloat(), modifiers.withFlags (juce::ModifierKeys::leftButtonModifier), 0.0f, 0.0f, time);
        window->getPeer()->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, point.toFloat(), modifiers, 0.0f, 0.0f, time + 10);
        juce::ModifierKeys::currentModifiers = {};
        guitest::pumpFor (20);
    }

    /** A key as an X KeyPress on the window hands it on: to the window's peer, which gives it to
        whatever component it takes for the focused one, whether the window holds the X focus or
        not (X sends keys to the window under the pointer inside the focused one). */
    void press (const juce::KeyPress& key)
    {
        ASSERT_NE (guitest::currentDialogBox(), nullptr);
        window->getPeer()->handleKeyPress (key);
        guitest::pumpFor (20);
    }

    /** What a window does when the desktop takes its X focus away and gives it back: at the
        loss it notes the focused component, and at the gain it gives the focus back to that one,
        even when another has taken it meanwhile. */
    void loseFocus() { window->getPeer()->handleFocusLoss(); }

    /** Gives the button the focus; on a display shared with other test processes, their windows
        may take the X focus meanwhile, and then it is asked again. */
    testing::AssertionResult focusButton()
    {
        return takeFocus ("the panel's button to take the focus", button, [this]
                          { button.grabKeyboardFocus(); });
    }

    /** Opens the knob's value entry with a Shift-click, as the user does, until its text field
        has the focus (clicked again, as focusButton asks again). */
    testing::AssertionResult focusValueEntry()
    {
        const auto shiftClick = [this]
        { clickAt (knob.getBounds().getCentre(), juce::ModifierKeys::shiftModifier); };
        shiftClick();

        if (!knob.hasEditPopup())
            return testing::AssertionFailure() << "a Shift-click opened no value entry";

        return takeFocus ("the knob's value entry to take the focus", knob.getEditPopup().editor, shiftClick);
    }

    /** Gives a component the focus until it has it; one that takes no focus never will, and
        fails at once. */
    static testing::AssertionResult takeFocus (const char* what, juce::Component& component, const std::function<void()>& give)
    {
        if (!component.getWantsKeyboardFocus())
            return testing::AssertionFailure() << "waited for " << what << ", which takes no keyboard focus";

        return guitest::waitUntil (what, [&]
                                   {
                                       give();
                                       return component.hasKeyboardFocus (false); });
    }
    void regainFocus()
    {
        window->getPeer()->handleFocusGain();
        guitest::pumpFor (20);
    }

    /** Whether no component of the window but the box (or its field) would take a key: JUCE
        hands keys to the focused component first. */
    bool isFocusWithBoxOrNowhere (juce::Component& box) const
    {
        auto* focused = juce::Component::getCurrentlyFocusedComponent();
        return focused == nullptr || focused == &box || box.isParentOf (focused) || !window->isParentOf (focused);
    }

    void clickKey (const juce::String& text)
    {
        auto* key = guitest::currentDialogBox()->findButton (text);
        clickAt (window->getLocalArea (key, key->getLocalBounds()).getCentre());
    }

    std::unique_ptr<juce::Component> window = std::make_unique<juce::Component>();
    juce::TextButton button;
    tavrin::TavrinParameterFloat level{juce::ParameterID{"Level", 1}, nullptr, tavrin::signedDecimal, false, 0.5f, {0.0f, 10.0f}};
    tavrin::TavrinKnob knob{"Level"};
    int buttonClicks = 0;
};
} // namespace

TEST (Dialogs, EachBoxAnswersItsKeysOnceInsideItsParentAndIsNeverModal)
{
    struct Case
    {
        const char* what;
        bool hasCancel;
        std::function<void (BoxParent&)> answer;
        int calls;
        /** The panel's button had the focus, the window lost it before the box opened and got it
            back with the box open. */
        bool isFocusRestored = false;
        /** The window gets the focus back once more right before the answer, in the same batch of
            X events as the key, before any message of the loop runs. */
        bool isKeyWithAFocusGain = false;
        /** The focus the window gets back was on the knob's value entry, a text field inside a
            child of the parent, instead of on the button (the entry hides half a second after
            it lost the focus; the key comes well before). */
        bool wasOnValueEntry = false;
    };
    const Case cases[] = {
        {"question, OK key", true, [] (BoxParent& p)
         { p.clickKey ("OK"); },
         1},
        {"question, Return", true, [] (BoxParent& p)
         { p.press (juce::KeyPress (juce::KeyPress::returnKey)); },
         1},
        {"question, Cancel key", true, [] (BoxParent& p)
         { p.clickKey ("Cancel"); },
         0},
        {"question, Escape", true, [] (BoxParent& p)
         { p.press (juce::KeyPress (juce::KeyPress::escapeKey)); },
         0},
        {"message, Return", false, [] (BoxParent& p)
         { p.press (juce::KeyPress (juce::KeyPress::returnKey)); },
         1},
        {"message, Escape", false, [] (BoxParent& p)
         { p.press (juce::KeyPress (juce::KeyPress::escapeKey)); },
         1},
        {"message, OK key", false, [] (BoxParent& p)
         { p.clickKey ("OK"); },
         1},
        {"question, Return, the focus back on the panel's button", true, [] (BoxParent& p)
         { p.press (juce::KeyPress (juce::KeyPress::returnKey)); },
         1, true},
        {"question, Escape, the focus back on the panel's button", true, [] (BoxParent& p)
         { p.press (juce::KeyPress (juce::KeyPress::escapeKey)); },
         0, true},
        {"question, Return right after the focus came back", true, [] (BoxParent& p)
         { p.press (juce::KeyPress (juce::KeyPress::returnKey)); },
         1, true, true},
        {"message, Return right after the focus came back", false, [] (BoxParent& p)
         { p.press (juce::KeyPress (juce::KeyPress::returnKey)); },
         1, true, true},
        {"question, Return right after the focus came back to the knob's value entry", true, [] (BoxParent& p)
         { p.press (juce::KeyPress (juce::KeyPress::returnKey)); },
         1, true, true, true},
        {"question, Escape right after the focus came back to the knob's value entry", true, [] (BoxParent& p)
         { p.press (juce::KeyPress (juce::KeyPress::escapeKey)); },
         0, true, true, true},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        BoxParent parent;
        int calls = 0;

        if (c.isFocusRestored)
        {
            ASSERT_TRUE (c.wasOnValueEntry ? parent.focusValueEntry() : parent.focusButton());
            parent.loseFocus();
        }

        const auto box = c.hasCancel ? tavrin::Dialogs::confirm (parent.window.get(), "Delete Preset", "Are you sure you want to delete Warm?", [&]
                                                                 { ++calls; })
                                     : tavrin::Dialogs::showMessage (parent.window.get(), "Error", "Something went wrong", [&]
                                                                     { ++calls; });
        ASSERT_NE (box.getComponent(), nullptr);
        auto* dialog = guitest::currentDialogBox();
        ASSERT_EQ (dialog, box.getComponent());
        EXPECT_EQ (dialog->getParentComponent(), parent.window.get());
        EXPECT_EQ (dialog->getBounds(), parent.window->getLocalBounds()) << "the dimming covers the parent";
        EXPECT_EQ (dialog->findButton ("Cancel") != nullptr, c.hasCancel);
        EXPECT_EQ (juce::Component::getNumCurrentlyModalComponents(), 0);

        if (c.isFocusRestored)
            parent.regainFocus();

        EXPECT_TRUE (guitest::waitUntil ("no component under the box to take the keys", [&]
                                         { return parent.isFocusWithBoxOrNowhere (*dialog); }));

        if (&c == cases)
            guitest::saveScreenshot (guitest::snapshot (*parent.window), "confirm-dialog");

        // A click beside the plate reaches nothing under it, and the box stays.
        parent.clickAt (parent.button.getBounds().getCentre());
        EXPECT_EQ (parent.buttonClicks, 0);
        EXPECT_EQ (guitest::currentDialogBox(), dialog);

        if (c.isKeyWithAFocusGain)
            parent.window->getPeer()->handleFocusGain();

        c.answer (parent);
        EXPECT_EQ (parent.buttonClicks, 0) << "the key reached nothing under the box";
        EXPECT_EQ (box.getComponent(), nullptr) << "the box has gone";
        EXPECT_EQ (calls, c.calls);
        parent.clickAt (parent.button.getBounds().getCentre());
        EXPECT_EQ (parent.buttonClicks, 1) << "the parent takes clicks again";
        EXPECT_EQ (calls, c.calls) << "once";
        EXPECT_TRUE (parent.focusButton()) << "the parent's controls take the focus again";
        EXPECT_TRUE (parent.focusValueEntry()) << "and the fields inside them";
    }
}

TEST (Dialogs, TheNameBoxTakesTheKeyboardAndHandsOverWhatWasTyped)
{
    struct Case
    {
        const char* what;
        bool isOk;
        /** As in the question's cases: the window got the focus back with the box open. */
        bool isFocusRestored;
        /** And once more right before the answer, in the same batch of X events as the key. */
        bool isKeyWithAFocusGain;
        /** The window loses the focus with the box open, as when the host's window takes the X
            focus: the keys reach the window with no component of it focused. */
        bool isTypedWithoutTheFocus;
    };
    const Case cases[] = {{"Return", true, false, false, false},
                          {"Escape", false, false, false, false},
                          {"Return, the focus back on the panel's button", true, true, false, false},
                          {"Return right after the focus came back", true, true, true, false},
                          {"Return, typed while the window has no focus", true, false, false, true}};

    for (const auto& [what, isOk, isFocusRestored, isKeyWithAFocusGain, isTypedWithoutTheFocus] : cases)
    {
        SCOPED_TRACE (what);
        BoxParent parent;
        juce::StringArray entered;

        if (isFocusRestored)
        {
            ASSERT_TRUE (parent.focusButton());
            parent.loseFocus();
        }

        tavrin::Dialogs::enterText (parent.window.get(), "Save Preset", "Enter a name for the preset:", "Warm", "Save", [&] (const juce::String& text)
                                    { entered.add (text); });
        auto* box = guitest::currentDialogBox();
        ASSERT_NE (box, nullptr);
        ASSERT_NE (box->getTextField(), nullptr);

        if (isFocusRestored)
            parent.regainFocus();

        EXPECT_TRUE (guitest::waitUntil ("no component under the box to take the keys", [&]
                                         { return parent.isFocusWithBoxOrNowhere (*box); }));
        EXPECT_EQ (box->getTextField()->getText(), juce::String ("Warm"));
        EXPECT_NE (box->findButton ("Save"), nullptr);
        EXPECT_EQ (juce::Component::getNumCurrentlyModalComponents(), 0);

        if (isTypedWithoutTheFocus)
        {
            parent.loseFocus();
            ASSERT_EQ (juce::Component::getCurrentlyFocusedComponent(), nullptr);
        }

        // The offered name is selected: typing replaces it.
        for (const auto character : juce::String ("Dark"))
            parent.press (juce::KeyPress (character, {}, character));

        if (isOk && !isFocusRestored)
            guitest::saveScreenshot (guitest::snapshot (*parent.window), "name-box");

        if (isKeyWithAFocusGain)
            parent.window->getPeer()->handleFocusGain();

        parent.press (juce::KeyPress (isOk ? juce::KeyPress::returnKey : juce::KeyPress::escapeKey));
        EXPECT_EQ (parent.buttonClicks, 0) << "the key reached nothing under the box";
        EXPECT_EQ (guitest::currentDialogBox(), nullptr);
        EXPECT_EQ (entered, isOk ? juce::StringArray ("Dark") : juce::StringArray());
        EXPECT_TRUE (parent.focusButton()) << "the parent's controls take the focus again";
    }
}

TEST (Dialogs, UnderTwoBoxesTheParentsControlsTakeNoFocusUntilTheLastBoxGoes)
{
    struct Case
    {
        const char* what;
        /** Opens two boxes over the parent, one after the other or the second from the first's
            answer, and ends one of them; the answers land in the list. */
        std::function<void (BoxParent&, juce::StringArray& answers)> openTwoAndEndOne;
        const char* firstAnswer;
    };
    const Case cases[] = {
        {"the first box ended by its owner while the second stays", [] (BoxParent& p, juce::StringArray& answers)
         {
             const auto first = tavrin::Dialogs::confirm (p.window.get(), "Delete Preset", "Are you sure you want to delete Warm?", [&answers]
                                                          { answers.add ("delete"); });
             tavrin::Dialogs::showMessage (p.window.get(), "Error", "Something went wrong", [&answers]
                                           { answers.add ("error"); });
             tavrin::Dialogs::close (first);
         },
         nullptr},
        {"the second box answered first", [] (BoxParent& p, juce::StringArray& answers)
         {
             tavrin::Dialogs::confirm (p.window.get(), "Delete Preset", "Are you sure you want to delete Warm?", [&answers]
                                       { answers.add ("delete"); });
             tavrin::Dialogs::showMessage (p.window.get(), "Error", "Something went wrong", [&answers]
                                           { answers.add ("error"); });
             p.press (juce::KeyPress (juce::KeyPress::returnKey));
         },
         "error"},
        {"an error box that leads on to the name box", [] (BoxParent& p, juce::StringArray& answers)
         {
             tavrin::Dialogs::showMessage (p.window.get(), "Error", "The save dialog could not start", [&p, &answers]
                                           {
                                               answers.add ("error");
                                               tavrin::Dialogs::enterText (p.window.get(), "Save Preset", "Enter a name for the preset:", "Warm", "Save", [&answers] (const juce::String& name)
                                                                           { answers.add (name); }); });
             p.press (juce::KeyPress (juce::KeyPress::returnKey));
         },
         "error"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        BoxParent parent;
        juce::StringArray answers;
        // The window lost the focus while the button had it, and gets it back with one box left.
        ASSERT_TRUE (parent.focusButton());
        parent.loseFocus();
        c.openTwoAndEndOne (parent, answers);
        EXPECT_EQ (answers, c.firstAnswer != nullptr ? juce::StringArray (c.firstAnswer) : juce::StringArray());
        ASSERT_NE (guitest::currentDialogBox(), nullptr) << "one box is left";
        const auto answered = answers.size();

        parent.window->getPeer()->handleFocusGain();
        parent.press (juce::KeyPress (juce::KeyPress::returnKey));
        EXPECT_EQ (parent.buttonClicks, 0) << "the Return reached nothing under the box left";
        EXPECT_EQ (guitest::currentDialogBox(), nullptr) << "it answered the box left";
        EXPECT_EQ (answers.size(), answered + 1);
        EXPECT_TRUE (parent.focusButton()) << "the parent's controls take the focus again once both have gone";
    }
}

TEST (Dialogs, ABoxGoesWithItsParentAndCallsNothing)
{
    int calls = 0;
    BoxParent parent;
    const auto question = tavrin::Dialogs::confirm (parent.window.get(), "Delete Preset", "Are you sure you want to delete Warm?", [&]
                                                    { ++calls; });
    const auto name = tavrin::Dialogs::enterText (parent.window.get(), "Save Preset", "Name:", "Warm", "Save", [&] (const juce::String&)
                                                  { ++calls; });
    const auto message = tavrin::Dialogs::showMessage (parent.window.get(), "Error", "Something went wrong", [&]
                                                       { ++calls; });
    ASSERT_NE (question.getComponent(), nullptr);
    ASSERT_NE (name.getComponent(), nullptr);
    ASSERT_NE (message.getComponent(), nullptr);
    parent.window->setVisible (false);
    EXPECT_FALSE (question->isShowing()) << "it hides with its parent";
    parent.window.reset();

    EXPECT_EQ (question.getComponent(), nullptr);
    EXPECT_EQ (name.getComponent(), nullptr);
    EXPECT_EQ (message.getComponent(), nullptr);
    guitest::pumpFor (20);
    EXPECT_EQ (calls, 0);

    // Closed by its owner: nothing runs either.
    BoxParent other;
    const auto closed = tavrin::Dialogs::confirm (other.window.get(), "Delete Preset", "Sure?", [&]
                                                  { ++calls; });
    const auto closedMessage = tavrin::Dialogs::showMessage (other.window.get(), "Error", "Something went wrong", [&]
                                                             { ++calls; });
    tavrin::Dialogs::close (closedMessage);
    EXPECT_EQ (closedMessage.getComponent(), nullptr);
    tavrin::Dialogs::close (closed);
    EXPECT_EQ (closed.getComponent(), nullptr);
    tavrin::Dialogs::close (closed);
    EXPECT_EQ (calls, 0);
}
