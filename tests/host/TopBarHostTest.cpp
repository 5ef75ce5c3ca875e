#include "EditorSession.h"
#include "HostFixture.h"
#include "PrivateXDisplay.h"

#include <X11/Xlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace
{
/** Top-bar points of the panel at 100 %. */
constexpr int prevX = 157, prevY = 16;
constexpr int nextX = 157, nextY = 30;
constexpr int browserX = 224, browserY = 22;
constexpr int randomizerX = 360, randomizerY = 22;
/** The browser's name area. */
constexpr int nameX = 168, nameY = 10, nameW = 112, nameH = 25;
/** Pixels a menu or a new preset name changes, at the least. */
constexpr int menuPixels = 500, namePixels = 20;

/** This process's own X display, kept up for all its tests: clicks of tests running beside
    these on a shared display could land in their windows. The display ends with the process. */
bool usePersistentPrivateDisplay (std::string& error)
{
    static Display* keepAlive = nullptr;

    if (!usePrivateXDisplay (error))
        return false;

    if (keepAlive == nullptr)
        keepAlive = XOpenDisplay (nullptr);

    return keepAlive != nullptr || (error = "cannot keep the private X display open", false);
}

void writePreset (const std::filesystem::path& path, float mix, float input)
{
    std::filesystem::create_directories (path.parent_path());
    std::ofstream (path) << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<Quavel_SETTINGS Mix=\"" << mix << "\" Input=\"" << input << "\"/>\n";
}

int changedPixels (const EditorImage& a, const EditorImage& b, int x0, int y0, int w, int h)
{
    int changed = 0;
    for (int y = y0; y < y0 + h; ++y)
        for (int x = x0; x < x0 + w; ++x)
            changed += a.pixel (x, y) != b.pixel (x, y) ? 1 : 0;
    return changed;
}
} // namespace

/** The built plug-in with its editor open in the project's host on a private X display, with
    two presets on disk. */
class TopBarHost : public HostTest
{
protected:
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE (usePersistentPrivateDisplay (error)) << error;
        makePresets (dataFolder.get() / "Zembrot" / "Presets" / "Quavel");

        plugin = loadPlugin();
        ASSERT_NE (plugin, nullptr);
        session = std::make_unique<EditorSession> (*plugin);
        ASSERT_TRUE (session->open()) << session->error();
        ASSERT_TRUE (session->waitUntilDrawn()) << session->error();
        session->clearGestures();
    }

    /** A click on a preset button, and the loop run until the host has the preset's values and
        the browser shows its name. */
    bool loadPresetBy (int x, int y, float mix, float input)
    {
        const auto shown = session->capture();
        return session->click (x, y) &&
               session->waitFor ("the preset's values to reach the host and its name to show", [&]
                                 { return std::abs (plugin->getParameter (HostIndex::mix) - mix) < 1e-4f && std::abs (plugin->getParameter (HostIndex::input) - input) < 1e-4f &&
                                          changedPixels (shown, session->capture(), nameX, nameY, nameW, nameH) > namePixels; });
    }

    void TearDown() override
    {
        session.reset();
        plugin.reset();
    }

    static std::string screenshotPath (const std::string& name)
    {
        const std::filesystem::path folder (QUAVEL_SCREENSHOT_DIR);
        std::filesystem::create_directories (folder);
        return (folder / name).string();
    }

    /** The presets on disk before the plug-in is loaded. */
    virtual void makePresets (const std::filesystem::path& presets)
    {
        writePreset (presets / "Alpha.zbp", 0.2f, 0.3f);
        writePreset (presets / "Beta.zbp", 0.7f, 0.9f);
    }

    struct Step
    {
        const char* what;
        int x, y;
        float mix, input;
    };

    /** Clicks each step's button and checks the preset it loads, by its values; afterEach
        checks more after every step. */
    void checkSteps (const std::vector<Step>& steps, const std::function<void()>& afterEach = {})
    {
        for (const auto& s : steps)
        {
            SCOPED_TRACE (s.what);
            ASSERT_TRUE (loadPresetBy (s.x, s.y, s.mix, s.input)) << session->error();
            EXPECT_NEAR (plugin->getParameter (HostIndex::mix), s.mix, 1e-4);
            EXPECT_NEAR (plugin->getParameter (HostIndex::input), s.input, 1e-4);

            if (afterEach)
                afterEach();
        }
    }

    std::unique_ptr<Vst2Plugin> plugin;
    std::unique_ptr<EditorSession> session;
};

TEST_F (TopBarHost, NextAndPreviousLoadThePresetsWhichTheHostAndThePresetNameShow)
{
    auto shown = session->capture();
    checkSteps ({
                    {"next from the start: the first file", nextX, nextY, 0.2f, 0.3f},
                    {"next", nextX, nextY, 0.7f, 0.9f},
                    {"next wraps to the first", nextX, nextY, 0.2f, 0.3f},
                    {"previous wraps to the last", prevX, prevY, 0.7f, 0.9f},
                    {"previous", prevX, prevY, 0.2f, 0.3f},
                },
                [&]
                {
                    const auto now = session->capture();
                    EXPECT_GT (changedPixels (shown, now, nameX, nameY, nameW, nameH), namePixels) << "the preset's name changes";
                    shown = now;
                });
}

