/*
 * Tests how the editor sizes its window and keeps its scale. The editor's size follows the
 * processor's window scale, while the inner window stays at 480 x 595 under a scaling transform.
 * Resizes are clamped between half and double size at a fixed aspect, and each burst of resizes is
 * written once to the per-product settings, after a delay or on close. Other tests cover the
 * corner double-click reset, repeated opening and closing with OpenGL drawing, and that an open
 * menu is deleted with the editor.
 */
#include "EditorFixture.h"
#include "GuiTestSupport.h"

#include "SettingsStore.h"
#include "StateKeys.h"

#include <functional>

namespace
{
/** The scale stored in the per-product settings file, or -1 when none is stored. */
double storedScale()
{
    // A freshly loaded store reads what reached the settings file, not the values the editor holds
    // in memory.
    SettingsStore store (SettingsKeys::productName, SettingsKeys::makerName);
    store.loadProductSettings (false);
    return store.getProductDouble (SettingsKeys::windowSize, -1.0);
}
} // namespace

using QuavelEditorScale = EditorFixture;

TEST_F (QuavelEditorScale, OpensAtTheStoredScaleWithTheTableSize)
{
    struct Case
    {
        double scale;
        int width, height;
    };
    // 480 and 595 times the scale, each truncated toward zero.
    const Case cases[] = {{0.5, 240, 297}, {0.75, 360, 446}, {1.0, 480, 595}, {1.25, 600, 743}, {1.5, 720, 892}, {2.0, 960, 1190}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.scale);
        // The scale is set before opening, so the editor takes its first size from it.
        processor->windowScale = c.scale;
        openEditor (false);
        EXPECT_EQ (editor->getWidth(), c.width);
        EXPECT_EQ (editor->getHeight(), c.height);
        EXPECT_EQ (window().getBounds(), juce::Rectangle<int> (0, 0, 480, 595));
        // Both axes use width / 480. At 1.25 that is 600 / 480 = 1.25, even though the height
        // ratio 743 / 595 is about 1.2487.
        EXPECT_NEAR (window().getTransform().mat00, (float) c.width / 480.0f, 1.0e-6f);
        EXPECT_NEAR (window().getTransform().mat11, (float) c.width / 480.0f, 1.0e-6f);
        // Closed at the end of each case, so the next case opens a new editor at its own scale.
        closeEditor();
    }
}

TEST_F (QuavelEditorScale, ClampsTheScaleAndKeepsTheLimitsAndAspect)
{
    // 960 / 480 = 2 and 600 / 480 = 1.25. Widths of 2000 and 100 fall outside the range and are
    // clamped to 2 and 0.5.
    EXPECT_DOUBLE_EQ (QuavelEditor::scaleForWidth (960), 2.0);
    EXPECT_DOUBLE_EQ (QuavelEditor::scaleForWidth (2000), 2.0);
    EXPECT_DOUBLE_EQ (QuavelEditor::scaleForWidth (100), 0.5);
    EXPECT_DOUBLE_EQ (QuavelEditor::scaleForWidth (600), 1.25);

    openEditor (false);
    editor->setSize (960, 1190);
    EXPECT_DOUBLE_EQ (processor->windowScale, 2.0);

    auto* constrainer = editor->getConstrainer();
    ASSERT_NE (constrainer, nullptr);
    // The limits are 0.5 and 2 times 480 x 595. Half of 595 is 297.5, truncated to 297.
    EXPECT_EQ (constrainer->getMinimumWidth(), 240);
    EXPECT_EQ (constrainer->getMinimumHeight(), 297);
    EXPECT_EQ (constrainer->getMaximumWidth(), 960);
    EXPECT_EQ (constrainer->getMaximumHeight(), 1190);
    EXPECT_DOUBLE_EQ (constrainer->getFixedAspectRatio(), 480.0 / 595.0);

    // A host asking for more than the limits gets the largest size.
    editor->setBoundsConstrained ({0, 0, 3000, 3000});
    EXPECT_EQ (editor->getWidth(), 960);
    EXPECT_DOUBLE_EQ (processor->windowScale, 2.0);
}

TEST_F (QuavelEditorScale, SavesOnceForABurstOfResizesWithTheScaleAtThatMoment)
{
    openEditor (false);
    // Opening itself schedules a save, which must finish first so the burst below starts from an
    // idle state.
    EXPECT_TRUE (guitest::waitUntil ("the save that every opening schedules", [this]
                                     { return !editor->isSavePending(); }));
    EXPECT_DOUBLE_EQ (storedScale(), 1.0);
    EXPECT_FALSE (editor->isSavePending());

    editor->setSize (600, 743);
    pumpMessages (700); // waits out part of the save's delay: the next resize joins the same burst
    editor->setSize (720, 892);
    pumpMessages (500); // 1.2 s after the burst began, within the delay: nothing may be saved yet
    EXPECT_DOUBLE_EQ (storedScale(), 1.0) << "saved before 1.5 s had passed";
    EXPECT_TRUE (editor->isSavePending());

    EXPECT_TRUE (guitest::waitUntil ("the burst's save", [this]
                                     { return !editor->isSavePending(); }));
    // 1.5 is 720 / 480, the scale after the last resize of the burst, not the 1.25 of the first
    // one.
    EXPECT_DOUBLE_EQ (storedScale(), 1.5);
    EXPECT_FALSE (editor->isSavePending()) << "the burst saves once";
}

