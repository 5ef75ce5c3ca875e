#include "EditorSession.h"
#include "HostFixture.h"
#include "PrivateXDisplay.h"

#include <filesystem>

namespace
{
/** The built plug-in, loaded on a private X display, ready for an editor session. */
class PluginEditorWindow : public HostTest
{
protected:
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE (usePrivateXDisplay (error)) << error;
        plugin = loadPlugin();
        ASSERT_NE (plugin, nullptr);

        if (!plugin->hasEditor())
            GTEST_SKIP() << "the plug-in reports no editor (effFlagsHasEditor clear)";
    }

    /** Where screenshots go: the build folder, so they can be looked at after the run. */
    static std::string screenshotPath (const std::string& name)
    {
        const std::filesystem::path folder (QUAVEL_SCREENSHOT_DIR);
        std::filesystem::create_directories (folder);
        return (folder / name).string();
    }

    std::unique_ptr<Vst2Plugin> plugin;
};
} // namespace

TEST_F (PluginEditorWindow, OpensAtTheSizeItReportsDrawsItsWindowAndClosesCleanly)
{
    EditorSession session (*plugin);
    ASSERT_TRUE (session.open()) << session.error();

    int width = 0, height = 0;
    ASSERT_TRUE (session.windowSize (width, height)) << session.error();
    EXPECT_GT (session.editorWidth(), 0);
    EXPECT_GT (session.editorHeight(), 0);
    EXPECT_EQ (width, session.editorWidth());
    EXPECT_EQ (height, session.editorHeight());

    // The host's own magenta background shows only where the editor has not drawn (yet).
    int numBackground = -1;
    session.pumpUntil (
        [&session, &numBackground]
        {
            const auto image = session.capture();
            numBackground = image.isEmpty() ? -1 : image.countPixelsOf (EditorSession::windowBackground);
            return numBackground == 0 || session.hasFailed();
        });
    ASSERT_FALSE (session.hasFailed()) << session.error();
    EXPECT_EQ (numBackground, 0) << "the editor left parts of its window undrawn";

    const auto path = screenshotPath ("editor-open.png");
    ASSERT_TRUE (session.screenshot (path)) << session.error();
    EXPECT_GT (std::filesystem::file_size (path), 1000u);

    session.close();
    EXPECT_FALSE (session.isOpen());
    EXPECT_FALSE (session.hasFailed()) << session.error();
    EXPECT_TRUE (session.pumpFor (100)) << session.error();
}
