#include "AboutWindow.h"
#include "PanelTestSupport.h"

namespace
{
// In the 480 x 595 window the panel lies at (120, 119).
constexpr int panelX = 120, panelY = 119;
// x 120 is the panel's centre and y 35 lies inside the logo band, which runs from 11 to 59 below
// the panel top.
const juce::Point<int> onLogo{panelX + 120, panelY + 35};
// y 250 is inside the panel but below the logo band, among labels that pass clicks on to the box.
const juce::Point<int> onPanel{panelX + 120, panelY + 250};
// x 40 is left of the panel, which starts at 120.
const juce::Point<int> besidePanel{40, 300};

// `window` is declared before `about`, so it already exists when the initializer calls `addPanel`.
// Swapping the two members would use the window before it is built.
struct AboutBox : testing::Test
{
    // `addPanel` returns a reference to the panel it now holds, so the panel lives exactly as long
    // as the window.
    AboutBox()
        : about (window.addPanel (std::make_unique<AboutWindow>()))
    {
    }

    // Because this helper returns void, the ASSERT inside ends only the helper on failure; the
    // calling test goes on and records the failure.
    void showAndWait (int clicksToHide = 1)
    {
        about.show (clicksToHide);
        ASSERT_TRUE (paneltest::waitUntilShown (about, [this]
                                                { return about.isFading(); }));
    }

    void clickLogo (int times)
    {
        for (int i = 0; i < times; ++i)
            window.click (onLogo);
    }

    /** The bubble has faded in and is fully there. */
    bool bubbleShown()
    {
        // Pumps the message loop until the fade-in has reached full alpha, or reports false.
        auto& bubble = about.getBubble();
        return guitest::pumpUntil ([&]
                                   { return bubble.isVisible() && bubble.getAlpha() >= 1.0f; });
    }

    bool fadesOut()
    {
        return paneltest::fadesOut (about, [this]
                                    { return about.isFading(); });
    }

    juce::String bubbleText() const { return about.getBubble().text; }

    paneltest::PluginWindowStandIn window;
    AboutWindow& about;
};
} // namespace