TEST_F (TopBarHost, TheRandomizerSendsKnobValuesWithoutGestures)
{
    ASSERT_TRUE (session->click (randomizerX, randomizerY)) << session->error();
    const auto numAutomated = [this]
    {
        const auto all = session->gestures();
        return std::count_if (all.begin(), all.end(), [] (const EditorGesture& g)
                              { return g.kind == EditorGesture::Kind::automate; });
    };
    ASSERT_TRUE (session->waitFor ("the randomizer's values to reach the host", [&]
                                   { return numAutomated() >= 10; }))
        << session->error();
    const auto gestures = session->gestures();

    std::vector<int> automated, begun;
    for (const auto& g : gestures)
    {
        if (g.kind == EditorGesture::Kind::automate)
            automated.push_back (g.index);
        if (g.kind == EditorGesture::Kind::begin)
            begun.push_back (g.index);
    }

    for (const int knob : {HostIndex::input, HostIndex::output, HostIndex::mix, HostIndex::impedance, HostIndex::firstBand})
    {
        SCOPED_TRACE (knob);
        EXPECT_EQ (std::count (begun.begin(), begun.end(), knob), 0);
        const auto value = plugin->getParameter (knob);
        EXPECT_NEAR (value * 100.0f, std::round (value * 100.0f), 1e-3f) << "on the hundredths grid";
        EXPECT_LE (value, 0.99f + 1e-6f);
    }
    EXPECT_GE (automated.size(), 10u);
    EXPECT_EQ (std::count (automated.begin(), automated.end(), HostIndex::dspBypass), 0);
    EXPECT_EQ (std::count (automated.begin(), automated.end(), HostIndex::noise), 0);
    EXPECT_EQ (std::count (automated.begin(), automated.end(), HostIndex::oversampling), 0);
}

TEST_F (TopBarHost, TheTopBarWithThePresetMenuOpenIsCaptured)
{
    ASSERT_TRUE (loadPresetBy (nextX, nextY, 0.2f, 0.3f)) << session->error();
    const auto closed = session->capture();

    ASSERT_TRUE (session->click (browserX, browserY)) << session->error();
    ASSERT_TRUE (session->waitForChange (closed, menuPixels, "the preset menu to show after a click on the browser")) << session->error();
    const auto open = session->capture();
    const auto path = screenshotPath ("top-bar-preset-menu.png");
    ASSERT_TRUE (session->screenshot (path)) << session->error();
    EXPECT_GT (std::filesystem::file_size (path), 1000u);

    // The menu hangs below the browser, over the panel.
    EXPECT_GT (changedPixels (closed, open, nameX, nameY + nameH + 2, nameW, 60), menuPixels) << "the menu is drawn below the browser";

    ASSERT_TRUE (session->key ("Escape")) << session->error();
    ASSERT_TRUE (session->waitForChange (open, menuPixels, "the preset menu to close after Escape")) << session->error();
    EXPECT_NEAR (plugin->getParameter (HostIndex::mix), 0.2f, 1e-4) << "dismissing the menu loads nothing";
}

/** The same on a presets tree that no name, link or size may break: names that are not UTF-8
    (a preset, a readme, a folder, a preset inside a good folder), a link to "/" and one to a
    large folder outside the tree. Only the three good presets are stepped through. */
class TopBarHostHostileTree : public TopBarHost
{
protected:
    void makePresets (const std::filesystem::path& presets) override
    {
        TopBarHost::makePresets (presets);
        writePreset (presets / "Banks" / "Gamma.zbp", 0.5f, 0.1f);

        // Bytes that JUCE's strings overflow on: a lead byte with nothing after it, C0 before a
        // letter, a lone continuation byte and two overlong forms of "/".
        for (const std::string bad : {"\xe0", "\xc0\x41", "\x80", "\xc0\xaf", "\xe0\x80\xaf"})
        {
            writePreset (presets / ("Voil" + bad + " - my favourite.zbp"), leftOut, leftOut);
            std::ofstream (presets / ("readme" + bad + ".txt")) << "read me\n";
            writePreset (presets / ("Dossier" + bad) / "Inside.zbp", leftOut, leftOut);
            writePreset (presets / "Banks" / ("Take" + bad + ".zbp"), leftOut, leftOut);
        }

        const auto outside = dataFolder.get() / "outside";

        for (int bank = 0; bank < 30; ++bank)
            for (int preset = 0; preset < 10; ++preset)
                writePreset (outside / ("bank " + std::to_string (bank)) / ("p" + std::to_string (preset) + ".zbp"), leftOut, leftOut);

        std::filesystem::create_directory_symlink (outside, presets / "elsewhere");
        std::filesystem::create_directory_symlink ("/", presets / "everything");
    }

    /** The values of every preset that must not be listed. */
    static constexpr float leftOut = 0.95f;
};

TEST_F (TopBarHostHostileTree, TheEditorOpensAndStepsThroughTheGoodPresetsOnly)
{
    // Sub-folders first: Banks/Gamma, then Alpha and Beta.
    checkSteps ({
        {"next from the start: the first file", nextX, nextY, 0.5f, 0.1f},
        {"next", nextX, nextY, 0.2f, 0.3f},
        {"next", nextX, nextY, 0.7f, 0.9f},
        {"next wraps to the first", nextX, nextY, 0.5f, 0.1f},
        {"previous wraps to the last", prevX, prevY, 0.7f, 0.9f},
        {"previous", prevX, prevY, 0.2f, 0.3f},
    });

    ASSERT_TRUE (session->click (browserX, browserY)) << session->error();
    ASSERT_TRUE (session->pumpFor (400)) << session->error();
    ASSERT_TRUE (session->screenshot (screenshotPath ("top-bar-hostile-tree-menu.png"))) << session->error();
    ASSERT_TRUE (session->key ("Escape")) << session->error();
    ASSERT_TRUE (session->pumpFor (300)) << session->error();
    EXPECT_NEAR (plugin->getParameter (HostIndex::mix), 0.2f, 1e-4);
}