TEST_F (QuavelEditorScale, ClosingWritesAPendingSave)
{
    processor->brightness = 0.25f;
    openEditor (false);
    editor->setSize (360, 446);
    // The editor closes while the save is still pending, so the close itself must write the
    // settings.
    closeEditor();

    EXPECT_DOUBLE_EQ (storedScale(), 0.75);
    SettingsStore store (SettingsKeys::productName, SettingsKeys::makerName);
    store.loadProductSettings (false);
    EXPECT_DOUBLE_EQ (store.getProductDouble (SettingsKeys::brightness, -1.0), 0.25);
    // Contrast reads 0.0, not the -1 fallback, so the close writes a contrast value along with
    // brightness and scale.
    EXPECT_DOUBLE_EQ (store.getProductDouble (SettingsKeys::contrast, -1.0), 0.0);
}

TEST_F (QuavelEditorScale, ADoubleClickOnTheCornerResetsToFullSize)
{
    // At scale 1.5 the editor opens 720 wide, which gives the reset something visible to undo.
    processor->windowScale = 1.5;
    openEditor();
    EXPECT_TRUE (guitest::waitUntil ("the save that every opening schedules", [this]
                                     { return !editor->isSavePending(); }));
    ASSERT_NE (editor->resizableCorner, nullptr);
    const auto corner = editor->resizableCorner->getBounds().getCentre();
    // clickAt takes the window's coordinates, so the corner's centre is converted from the
    // editor's space.
    const auto inWindow = window().getLocalPoint (editor.get(), corner);

    clickAt (inWindow, 1);
    EXPECT_EQ (editor->getWidth(), 720) << "a single click does nothing special";

    pumpMessages (500); // waits out the double-click time: the single click is no part of the next
    // The second argument is the click count. Here it is 2, a double click on the same corner.
    clickAt (window().getLocalPoint (editor.get(), editor->resizableCorner->getBounds().getCentre()), 2);
    EXPECT_EQ (editor->getWidth(), 480);
    EXPECT_EQ (editor->getHeight(), 595);
    EXPECT_DOUBLE_EQ (processor->windowScale, 1.0);

    // The reset's save is polled until the file holds 1.0, and after that no save may still be
    // pending.
    EXPECT_TRUE (guitest::waitUntil ("the reset size on disk", [this]
                                     { return storedScale() == 1.0; }));
    EXPECT_DOUBLE_EQ (storedScale(), 1.0);
    EXPECT_FALSE (editor->isSavePending());
}

TEST_F (QuavelEditorScale, ADoubleClickOnThePanelChangesNothing)
{
    processor->windowScale = 1.25;
    openEditor();
    // (240, 300) lies inside the panel, away from the corner, so a double click there must leave
    // size and scale alone.
    clickAt ({240, 300}, 2);
    EXPECT_EQ (editor->getWidth(), 600);
    EXPECT_DOUBLE_EQ (processor->windowScale, 1.25);
}

TEST_F (QuavelEditorScale, WithDrawingThroughOpenGlTheEditorOpensDrawsAndClosesCleanly)
{
    SettingsStore store (SettingsKeys::productName, SettingsKeys::makerName);
    // The global setting is written before the editor opens, so every round opens with OpenGL
    // drawing turned on.
    store.setGlobalBool (SettingsKeys::accelerateGui, true, true);

    for (int round = 0; round < 3; ++round)
    {
        SCOPED_TRACE (round);
        openEditor();
        // The context must already be attached when openEditor returns.
        EXPECT_TRUE (window().openGLContext.isAttached());
        pumpMessages (200); // lets the context's own thread draw for a while: the close meets it busy
        // The context lets go of the panel before any widget goes.
        closeEditor();
        // Any messages the close posted are processed here, so a late message that touches a
        // deleted part fails the round.
        EXPECT_TRUE (guitest::waitForPostedMessages());
    }
}

TEST_F (QuavelEditorScale, AMenuOpenWhenTheEditorClosesGoesWithItBeforeTheCloseReturns)
{
    // A host may restart its own message thread right after the close: nothing of the editor may
    // be left for a later message to delete.
    struct Case
    {
        const char* what;
        // Each case opens its own modal menu on the open window.
        std::function<void (QuavelPluginWindow&)> open;
    };

    const Case cases[] = {
        {"a knob's menu", [] (QuavelPluginWindow& w)
         { w.knobs.getFirst()->showContextMenu(); }},
        {"the options menu", [] (QuavelPluginWindow& w)
         { w.showOptionsMenu(); }},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        openEditor();
        c.open (window());
        ASSERT_TRUE (guitest::waitForModalComponent());
        // A SafePointer becomes null when its component is deleted, which lets the check after the
        // close tell whether the menu still exists.
        const juce::Component::SafePointer<juce::Component> menu (juce::Component::getCurrentlyModalComponent());
        ASSERT_NE (menu.getComponent(), nullptr);

        closeEditor();
        EXPECT_EQ (menu.getComponent(), nullptr) << "deleted by the close itself";
        // No modal component may remain registered after the close.
        EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
        EXPECT_TRUE (guitest::waitForPostedMessages());
    }
}