TEST_F (AboutBox, LaysOutItsTextsInTheCentredPanel)
{
    about.show (1);
    // Centred in 480 × 595: x is (480 − 240) / 2 = 120, and y is (595 − 360) / 2 = 117.5, drawn at
    // 119.
    EXPECT_EQ (about.getPanelBounds(), juce::Rectangle<int> (panelX, panelY, 240, 360));

    struct Case
    {
        const juce::Label* label;
        int y, height;
        float fontHeight;
        bool bold;
    };
    const Case cases[] = {
        {&about.getNameLabel(), 73, 20, 16.0f, true},
        {&about.getVersionLabel(), 93, 20, 12.0f, false},
        {&about.getCreditLabel (0), 125, 22, 14.0f, true},
        {&about.getCreditLabel (1), 141, 22, 14.0f, false},
        {&about.getCreditLabel (2), 170, 22, 14.0f, true},
        {&about.getCreditLabel (3), 186, 22, 14.0f, false},
        {&about.getCreditLabel (4), 215, 22, 14.0f, true},
        {&about.getCreditLabel (5), 231, 22, 14.0f, false},
        {&about.getCreditLabel (6), 260, 22, 14.0f, true},
        {&about.getCreditLabel (7), 276, 22, 14.0f, false},
        {&about.getNoticeLabel(), 313, 42, 14.0f, false},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.y);
        EXPECT_EQ (c.label->getBounds(), juce::Rectangle<int> (panelX, panelY + c.y, 240, c.height));
        EXPECT_EQ (c.label->getJustificationType(), juce::Justification::centred);
        bool self = true, children = true;
        // The call fills both flags; both must be false so that clicks on a label reach the box.
        c.label->getInterceptsMouseClicks (self, children);
        EXPECT_FALSE (self || children) << "clicks go to the box";
        EXPECT_FLOAT_EQ (c.label->getFont().getHeight(), c.fontHeight);
        EXPECT_EQ (c.label->getFont().isBold(), c.bold);
        EXPECT_FALSE (c.label->getText().isEmpty());
    }
    EXPECT_EQ (about.getNameLabel().getText(), "Quavel");
    const auto version = about.getVersionLabel().getText();
    // "Version 1.0.0 (build " is 21 characters, so a total length of 25 leaves exactly 3
    // characters for the build before ")".
    EXPECT_TRUE (version.startsWith ("Version 1.0.0 (build ") && version.endsWith (")") && version.length() == 25) << version;
    // Carriage returns are dropped first, so a newline after the first character means two lines
    // whether the text uses CRLF or LF.
    EXPECT_EQ (about.getNoticeLabel().getText().removeCharacters ("\r").indexOfChar ('\n') > 0, true) << "two lines";

    ASSERT_NE (about.getLogo(), nullptr);
    const auto logo = about.getLogo()->getBoundsInParent();
    // The logo must sit inside the band from 11 to 59 and be horizontally centred to within 1
    // unit.
    EXPECT_TRUE (juce::Rectangle<int> (panelX, panelY + 11, 240, 48).contains (logo));
    EXPECT_NEAR (logo.getCentreX(), panelX + 120, 1);
    EXPECT_GE (logo.getHeight(), 47);

    EXPECT_EQ (about.getBubble().getBounds(), juce::Rectangle<int> (panelX + 15, panelY + 77, 210, 40));
    EXPECT_FALSE (about.getBubble().isVisible());
    EXPECT_EQ (bubbleText(), "You are uncommonly curious!");

    // Laid out again in another size, it stays centred, 2 units low.
    about.setSize (600, 700);
    // (600 − 240) / 2 = 180, and (700 − 360) / 2 + 2 = 172.
    EXPECT_EQ (about.getPanelBounds(), juce::Rectangle<int> (180, 172, 240, 360));
    EXPECT_EQ (about.getNameLabel().getBounds(), juce::Rectangle<int> (180, 245, 240, 20));
    // Restores the fixture's size so the later paint checks use the coordinates above.
    about.setSize (paneltest::windowWidth, paneltest::windowHeight);

    // Painted: nothing dims the window; the rounded light panel with its logo in the label ink.
    about.setAlpha (1.0f);
    // Alpha is set to 1 first so that the snapshot is not caught part-way through a fade.
    const auto image = guitest::snapshot (about);
    EXPECT_EQ (image.getPixelAt (besidePanel.x, besidePanel.y).getAlpha(), 0);
    EXPECT_TRUE (guitest::colourNear (guitest::argbAt (image, panelX + 4, panelY + 180), 0xF2D2D2D2u));
    // The panel's own top-left corner pixel is transparent, which shows the corners are rounded.
    EXPECT_EQ (image.getPixelAt (panelX, panelY).getAlpha(), 0) << "rounded corner";
    int inked = 0;
    // Counts dark pixels down the logo's centre column; more than 5 means the logo was drawn in
    // the dark label ink.
    for (int y = logo.getY(); y < logo.getBottom(); ++y)
        inked += image.getPixelAt (logo.getCentreX(), y).getBrightness() < 0.2f ? 1 : 0;
    EXPECT_GT (inked, 5) << "the logo in dark ink";
}

TEST_F (AboutBox, CountsLogoClicksAndChangesTheBubbleAtTheFixedCounts)
{
    showAndWait();
    struct Step
    {
        int clicks;
        bool visible;
        const char* text;
    };
    // Nothing shows at 3 clicks; the bubble appears at 4. Its text changes at 6, 8, 10, 38 and 42,
    // holds between those counts and stays at "42" beyond.
    const Step steps[] = {
        {3, false, "You are uncommonly curious!"},
        {4, true, "You are uncommonly curious!"},
        {5, true, "You are uncommonly curious!"},
        {6, true, "Look behind you,\na Three-Headed Monkey!"},
        {7, true, "Look behind you,\na Three-Headed Monkey!"},
        {8, true, "Banana Hammock."},
        {10, true, "What happens if you\nclick it 42 times?"},
        {37, true, "What happens if you\nclick it 42 times?"},
        {38, true, "The answer is..."},
        {42, true, "42"},
        {50, true, "42"},
    };

    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.clicks);
        // Only the difference is clicked, so the count carries over from one step to the next.
        clickLogo (step.clicks - about.getEggClicks());
        EXPECT_EQ (about.getEggClicks(), step.clicks);
        if (step.visible)
            EXPECT_TRUE (bubbleShown());
        else
            EXPECT_FALSE (about.getBubble().isVisible());
        EXPECT_EQ (bubbleText(), step.text);
        EXPECT_TRUE (about.isVisible()) << "logo clicks never hide the box";
    }

    // Full alpha so that the screenshot shows the bubble without any fade.
    about.getBubble().setAlpha (1.0f);
    guitest::saveScreenshot (guitest::snapshot (about), "about-box-bubble");
}

