#include "../support/ScopedPasswd.h"
#include "EditorSession.h"
#include "HostFixture.h"
#include "PrivateXDisplay.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>

namespace
{
namespace fs = std::filesystem;

/** Set in the child that one case runs in; the test body then runs that child's session. */
constexpr const char* childVariable = "QUAVEL_HOSTILE_HOME_CHILD";

/** In the child: the editor opened as a host does, drawn, and audio through it. Returns the
    child's exit code: 0 when everything worked, else a line on stderr says what did not. */
int runChildSession()
{
    std::string error;

    if (!usePrivateXDisplay (error))
        return std::fprintf (stderr, "no X display: %s\n", error.c_str()), 2;

    auto plugin = Vst2Plugin::load (QUAVEL_PLUGIN_PATH, error);

    if (plugin == nullptr)
        return std::fprintf (stderr, "cannot load the plug-in: %s\n", error.c_str()), 2;

    plugin->open();
    plugin->setSpeakerArrangement (2, 2);
    plugin->setSampleRate (48000.0);
    plugin->setBlockSize (256);
    plugin->resume();

    {
        // effEditGetRect and effEditOpen: the first editor makes JUCE scan the font folders,
        // "~/.local/share/fonts" among them.
        EditorSession session (*plugin);

        if (!session.open() || session.editorWidth() <= 0 || session.editorHeight() <= 0)
            return std::fprintf (stderr, "the editor did not open: %s\n", session.error().c_str()), 3;

        if (!session.waitUntilDrawn())
            return std::fprintf (stderr, "the editor was not drawn: %s\n", session.error().c_str()), 3;

        session.close();
    }

    const auto in = sineSignal (2, 4800, 1000.0, 48000.0, 0.25f);
    Signal out;
    plugin->process (in, out, 256);
    float peak = 0.0f;

    for (const auto& channel : out)
        for (const auto sample : channel)
            peak = std::isfinite (sample) ? std::max (peak, std::abs (sample)) : 1.0e9f;

    if (!(peak > 1.0e-4f && peak < 10.0f))
        return std::fprintf (stderr, "the output is silent or not finite (peak %g)\n", (double) peak), 4;

    plugin->suspend();
    plugin->close();
    return 0;
}

std::set<fs::path> treeBelow (const fs::path& root)
{
    std::set<fs::path> paths;

    for (const auto& entry : fs::recursive_directory_iterator (root))
        paths.insert (entry.path());

    return paths;
}
} // namespace

// JUCE builds File ("~") from HOME or the passwd entry's home with a constructor that overflows
// on bytes that are not UTF-8; the plug-in tells its code such values are unset. Each case runs
// in a child process (the old fault aborts it) with a passwd file of its own, so that no real
// home is read or written, and the host's environment as a desktop has it: XDG_DATA_HOME unset.
TEST (HostileHome, TheEditorOpensAndTheAudioRunsWhenHomeOrThePasswdHomeIsNotUtf8)
{
    if (std::getenv (childVariable) != nullptr)
        std::exit (runChildSession());

    const TempDataFolder dataFolder;
    const auto root = dataFolder.get() / "homes";
    const auto passwdHome = root / "passwd-home";
    const auto work = root / "work";
    const auto makerSettings = passwdHome / ".local/share/Zembrot/Settings";
    fs::create_directories (makerSettings);
    fs::create_directories (work);
    std::ofstream (makerSettings / "Zembrot.zbs") << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ZEMBROT_GLOBAL_SETTINGS ZB-pn1=\"0\"/>\n";

    struct Case
    {
        const char* name;
        std::string homeName;
        fs::path passwdHomeValue;
        bool hasDataFolder;
    };
    const Case cases[] = {
        {"HOME ending in E0", "n\xe0", passwdHome, true},
        {"HOME ending in C0 41", "n\xc0\x41", passwdHome, true},
        // The passwd record reads as not found in the plug-in: there is no usable home at all.
        {"HOME and the passwd home not UTF-8", "n\xe0", root / "p\xe0", false},
    };
    const auto self = fs::read_symlink ("/proc/self/exe");
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    const auto filter = std::string ("--gtest_filter=") + test->test_suite_name() + "." + test->name();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto home = root / c.homeName;
        fs::create_directories (home);
        fs::create_directories (c.passwdHomeValue);
        const auto before = treeBelow (root);

        const auto child = fork();
        ASSERT_GE (child, 0);

        if (child == 0)
        {
            const ScopedPasswd passwd (dataFolder.get() / "passwd", ScopedPasswd::lineForThisUser (c.passwdHomeValue.string()));

            if (!passwd.isActive())
            {
                std::fprintf (stderr, "%s\n", passwd.why().c_str());
                _exit (77);
            }

            setenv ("HOME", home.c_str(), 1);
            unsetenv ("XDG_DATA_HOME");
            // With no data folder the news setting is on: the download may only meet a closed
            // loopback port.
            for (const char* proxy : {"https_proxy", "HTTPS_PROXY", "http_proxy", "ALL_PROXY"})
                setenv (proxy, "http://127.0.0.1:9", 1);
            unsetenv ("no_proxy");
            unsetenv ("NO_PROXY");
            // JUCE asks the desktop's gsettings for the theme; with its dconf store it would make
            // a cache below HOME itself, which is the desktop's doing, not the plug-in's.
            setenv ("GSETTINGS_BACKEND", "memory", 1);
            setenv (childVariable, "1", 1);

            if (chdir (work.c_str()) == 0)
                execl (self.c_str(), self.c_str(), filter.c_str(), (char*) nullptr);

            _exit (127);
        }

        int status = 0;
        ASSERT_EQ (waitpid (child, &status, 0), child);

        if (WIFEXITED (status) && WEXITSTATUS (status) == 77)
            GTEST_SKIP() << "needs root for a passwd file of its own";

        EXPECT_TRUE (WIFEXITED (status) && WEXITSTATUS (status) == 0)
            << (WIFSIGNALED (status) ? "the host died of signal " + std::to_string (WTERMSIG (status)) : "exit code " + std::to_string (WEXITSTATUS (status)));

        // Nothing with a cut-short or mangled name anywhere: only the checked data folder grows.
        const auto dataPath = (passwdHome / ".local/share/Zembrot").string();

        for (const auto& path : treeBelow (root))
        {
            if (before.count (path) == 0)
                EXPECT_TRUE (c.hasDataFolder && path.string().rfind (dataPath, 0) == 0) << "created: " << path;
        }

        EXPECT_TRUE (fs::is_empty (home)) << "nothing below the HOME that was passed over";
        EXPECT_EQ (fs::is_regular_file (passwdHome / ".local/share/Zembrot/Settings/Quavel.zbs"), c.hasDataFolder);
        std::error_code ignored;
        fs::remove (passwdHome / ".local/share/Zembrot/Settings/Quavel.zbs", ignored);
    }
}
