#include "EditorSession.h"
#include "HostFixture.h"
#include "PanelActions.h"
#include "PrivateWindowManager.h"
#include "PrivateXDisplay.h"
#include "../support/ScopedEnvironment.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

namespace
{
/** The top bar's save button, at 100 %. */
constexpr int saveX = 293, saveY = 22;
/** Pixels a box changes over the panel, at the least. */
constexpr int boxPixels = 500;
/** The logo at the top left, which nothing but a box's dimming changes (the knobs may still be
    moving to a preset's values). */
constexpr int logoWidth = 130, logoHeight = 40;

namespace fs = std::filesystem;

bool isUndimmed (const EditorImage& now, const EditorImage& panel)
{
    for (int y = 0; y < logoHeight; ++y)
        for (int x = 0; x < logoWidth; ++x)
            if (now.pixel (x, y) != panel.pixel (x, y))
                return false;

    return !now.isEmpty();
}

/** What the user does with a box, and what must come of it. */
struct BoxCase
{
    const char* name;
    /** Opens the box with a click, as the user does. */
    bool (*open) (EditorSession&);
    /** The keys the user types over the open box. */
    bool (*answer) (EditorSession&);
    /** Waits until the outcome is there, through the folder and the panel. */
    std::function<bool (EditorSession&, Vst2Plugin&, const fs::path& presets, const fs::path& trash, const EditorImage& panel)> check;
};

bool clickDelete (EditorSession& s)
{
    return s.click (PanelActions::deletePresetX, PanelActions::deletePresetY);
}

bool clickSave (EditorSession& s)
{
    return s.click (saveX, saveY);
}

bool isSavedUnderTheTypedName (EditorSession& s, Vst2Plugin&, const fs::path& presets, const fs::path&, const EditorImage&)
{
    return s.waitFor ("the typed name to be saved", [&]
                      { return fs::exists (presets / "Kept.zbp"); });
}

const BoxCase boxCases[] = {
    {"delete, then Return", clickDelete, [] (EditorSession& s)
     { return s.key ("Return"); },
     [] (EditorSession& s, Vst2Plugin&, const fs::path& presets, const fs::path& trash, const EditorImage&)
     {
         return s.waitFor ("the preset to be moved to the trash", [&]
                           { return fs::exists (trash / "files" / "Alpha.zbp") && !fs::exists (presets / "Alpha.zbp"); });
     }},
    {"delete, then Escape", clickDelete, [] (EditorSession& s)
     { return s.key ("Escape"); },
     [] (EditorSession& s, Vst2Plugin& plugin, const fs::path& presets, const fs::path&, const EditorImage& panel)
     {
         if (!s.waitFor ("the question to leave the panel", [&]
                         { return isUndimmed (s.capture(), panel); }))
             return false;

         // The panel takes clicks again: a drag on the Input knob moves it.
         const auto input = plugin.getParameter (HostIndex::input);
         return s.drag (PanelActions::inputKnobX, PanelActions::inputKnobY, PanelActions::inputKnobX, PanelActions::inputKnobY - 60) &&
                s.waitFor ("the Input knob to move", [&]
                           { return std::abs (plugin.getParameter (HostIndex::input) - input) > 0.01f; }) &&
                fs::exists (presets / "Alpha.zbp");
     }},
    {"save, a name typed, then Return", clickSave, [] (EditorSession& s)
     { return s.typeText ("Kept") && s.key ("Return"); },
     isSavedUnderTheTypedName},
    // The editor's window has no X focus of its own while the name is typed: its keys reach the
    // box only through the window, and Return would save under the offered name without them.
    {"save, the host's window given the focus, a name typed, then Return", clickSave, [] (EditorSession& s)
     { return s.focusHostWindow() && s.typeText ("Kept") && s.key ("Return"); },
     isSavedUnderTheTypedName},
};
} // namespace

/** The built plug-in in the project's host on a private display, a preset on disk and no desktop
    save dialog on PATH, so that save asks for the name over the panel. The user clicks and types
    through XTest, so that X sends the keys where a real keyboard's go. */
class EditorBoxKeys : public HostTest
{
protected:
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE (usePrivateXDisplay (error)) << error;
        presets = dataFolder.get() / "Zembrot" / "Presets" / "Quavel";
        trash = dataFolder.get() / "Trash";
        fs::create_directories (presets);
        std::ofstream (presets / "Alpha.zbp") << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<Quavel_SETTINGS Mix=\"0.5\"/>\n";
        fs::create_directories (dataFolder.get() / "bin");
    }

    void TearDown() override
    {
        session.reset();
        plugin.reset();
    }

    /** For each case, a new instance with its editor open and drawn, a click on the panel (next,
        which loads the preset), then whatever the desktop does with the focus, then the box
        opened with a click, the keys typed and the outcome checked. */
    void checkEveryBox (const std::function<bool (EditorSession&)>& desktopTakesFocus)
    {
        const ScopedEnvironment path ("PATH", (dataFolder.get() / "bin").c_str());

        for (const auto& box : boxCases)
        {
            SCOPED_TRACE (box.name);
            fs::remove_all (trash);
            fs::remove (presets / "Kept.zbp");
            std::ofstream (presets / "Alpha.zbp") << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<Quavel_SETTINGS Mix=\"0.5\"/>\n";

            session.reset();
            plugin = loadPlugin();
            ASSERT_NE (plugin, nullptr);
            session = std::make_unique<EditorSession> (*plugin);
            ASSERT_TRUE (session->open()) << session->error();
            ASSERT_TRUE (session->waitUntilDrawn()) << session->error();
            ASSERT_TRUE (PanelActions::loadNextPreset (*session)) << session->error();
            ASSERT_TRUE (desktopTakesFocus (*session)) << session->error();

            const auto panel = session->capture();
            ASSERT_TRUE (box.open (*session)) << session->error();
            ASSERT_TRUE (session->waitForChange (panel, boxPixels, "the box to show")) << session->error();
            ASSERT_TRUE (box.answer (*session)) << session->error();
            EXPECT_TRUE (box.check (*session, *plugin, presets, trash, panel)) << session->error();
        }
    }

    fs::path presets, trash;
    std::unique_ptr<Vst2Plugin> plugin;
    std::unique_ptr<EditorSession> session;
};

TEST_F (EditorBoxKeys, UnderAWindowManagerThatFocusesTheHostsWindowAtEveryClickKeysAnswerTheBoxes)
{
    PrivateWindowManager manager;
    std::string error;
    ASSERT_TRUE (manager.start (error)) << error;

    // The manager gives the host's window the focus at the click on the panel, and again at the
    // click that opens the box.
    checkEveryBox ([] (EditorSession&)
                   { return true; });
}

TEST_F (EditorBoxKeys, AfterTheHostsOwnWindowTookTheFocusAndAClickWentBackToTheEditorKeysAnswerTheBoxes)
{
    checkEveryBox ([] (EditorSession& s)
                   { return s.focusHostWindow(); });
}