TEST_F (AboutBox, TheLogoBandEndsExactlyAtItsEdges)
{
    struct Case
    {
        int x, y;
        bool inBand;
    };
    // The band includes both its edges: x from 120 to 360 and y from 11 to 59 below the panel top.
    // One unit beyond any edge falls outside.
    const Case cases[] = {
        {panelX, panelY + 11, true},
        {panelX + 240, panelY + 59, true},
        {panelX + 120, panelY + 10, false},
        {panelX + 120, panelY + 60, false},
        {panelX - 1, panelY + 30, false},
        {panelX + 241, panelY + 30, false},
    };

    // 1000 clicks to hide, so the clicks outside the band here do not hide the panel before the
    // later cases run.
    showAndWait (1000);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.x) + ", " + juce::String (c.y));
        const int before = about.getEggClicks();
        window.click ({c.x, c.y});
        EXPECT_EQ (about.getEggClicks() - before, c.inBand ? 1 : 0);
    }
}

TEST_F (AboutBox, HidesOnTheFirstClickOutsideTheLogoBandOnOrBesideThePanel)
{
    // Inside the panel, beside it, and inside the panel but above the band (5 < 11).
    for (const auto where : {onPanel, besidePanel, juce::Point<int> (panelX + 120, panelY + 5)})
    {
        SCOPED_TRACE (where.toString());
        showAndWait();
        // Logo clicks come first, showing that they never count toward hiding.
        clickLogo (2);
        EXPECT_TRUE (about.isVisible());
        window.click (where);
        EXPECT_TRUE (fadesOut());
    }

    // Shown for two clicks, the first outside click leaves it.
    showAndWait (2);
    // Shown for two clicks, the first click outside the band leaves the panel up and the second
    // fades it out.
    window.click (onPanel);
    EXPECT_TRUE (about.isVisible());
    window.click (besidePanel);
    EXPECT_TRUE (fadesOut());
}

TEST_F (AboutBox, ClickingTheBubbleFadesItForGoodUntilShownAgain)
{
    // Counts change messages from the bubble, which JUCE delivers asynchronously.
    struct Counter : juce::ChangeListener
    {
        int changes = 0;
        void changeListenerCallback (juce::ChangeBroadcaster*) override { ++changes; }
    } counter;
    about.getBubble().addChangeListener (&counter);

    showAndWait();
    clickLogo (6);
    ASSERT_TRUE (bubbleShown());
    // Pumping gives the asynchronous change messages time to arrive before the count is read.
    guitest::pumpFor (30);
    const int changesBefore = counter.changes;
    EXPECT_GE (changesBefore, 1) << "fading in tells the listeners";

    // A click in the bubble's centre hides it at once, and the listener hears of it after the next
    // pump.
    window.click (about.getBubble().getBounds().getCentre());
    EXPECT_FALSE (about.getBubble().isVisible());
    EXPECT_TRUE (about.isVisible()) << "a bubble click does not count towards hiding";
    guitest::pumpFor (30);
    EXPECT_GT (counter.changes, changesBefore);

    // Three more clicks take the count from 6 to 9, well past 4, yet the dismissed bubble stays
    // away.
    clickLogo (3);
    // 350 ms is enough for a fade-in to have run had one started.
    guitest::pumpFor (350);
    EXPECT_FALSE (about.getBubble().isVisible()) << "only the fourth click brings it";

    // Showing again resets the counts and the text; a visible bubble goes.
    about.show (1);
    // After the reset, four clicks bring the bubble back.
    clickLogo (4);
    ASSERT_TRUE (bubbleShown());
    // Two more clicks reach 6, where the text changes, so the reset below has something to undo.
    clickLogo (2);
    EXPECT_NE (bubbleText(), "You are uncommonly curious!");
    about.show (1);
    EXPECT_EQ (about.getEggClicks(), 0);
    EXPECT_EQ (bubbleText(), "You are uncommonly curious!");
    EXPECT_FALSE (about.getBubble().isVisible());
    // `counter` is a local and dies before the fixture's bubble, so it is removed from the
    // listeners first.
    about.getBubble().removeChangeListener (&counter);
}

TEST_F (AboutBox, Screenshot)
{
    showAndWait();
    // Takes the whole window at a scale of 2 for the screenshot.
    const auto image = window.createComponentSnapshot (window.getLocalBounds(), true, 2.0f);
    EXPECT_TRUE (guitest::saveScreenshot (image, "about-box"));
}
